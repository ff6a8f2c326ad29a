// libFuzzer target: any bytes as a name-service packet, and as the trailer of a session request.
// A packet is either refused or parsed within its bounds; what is parsed as a question must come
// out the same when built again and parsed back.
#include <cstdint>
#include <cstdlib>

#include "platform/nbt/nbt_wire.h"

using namespace kelpo::platform;
using namespace kelpo::platform::nbt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NamePacket pk;
    if (parse_name_packet(data, size, pk)) {
        if (pk.has_question && !pk.question_scoped && !pk.has_record) {
            auto again = build_name_query(pk.id, pk.question, pk.flags, pk.question_type);
            NamePacket back;
            if (!parse_name_packet(again.data(), again.size(), back) || back.question != pk.question ||
                back.id != pk.id || back.question_type != pk.question_type)
                std::abort();
        }
        if (pk.has_record && pk.has_address) {
            auto again = build_name_response(pk.id, pk.opcode, pk.flags, pk.rcode, pk.record_name,
                                             pk.nb_flags, pk.address, pk.ttl);
            NamePacket back;
            if (!parse_name_packet(again.data(), again.size(), back) || back.address != pk.address ||
                back.record_name != pk.record_name || back.ttl != pk.ttl)
                std::abort();
        }
    }
    NbtName called, calling;
    bool s1, s2;
    if (parse_session_request(data, size, called, s1, calling, s2) && !s1 && !s2) {
        auto again = build_session_request(called, calling);
        NbtName c1, c2;
        if (!parse_session_request(again.data() + kSessionHeaderSize, again.size() - kSessionHeaderSize,
                                   c1, s1, c2, s2) || c1 != called || c2 != calling)
            std::abort();
    }
    return 0;
}
