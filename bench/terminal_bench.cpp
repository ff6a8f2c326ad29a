// Bytes that the terminal console sends for a full repaint of a main-screen-like picture (after a
// child program, and on Ctrl-L or a resize) and for moving the field cursor one entry down, with
// the output going into a file instead of a terminal. The "bytes" counter is the figure to watch
// (goals: about 6 KB and 100 bytes).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "platform/terminal/terminal_console.h"

namespace kelpo::platform {
namespace {

const char* const kTerminals[] = {"xterm-256color", "xterm", "linux", "screen", "tmux-256color"};
constexpr int kLastTerminal = static_cast<int>(std::size(kTerminals)) - 1;

void put(VideoBuffer& v, int row, int col, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i)
        v.store(VideoBuffer::offset_of(row, col) + static_cast<int>(i), {static_cast<uint8_t>(text[i]), attr});
}

// Two panes in a double frame, entries in several colours, a command line and a key bar.
void draw_main_screen(VideoBuffer& v) {
    const uint8_t frame = 0x1b, text = 0x1e, dir = 0x1f, mark = 0x1c, bar_key = 0x30, bar_text = 0x3f;
    for (int c = 1; c <= 80; ++c) v.at(1, c) = v.at(19, c) = v.at(25, c) = {205, frame};
    for (int r = 2; r <= 24; ++r) v.at(r, 1) = v.at(r, 80) = {186, frame};
    for (int r = 2; r <= 18; ++r) v.at(r, 40) = {179, frame};
    v.at(1, 1) = {201, frame};
    v.at(1, 80) = {187, frame};
    v.at(25, 1) = {200, frame};
    v.at(25, 80) = {188, frame};
    v.at(19, 1) = {204, frame};
    v.at(19, 80) = {185, frame};
    put(v, 1, 4, " Path 1: C:\\HOME\\ANN ", dir);
    put(v, 1, 44, " Path 2: D:\\BACKUP ", dir);
    const char* names[] = {"..          ", "DOCS        ", "SRC         ", "README   TXT", "KELPO    INI",
                           "NOTES    MD ", "BUILD    SH ", "MAKEFILE    ", "LETTER   DOC", "PHOTO    JPG",
                           "ARCHIVE  ZIP", "TODO        ", "DATA     CSV", "REPORT   PDF", "SETUP    EXE",
                           "CONFIG   SYS", "AUTOEXEC BAT"};
    for (int i = 0; i < 17; ++i) {
        int row = 2 + i;
        bool is_dir = i < 3;
        put(v, row, 3, i % 4 == 3 ? "C" : " ", mark);
        put(v, row, 5, names[i], is_dir ? dir : text);
        put(v, row, 18, is_dir ? "  <DIR>" : "  12345", text);
        put(v, row, 26, "03-14-94 10:2" + std::to_string(i % 10), text);
        put(v, row, 42, i % 3 ? " " : "D", mark);
        put(v, row, 44, names[16 - i], is_dir ? dir : text);
        put(v, row, 57, "   4096 12-01-93  9:05p", text);
    }
    put(v, 20, 3, "C:\\HOME\\ANN>", 0x17);
    put(v, 21, 3, "Files: 17   Marked: 4   Bytes: 49380", 0x1a);
    put(v, 22, 3, "Copy 4 files to D:\\BACKUP", 0x1e);
    const char* items[] = {"F1", "Help", "F2", "Scan", "F3", "Dual", "F4", "Menu", "F5", "Do Marks",
                           "F6", "Swch Path", "F7", "CMD/WINDO", "F8", "View"};
    int col = 3;
    for (int i = 0; i < 16; ++i) {
        std::string t = std::string(items[i]) + (i % 2 ? " " : "=");
        put(v, 23, col, t, i % 2 ? bar_text : bar_key);
        col += static_cast<int>(t.size());
    }
    put(v, 24, 3, "Sh-F5=Net  Sh-F6=Sort  Sh-F7=Blank  Sh-F8=Del  Sh-F9=Copy  Sh-F10=Move", bar_text);
    v.cursor_row = 26;
}

// The name field of entry i, highlighted or not, with the cursor in it.
void highlight_entry(VideoBuffer& v, int i, bool on) {
    for (int c = 5; c < 17; ++c) v.at(2 + i, c).attr = on ? 0x70 : 0x1e;
    if (on) {
        v.cursor_row = 2 + i;
        v.cursor_col = 5;
    }
}

struct Bench {
    std::filesystem::path path;
    FILE* out = nullptr;
    FILE* in = nullptr;
    std::unique_ptr<Console> console;

    explicit Bench(const char* term) {
        path = std::filesystem::temp_directory_path() / ("kelpo_terminal_bench_" + std::string(term));
        out = std::fopen(path.c_str(), "w");
        in = std::fopen("/dev/null", "r");
        console = open_terminal_console_on(in, out, term);
    }
    ~Bench() {
        console.reset();
        if (out) std::fclose(out);
        if (in) std::fclose(in);
        std::filesystem::remove(path);
    }
    uintmax_t written() {
        std::fflush(out);
        return std::filesystem::file_size(path);
    }
};

void set_screen_size() {
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
}

// The bytes of the whole main screen sent again, after what `before` does to the console.
template <typename Before>
void repaint_bytes(benchmark::State& state, Before before) {
    set_screen_size();
    const char* term = kTerminals[state.range(0)];
    Bench b(term);
    if (!b.console) {
        state.SkipWithError("curses cannot start");
        return;
    }
    draw_main_screen(b.console->video());
    b.console->update();
    uintmax_t bytes = 0;
    for (auto _ : state) {
        before(*b.console);
        uintmax_t start = b.written();
        b.console->update();
        bytes += b.written() - start;
    }
    state.SetLabel(term);
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

void BM_FullRepaint(benchmark::State& state) {
    // A child program's return: the whole screen is sent again.
    repaint_bytes(state, [](auto& console) {
        console.suspend();
        console.resume();
    });
}
BENCHMARK(BM_FullRepaint)->DenseRange(0, kLastTerminal);

void BM_Repaint(benchmark::State& state) {
    // Ctrl-L, or a resize: every cell again, nothing else.
    repaint_bytes(state, [](auto& console) { console.repaint(); });
}
BENCHMARK(BM_Repaint)->DenseRange(0, kLastTerminal);

void BM_CursorMoveOneEntry(benchmark::State& state) {
    set_screen_size();
    const char* term = kTerminals[state.range(0)];
    Bench b(term);
    if (!b.console) {
        state.SkipWithError("curses cannot start");
        return;
    }
    VideoBuffer& v = b.console->video();
    draw_main_screen(v);
    highlight_entry(v, 5, true);
    b.console->update();
    uintmax_t bytes = 0;
    int at = 5;
    for (auto _ : state) {
        int next = at == 5 ? 6 : 5;
        highlight_entry(v, at, false);
        highlight_entry(v, next, true);
        at = next;
        uintmax_t before = b.written();
        b.console->update();
        bytes += b.written() - before;
    }
    state.SetLabel(term);
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CursorMoveOneEntry)->DenseRange(0, kLastTerminal);

void BM_UpdateWithoutChange(benchmark::State& state) {
    set_screen_size();
    Bench b(kTerminals[0]);
    if (!b.console) {
        state.SkipWithError("curses cannot start");
        return;
    }
    draw_main_screen(b.console->video());
    b.console->update();
    uintmax_t before = b.written();
    for (auto _ : state) b.console->update();
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(b.written() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UpdateWithoutChange);

}  // namespace
}  // namespace kelpo::platform
