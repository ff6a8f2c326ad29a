// The key table of the terminal backend and the decoder that applies it. Key numbers are the PC's:
// an extended key is 2700 + its scan code (the toolkit names them in toolkit/keys.h).
#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/cp437.h"

namespace kelpo::platform {
namespace {

constexpr int ext(int scan) { return 2700 + scan; }
constexpr int F(int n) { return ext(58 + n); }        // F1 59 ... F10 68
constexpr int ShiftF(int n) { return ext(83 + n); }   // 84 ... 93
constexpr int CtrlF(int n) { return ext(93 + n); }    // 94 ... 103
constexpr int AltF(int n) { return ext(103 + n); }    // 104 ... 113
constexpr int kShiftTab = ext(15), kCtrlAt = ext(3);
constexpr int kHome = ext(71), kUp = ext(72), kPgUp = ext(73), kLeft = ext(75), kRight = ext(77),
              kEnd = ext(79), kDown = ext(80), kPgDn = ext(81), kIns = ext(82), kDel = ext(83);
constexpr int kCtrlLeft = ext(115), kCtrlRight = ext(116), kCtrlEnd = ext(117),
              kCtrlPgDn = ext(118), kCtrlHome = ext(119), kCtrlPgUp = ext(132);
constexpr int kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27;
constexpr uint8_t kEscByte = 0x1b, kCtrlC = 3, kCtrlL = 12;

// The one table of escape sequences. Modifier forms: xterm's CSI 1;m X and CSI n;m ~ (m = 2
// Shift, 3 Alt, 5 Ctrl), older xterms' SS3 1;m X and SS3 m X; rxvt's CSI n ^ (Ctrl) and $ (Shift);
// rxvt, PuTTY and the Linux console send Shift-F3 ... Shift-F10 as F13 ... F20.
constexpr KeySequence kSequences[] = {
    // F1-F10: xterm/tmux/screen SS3 and CSI n~, rxvt/PuTTY CSI 11~-14~, Linux console CSI [ A-E
    {"\033OP", F(1)}, {"\033OQ", F(2)}, {"\033OR", F(3)}, {"\033OS", F(4)},
    {"\033[11~", F(1)}, {"\033[12~", F(2)}, {"\033[13~", F(3)}, {"\033[14~", F(4)},
    {"\033[[A", F(1)}, {"\033[[B", F(2)}, {"\033[[C", F(3)}, {"\033[[D", F(4)}, {"\033[[E", F(5)},
    {"\033[15~", F(5)}, {"\033[17~", F(6)}, {"\033[18~", F(7)}, {"\033[19~", F(8)},
    {"\033[20~", F(9)}, {"\033[21~", F(10)},
    // Shift-F1 ... Shift-F10
    {"\033[1;2P", ShiftF(1)}, {"\033[1;2Q", ShiftF(2)}, {"\033[1;2R", ShiftF(3)}, {"\033[1;2S", ShiftF(4)},
    {"\033O1;2P", ShiftF(1)}, {"\033O1;2Q", ShiftF(2)}, {"\033O1;2R", ShiftF(3)}, {"\033O1;2S", ShiftF(4)},
    {"\033O2P", ShiftF(1)}, {"\033O2Q", ShiftF(2)}, {"\033O2R", ShiftF(3)}, {"\033O2S", ShiftF(4)},
    {"\033[15;2~", ShiftF(5)}, {"\033[17;2~", ShiftF(6)}, {"\033[18;2~", ShiftF(7)},
    {"\033[19;2~", ShiftF(8)}, {"\033[20;2~", ShiftF(9)}, {"\033[21;2~", ShiftF(10)},
    {"\033[25~", ShiftF(3)}, {"\033[26~", ShiftF(4)}, {"\033[28~", ShiftF(5)}, {"\033[29~", ShiftF(6)},
    {"\033[31~", ShiftF(7)}, {"\033[32~", ShiftF(8)}, {"\033[33~", ShiftF(9)}, {"\033[34~", ShiftF(10)},
    // Ctrl-F1 ... Ctrl-F10
    {"\033[1;5P", CtrlF(1)}, {"\033[1;5Q", CtrlF(2)}, {"\033[1;5R", CtrlF(3)}, {"\033[1;5S", CtrlF(4)},
    {"\033O1;5P", CtrlF(1)}, {"\033O1;5Q", CtrlF(2)}, {"\033O1;5R", CtrlF(3)}, {"\033O1;5S", CtrlF(4)},
    {"\033O5P", CtrlF(1)}, {"\033O5Q", CtrlF(2)}, {"\033O5R", CtrlF(3)}, {"\033O5S", CtrlF(4)},
    {"\033[15;5~", CtrlF(5)}, {"\033[17;5~", CtrlF(6)}, {"\033[18;5~", CtrlF(7)},
    {"\033[19;5~", CtrlF(8)}, {"\033[20;5~", CtrlF(9)}, {"\033[21;5~", CtrlF(10)},
    {"\033[11^", CtrlF(1)}, {"\033[12^", CtrlF(2)}, {"\033[13^", CtrlF(3)}, {"\033[14^", CtrlF(4)},
    {"\033[15^", CtrlF(5)}, {"\033[17^", CtrlF(6)}, {"\033[18^", CtrlF(7)}, {"\033[19^", CtrlF(8)},
    {"\033[20^", CtrlF(9)}, {"\033[21^", CtrlF(10)},
    // Alt-F1 ... Alt-F10
    {"\033[1;3P", AltF(1)}, {"\033[1;3Q", AltF(2)}, {"\033[1;3R", AltF(3)}, {"\033[1;3S", AltF(4)},
    {"\033O1;3P", AltF(1)}, {"\033O1;3Q", AltF(2)}, {"\033O1;3R", AltF(3)}, {"\033O1;3S", AltF(4)},
    {"\033O3P", AltF(1)}, {"\033O3Q", AltF(2)}, {"\033O3R", AltF(3)}, {"\033O3S", AltF(4)},
    {"\033[15;3~", AltF(5)}, {"\033[17;3~", AltF(6)}, {"\033[18;3~", AltF(7)},
    {"\033[19;3~", AltF(8)}, {"\033[20;3~", AltF(9)}, {"\033[21;3~", AltF(10)},
    // Cursor and editing keys, normal and application mode
    {"\033[A", kUp}, {"\033[B", kDown}, {"\033[C", kRight}, {"\033[D", kLeft},
    {"\033OA", kUp}, {"\033OB", kDown}, {"\033OC", kRight}, {"\033OD", kLeft},
    {"\033[H", kHome}, {"\033OH", kHome}, {"\033[1~", kHome}, {"\033[7~", kHome},
    {"\033[F", kEnd}, {"\033OF", kEnd}, {"\033[4~", kEnd}, {"\033[8~", kEnd},
    {"\033[2~", kIns}, {"\033[3~", kDel}, {"\033[5~", kPgUp}, {"\033[6~", kPgDn},
    // Shifted cursor keys are the plain keys, as on the PC
    {"\033[1;2A", kUp}, {"\033[1;2B", kDown}, {"\033[1;2C", kRight}, {"\033[1;2D", kLeft},
    {"\033[1;2H", kHome}, {"\033[1;2F", kEnd}, {"\033[2;2~", kIns}, {"\033[3;2~", kDel},
    {"\033[5;2~", kPgUp}, {"\033[6;2~", kPgDn},
    {"\033[a", kUp}, {"\033[b", kDown}, {"\033[c", kRight}, {"\033[d", kLeft},
    {"\033[2$", kIns}, {"\033[3$", kDel}, {"\033[5$", kPgUp}, {"\033[6$", kPgDn},
    {"\033[7$", kHome}, {"\033[8$", kEnd},
    // Ctrl with the cursor keys
    {"\033[1;5H", kCtrlHome}, {"\033[1;5F", kCtrlEnd}, {"\033[7;5~", kCtrlHome}, {"\033[8;5~", kCtrlEnd},
    {"\033[5;5~", kCtrlPgUp}, {"\033[6;5~", kCtrlPgDn}, {"\033[1;5D", kCtrlLeft}, {"\033[1;5C", kCtrlRight},
    {"\033[5^", kCtrlPgUp}, {"\033[6^", kCtrlPgDn}, {"\033[7^", kCtrlHome}, {"\033[8^", kCtrlEnd},
    {"\033Od", kCtrlLeft}, {"\033Oc", kCtrlRight},
    // Shift-Tab (the Linux console sends Esc Tab)
    {"\033[Z", kShiftTab}, {"\033\t", kShiftTab},
    // Numeric keypad in application mode
    {"\033OM", kEnter}, {"\033Op", '0'}, {"\033Oq", '1'}, {"\033Or", '2'}, {"\033Os", '3'},
    {"\033Ot", '4'}, {"\033Ou", '5'}, {"\033Ov", '6'}, {"\033Ow", '7'}, {"\033Ox", '8'},
    {"\033Oy", '9'}, {"\033On", '.'}, {"\033Ol", ','}, {"\033Om", '-'}, {"\033Ok", '+'},
    {"\033Oj", '*'}, {"\033Oo", '/'},
};

// Terminfo key capabilities other than the numbered function keys.
struct CapabilityKey {
    std::string_view name;
    int key;
};
constexpr CapabilityKey kCapabilities[] = {
    {"kcuu1", kUp}, {"kcud1", kDown}, {"kcub1", kLeft}, {"kcuf1", kRight},
    {"khome", kHome}, {"kend", kEnd}, {"kpp", kPgUp}, {"knp", kPgDn},
    {"kich1", kIns}, {"kdch1", kDel}, {"kcbt", kShiftTab}, {"kbs", kBackspace}, {"kent", kEnter},
    {"ka1", kHome}, {"ka3", kPgUp}, {"kc1", kEnd}, {"kc3", kPgDn},
    {"kLFT", kLeft}, {"kRIT", kRight}, {"kHOM", kHome}, {"kEND", kEnd}, {"kPRV", kPgUp},
    {"kNXT", kPgDn}, {"kIC", kIns}, {"kDC", kDel}, {"kUP", kUp}, {"kDN", kDown},
    {"kNXT5", kCtrlPgDn}, {"kPRV5", kCtrlPgUp}, {"kEND5", kCtrlEnd}, {"kHOM5", kCtrlHome},
    {"kLFT5", kCtrlLeft}, {"kRIT5", kCtrlRight},
};
constexpr int kMaxFunctionCapability = 63;

// Alt+digit and Alt+Shift+digit stand for the function keys on terminals that take F1-F10.
constexpr std::string_view kAltDigits = "1234567890";
constexpr std::string_view kAltShiftDigits = "!@#$%^&*()";

bool is_prefix_of_sequence(std::string_view s) {
    for (const KeySequence& seq : kSequences)
        if (seq.bytes.size() > s.size() && seq.bytes.substr(0, s.size()) == s) return true;
    return false;
}

int sequence_key(std::string_view s) {
    for (const KeySequence& seq : kSequences)
        if (seq.bytes == s) return seq.key;
    return 0;
}

// Where an unknown CSI or SS3 sequence ends: parameter and intermediate bytes go on, a final byte
// ends it (rxvt also ends with '$'), anything else breaks it off.
enum class SequenceByte { kGoesOn, kEnds, kBreaks };
SequenceByte classify(uint8_t b, uint8_t previous) {
    if (b == '$' && previous >= '0' && previous <= '9') return SequenceByte::kEnds;
    if (b >= 0x20 && b <= 0x3f) return SequenceByte::kGoesOn;
    if (b >= 0x40 && b <= 0x7e) return SequenceByte::kEnds;
    return SequenceByte::kBreaks;
}

}  // namespace

std::span<const KeySequence> key_sequences() { return kSequences; }

FunctionKeyStyle function_key_style(std::string_view kf13) {
    return kf13 == "\033[25~" ? FunctionKeyStyle::kVt220 : FunctionKeyStyle::kXterm;
}

std::vector<std::string> key_capability_names() {
    std::vector<std::string> names;
    for (const CapabilityKey& c : kCapabilities) names.emplace_back(c.name);
    for (int n = 1; n <= kMaxFunctionCapability; ++n) names.push_back("kf" + std::to_string(n));
    return names;
}

int key_for_capability(std::string_view name, FunctionKeyStyle style) {
    for (const CapabilityKey& c : kCapabilities)
        if (c.name == name) return c.key;
    if (name.size() < 3 || name.substr(0, 2) != "kf") return 0;
    int n = 0;
    auto [end, ec] = std::from_chars(name.data() + 2, name.data() + name.size(), n);
    if (ec != std::errc() || end != name.data() + name.size()) return 0;
    if (n >= 1 && n <= 10) return F(n);
    if (style == FunctionKeyStyle::kVt220) return n >= 11 && n <= 20 ? ShiftF(n - 10) : 0;
    // xterm: 12 keys a modifier, F11 and F12 having no PC code here.
    if (n >= 13 && n <= 22) return ShiftF(n - 12);
    if (n >= 25 && n <= 34) return CtrlF(n - 24);
    if (n >= 49 && n <= 58) return AltF(n - 48);
    return 0;
}

int KeyDecoder::next_key() {
    if (!has_key()) return 0;
    int k = keys_.front();
    keys_.pop_front();
    if (break_) --keys_before_break_;
    if (k == kMouseKey && !mouse_events_.empty()) {
        mouse_ = mouse_events_.front();
        mouse_events_.pop_front();
    }
    return k;
}

bool KeyDecoder::take_repaint() {
    bool r = repaint_;
    repaint_ = false;
    return r;
}

bool KeyDecoder::take_break() {
    if (!break_due()) return false;
    break_ = false;
    return true;
}

void KeyDecoder::discard_from(size_t n) {
    if (keys_.size() > n) {
        keys_.resize(n);
        mouse_events_.resize(static_cast<size_t>(std::count(keys_.begin(), keys_.end(), kMouseKey)));
    }
    if (break_ && keys_before_break_ > n) keys_before_break_ = n;
}

void KeyDecoder::feed(int unit) {
    if (unit >= 0 && unit <= 255) {
        feed_byte(static_cast<uint8_t>(unit));
        return;
    }
    // A key that curses recognised ends whatever was pending.
    expire();
    auto it = codes_.find(unit);
    if (it != codes_.end()) emit(it->second);
}

void KeyDecoder::expire() {
    if (pending_.empty()) return;
    std::string p;
    p.swap(pending_);
    if (p[0] != static_cast<char>(kEscByte)) return;  // a cut UTF-8 character: nothing
    if (p.size() == 1) {
        emit(kEsc);
    } else if (p.size() == 2) {
        // Esc and '[' or 'O' on their own: Alt with that key, taken as Esc and the character.
        emit(kEsc);
        feed_byte(static_cast<uint8_t>(p[1]));
    }
    // A longer unfinished sequence is dropped: it is no key.
}

void KeyDecoder::feed_byte(uint8_t b) {
    if (!pending_.empty()) {
        if (pending_[0] == static_cast<char>(kEscByte))
            feed_escape(b);
        else
            feed_utf8(b);
        return;
    }
    switch (b) {
        case kEscByte: pending_.assign(1, static_cast<char>(b)); return;
        case kCtrlC:
            if (!break_) keys_before_break_ = keys_.size();  // a second one joins the first
            break_ = true;
            return;
        case kCtrlL: repaint_ = true; return;
        case '\r': case '\n': emit(kEnter); return;
        case 8: case 127: emit(kBackspace); return;
        case 0: emit(kCtrlAt); return;
        default: break;
    }
    if (b < 0x80) {
        emit(b);
    } else if (!utf8_) {
        emit(unicode_to_cp437(b));  // Latin-1
    } else if (b >= 0xc2 && b <= 0xf4) {
        utf8_length_ = b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
        pending_.assign(1, static_cast<char>(b));
    }
    // A stray continuation byte or an invalid lead byte is no character.
}

void KeyDecoder::feed_utf8(uint8_t b) {
    if ((b & 0xc0) != 0x80) {
        pending_.clear();  // broken off: drop it, and take b afresh
        feed_byte(b);
        return;
    }
    pending_ += static_cast<char>(b);
    if (pending_.size() < utf8_length_) return;
    auto lead = static_cast<uint8_t>(pending_[0]);
    char32_t cp = lead & (0x7f >> utf8_length_);
    for (size_t i = 1; i < pending_.size(); ++i) cp = (cp << 6) | (static_cast<uint8_t>(pending_[i]) & 0x3f);
    size_t n = pending_.size();
    pending_.clear();
    bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    if (overlong || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return;
    emit(unicode_to_cp437(cp));
}

void KeyDecoder::mouse_report(int button, int col, int row, bool press) {
    if (!press || (button & 32)) return;  // a release, or motion
    MouseEvent e;
    e.row = row;
    e.col = col;
    e.shift = (button & 4) != 0;
    int b = button & ~(4 | 8 | 16);
    if (b == 64 || b == 65) {
        e.kind = b == 64 ? MouseEvent::Kind::kWheelUp : MouseEvent::Kind::kWheelDown;
    } else if (b >= 0 && b <= 2) {
        e.button = b;
        if (b == 0) {
            MouseEvent at = e;
            bool again = last_click_ms_ >= 0 && now_ms_ - last_click_ms_ <= kDoubleClickMs &&
                         last_click_.row == row && last_click_.col == col;
            if (again) {
                e.kind = MouseEvent::Kind::kDoubleClick;
                last_click_ms_ = -1;  // a third press starts afresh
            } else {
                last_click_ = at;
                last_click_ms_ = now_ms_;
            }
        }
    } else {
        return;  // more buttons, or wheel steps sideways
    }
    mouse_events_.push_back(e);
    emit(kMouseKey);
}

// The bytes of a mouse report: true while b belongs to one (whether it ends it or not).
bool KeyDecoder::feed_mouse(uint8_t b) {
    constexpr size_t kLongest = 24;
    std::string_view p = pending_;
    if (p.size() >= 3 && p.substr(0, 3) == "\x1b[<") {
        if (b != 'M' && b != 'm' && (b == ';' || (b >= '0' && b <= '9')) && p.size() < kLongest) {
            pending_ += static_cast<char>(b);
            return true;
        }
        if (b == 'M' || b == 'm') {
            int v[3] = {0, 0, 0};
            int n = 0;
            bool ok = true;
            for (char c : p.substr(3)) {
                if (c == ';') {
                    if (++n > 2) ok = false;
                } else if (n <= 2 && v[n] < 100000) {
                    v[n] = v[n] * 10 + (c - '0');
                }
            }
            pending_.clear();
            if (ok && n == 2) mouse_report(v[0], v[1], v[2], b == 'M');
            return true;
        }
        pending_.clear();  // not a report after all: dropped, and b taken afresh
        feed_byte(b);
        return true;
    }
    if (p.size() >= 3 && p.substr(0, 3) == "\x1b[M") {
        pending_ += static_cast<char>(b);
        if (pending_.size() < 6) return true;
        auto at = [&](size_t i) { return static_cast<uint8_t>(pending_[i]) - 32; };
        int button = at(3), col = at(4), row = at(5);
        pending_.clear();
        // The old form has no release of its own button: 3 is "released".
        if (button >= 0 && (button & 3) != 3 && col > 0 && row > 0) mouse_report(button, col, row, true);
        return true;
    }
    return false;
}

void KeyDecoder::feed_escape(uint8_t b) {
    if (feed_mouse(b)) return;
    pending_ += static_cast<char>(b);
    if (pending_ == "\x1b[<" || pending_ == "\x1b[M") return;  // a mouse report begins
    if (pending_ == "\033[I" || pending_ == "\033[O") {
        focused_ = b == 'I';
        pending_.clear();
        return;
    }
    if (int key = sequence_key(pending_)) {
        pending_.clear();
        emit(key);
        return;
    }
    if (is_prefix_of_sequence(pending_)) return;
    if (pending_.size() == 2) {
        pending_.clear();
        if (size_t i = kAltDigits.find(static_cast<char>(b)); i != std::string_view::npos) {
            emit(F(static_cast<int>(i) + 1));
        } else if (size_t j = kAltShiftDigits.find(static_cast<char>(b)); j != std::string_view::npos) {
            emit(ShiftF(static_cast<int>(j) + 1));
        } else {
            // Esc followed at once by another key (or another Esc): Esc, then that key.
            emit(kEsc);
            feed_byte(b);
        }
        return;
    }
    // An unknown CSI or SS3 sequence: swallow it whole, so that its bytes do not arrive as keys.
    switch (classify(b, static_cast<uint8_t>(pending_[pending_.size() - 2]))) {
        case SequenceByte::kGoesOn: return;
        case SequenceByte::kEnds: pending_.clear(); return;
        case SequenceByte::kBreaks:
            pending_.clear();
            feed_byte(b);
            return;
    }
}

}  // namespace kelpo::platform
