// The texts of the NetBIOS return codes, as every NetBIOS error box shows them.
#include <algorithm>
#include <iterator>

#include "netbios/ncb.h"

namespace kelpo::netbios {

namespace {

// Turns a NetBIOS return code into a sentence for the user. The pairs stand in one constant table
// whose order is checked at compile time, because the lookup bisects it instead of scanning. The
// result points to a string literal and is never null, so a caller may append it to its own text
// at once and must not free it.
struct ErrorText {
    int code;
    const char* text;
};
// The codes have gaps, and a code without an entry gets the fallback text. A new entry belongs at
// its numeric place, or the build stops.
constexpr ErrorText kErrorTexts[] = {
    {0x01, "Netbios Illegal Buffer Length."},
    {0x03, "Netbios Invalid Netbios Command."},
    {0x05, "Netbios Command Time Out."},
    {0x06, "Netbios Message Incomplete."},
    {0x07, "Netbios Data Not Received."},
    {0x08, "Netbios Illegal Local Session."},
    {0x09, "Netbios No Resources Available."},
    {0x0A, "Netbios Session Closed."},
    {0x0B, "Netbios Command Cancelled."},
    {0x0D, "Netbios Duplicate Name."},
    {0x0E, "Netbios Name Table Full."},
    {0x0F, "Netbios Command Complete Deregistered."},
    {0x11, "Netbios Session Table Full."},
    {0x12, "Netbios Session Open Rejected."},
    {0x13, "Netbios Illegal Name Number."},
    {0x14, "Netbios Remote Name Not Found."},
    {0x15, "Netbios Local Name Not Found."},
    {0x16, "Netbios Name In Use."},
    {0x17, "Netbios Name Deleted."},
    {0x18, "Netbios Session Ended Abnormally."},
    {0x19, "Netbios Name Confict."},
    {0x21, "Netbios Interface Busy."},
    {0x22, "Netbios Max Commands Exceeded."},
    {0x23, "Netbios Invalid Adapter."},
    {0x24, "Netbios Command Already Completed."},
    {0x26, "Netbios Command Invalid to Cancel."},
    {0x30, "Netbios Name Defined by Others."},
    {0x34, "Netbios Environment not Defined."},
    {0x35, "Netbios No Operating System Resources."},
    {0x36, "Netbios Max Applications Excedded."},
    {0x37, "Netbios No SAPs Available."},
    {0x38, "Netbios Inadequate Resources."},
    {0x39, "Netbios Invalid NCB Address."},
    {0x3A, "Netbios Reset Invalid."},
    {0x3B, "Netbios Invalid DD ID."},
    {0x3C, "Netbios Segment Lock Unsuccessful."},
    {0x3F, "Netbios DD Open Error."},
    {0x40, "Netbios Operating System Error Detected."},
    {0x4F, "Netbios Perm Ring Status."},
    {0xF6, "Netbios Unexpected CCB Error."},
    {0xF8, "Netbios Adapter Open Error."},
    {0xF9, "Netbios Adapter Handler Error."},
    {0xFA, "Netbios Adapter Check."},
    {0xFB, "Netbios Code not Operational."},
    {0xFC, "Netbios Open Failure."},
    {0xFD, "Netbios Unexpected Close."},
    {0xFF, "Netbios Command in Process."},
};
constexpr bool sorted() {
    // Starts at 1 so that i - 1 exists; >= rejects a repeated code as well as a descending one.
    for (size_t i = 1; i < std::size(kErrorTexts); ++i)
        if (kErrorTexts[i - 1].code >= kErrorTexts[i].code) return false;
    return true;
}
static_assert(sorted(), "the table is searched by halves");

}  // namespace

const char* net_error_text(int code) {
    auto it = std::lower_bound(std::begin(kErrorTexts), std::end(kErrorTexts), code,
                               [](const ErrorText& e, int c) { return e.code < c; });
    // The search yields the first entry not below the code, which need not be equal: 0x04 lands on
    // 0x05 and fails here. Above 0xFF it yields the end, so that test must precede the
    // dereference.
    if (it != std::end(kErrorTexts) && it->code == code) return it->text;
    return "Netbios Error Number not Found.";
}

}  // namespace kelpo::netbios
