// libFuzzer target: any bytes as a message of a session. The first byte picks the layout, the
// rest is the message. A decoder must refuse or give values that encode to a message that
// decodes to the same values; a path that the checks accept must pass them again unchanged.
#include <cstdint>
#include <cstdlib>

#include "netbios/messages.h"

using namespace kelpo::netbios;

namespace {

// Aborting makes libFuzzer report the input as a crash and, unlike assert, still works when NDEBUG
// is defined.
void require(bool ok) {
    if (!ok) std::abort();
}

bool same(const FindRecord& a, const FindRecord& b) {
    if (a.status != b.status) return false;
    // Two end records match whatever their entries hold; the entry fields count only for other
    // statuses.
    if (a.status == kFindEnd) return true;
    return a.entry.attr == b.entry.attr && a.entry.time == b.entry.time && a.entry.date == b.entry.date &&
           a.entry.size == b.entry.size && a.entry.name == b.entry.name;
}

// A refused path passes silently; only what a check accepts is held to the rules below.
void check_path(const std::string& p) {
    for (bool pattern : {false, true})
        if (auto ok = check_peer_path(p, pattern)) {
            require(ok->size() <= 63);
            // Both sides are optionals, so a refusal on the second pass differs from ok and aborts
            // just as a changed path does.
            require(check_peer_path(*ok, pattern) == ok);
            require(ok->find("..") == std::string::npos && ok->find('/') == std::string::npos);
        }
    if (auto ok = check_peer_file(p)) require(check_peer_file(*ok) == ok);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The selector byte is left out; a one-byte input gives an empty message, which the decoders
    // must cope with too.
    Bytes m(data + 1, size - 1);
    // The remainder gives every byte value a case: 13 picks case 3, for example.
    switch (data[0] % 10) {
    case 0:
        if (auto v = decode_request(m)) require(decode_request(encode_request(*v)) == v);
        break;
    case 1:
        if (auto v = decode_logon(m)) {
            auto again = decode_logon(*encode_logon(*v));
            require(again && again->password == v->password && again->version1 == v->version1 &&
                    again->version2 == v->version2);
        }
        break;
    case 2:
        if (auto v = decode_logon_answer(m)) require(decode_logon_answer(encode_logon_answer(*v)) == v);
        break;
    case 3:
        if (auto v = decode_path(m)) {
            require(decode_path(*encode_path(*v)) == v);
            // Decoding does not imply that the path checks accept the path, so they are exercised
            // separately on the decoded text.
            check_path(*v);
        }
        break;
    case 4:
        if (auto v = decode_drive(m)) require(decode_drive(*encode_drive(*v)) == v);
        break;
    case 5:
        if (auto v = decode_drive_list(m)) require(decode_drive_list(*encode_drive_list(*v)) == v);
        break;
    case 6:
        if (auto v = decode_volume(m)) {
            auto again = decode_volume(encode_volume(*v));
            require(again && again->drive == v->drive && again->bytes_per_cluster == v->bytes_per_cluster &&
                    again->total_bytes == v->total_bytes && again->total_clusters == v->total_clusters);
        }
        break;
    case 7:
        if (auto v = decode_find(m)) {
            auto again = decode_find(*encode_find(*v));
            // Uses same() so that the entry of an end record is not compared.
            require(again && same(*again, *v));
        }
        break;
    case 8:
        if (auto v = decode_catch(m)) {
            auto again = decode_catch(*encode_catch(*v));
            require(again && again->attr == v->attr && again->date == v->date && again->time == v->time &&
                    again->path == v->path);
            check_path(v->path);
        }
        break;
    case 9:
        if (auto v = decode_block_count(m)) {
            BlockBuffer b{};
            // The count is read back only if set_block_count took it; refusing a count that was
            // just decoded aborts as well.
            require(set_block_count(b, *v) && decode_block_count(b) == v);
        }
        break;
    }
    // Refused messages also return 0, which lets libFuzzer keep them in its corpus when they reach
    // new code.
    return 0;
}
