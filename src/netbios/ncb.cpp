// The NCB commands over the transport; see ncb.h.
#include "netbios/ncb.h"

#include <algorithm>
#include <cstring>

namespace kelpo::netbios {

using platform::NbtName;
using platform::NbtStatus;

namespace {

struct StatusCode {
    NbtStatus status;
    uint8_t code;
};
// Searched by status in return_code, so the order of the rows does not matter.
constexpr StatusCode kStatusCodes[] = {
    {NbtStatus::ok, kNrcOk},
    {NbtStatus::pending, kNrcPending},
    {NbtStatus::incomplete, kNrcIncomplete},
    {NbtStatus::duplicate_name, kNrcDuplicateName},
    {NbtStatus::name_table_full, kNrcNameTableFull},
    {NbtStatus::name_in_use, kNrcNameInUse},
    {NbtStatus::local_name_not_found, kNrcLocalNameNotFound},
    {NbtStatus::remote_name_not_found, kNrcNoAnswer},
    {NbtStatus::open_rejected, kNrcOpenRejected},
    {NbtStatus::session_table_full, kNrcSessionTableFull},
    {NbtStatus::no_such_session, kNrcBadSession},
    {NbtStatus::session_closed, kNrcSessionClosed},
    {NbtStatus::session_broken, kNrcSessionAborted},
    {NbtStatus::timed_out, kNrcTimeOut},
    {NbtStatus::cancelled, kNrcCancelled},
    {NbtStatus::name_deleted, kNrcNameDeleted},
    {NbtStatus::name_conflict, kNrcNameConflict},
    {NbtStatus::bad_settings, kNrcNoEnvironment},
    {NbtStatus::open_failure, kNrcOpenFailure},
};
// Ties the number of rows to the value of open_failure: a status numbered in before it stops the
// build until a row is added.
static_assert(std::size(kStatusCodes) == static_cast<size_t>(NbtStatus::open_failure) + 1);

NbtName field_name(const uint8_t* field) {
    NbtName n;
    std::memcpy(n.data(), field, n.size());
    return n;
}

// Sets both codes together. cmd_cplt is the one poll_ncb and the cancel command look at, so
// kNrcPending here marks a block as waiting and any other code completes it.
void finish(NCB& ncb, uint8_t code) {
    ncb.retcode = code;
    ncb.cmd_cplt = code;
}

// Blocks are reused from one command to the next. Without this a time-out left by a CALL would be
// taken by the next RECEIVE as its own.
void clear(NCB& ncb) { std::memset(&ncb, 0, sizeof ncb); }

constexpr int kTimeOutStepMs = 500;

// The time-outs of a CALL or LISTEN become those of its session.
void apply_timeouts(platform::NbtTransport& net, const NCB& ncb) {
    // With both at 0 the session's time-outs are not touched; with one set, the other is passed as
    // 0. An rto of 60 becomes 30000 ms. lsn has to be filled in before.
    if (ncb.rto || ncb.sto) net.set_timeouts(ncb.lsn, ncb.rto * kTimeOutStepMs, ncb.sto * kTimeOutStepMs);
}

void set_name(uint8_t* field, std::string_view text) {
    NbtName n = net_name(text);
    std::memcpy(field, n.data(), n.size());
}

}  // namespace

uint8_t return_code(NbtStatus status) {
    for (const auto& e : kStatusCodes)
        if (e.status == status) return e.code;
    return kNrcOpenFailure;
}

// Cuts the text at 15 characters so that byte 16 is free for the fixed mark. "SERVER" fills bytes
// 0 to 5, and bytes 6 to 14 stay zero.
NbtName net_name(std::string_view text) {
    NbtName n{};
    size_t len = std::min<size_t>(text.size(), 15);
    std::memcpy(n.data(), text.data(), len);
    n[15] = 0x88;
    return n;
}

void submit_ncb(platform::NbtTransport& net, NCB& ncb) {
    ncb.lana_num = 0;
    // 91h becomes 11h, a LISTEN. The no-wait bit matters to LISTEN only; the other commands are
    // complete when this returns.
    uint8_t command = ncb.command & static_cast<uint8_t>(~kNcbNoWait);
    NbtStatus st = NbtStatus::ok;
    switch (command) {
    case kNcbReset:
        st = net.reset(ncb.callname[0], ncb.callname[2]);
        break;
    case kNcbAddName:
        st = net.add_name(field_name(ncb.name));
        break;
    case kNcbDeleteName:
        st = net.delete_name(field_name(ncb.name));
        break;
    case kNcbCall: {
        int session = 0;
        st = net.call(field_name(ncb.callname), field_name(ncb.name), session);
        // lsn is stored first because apply_timeouts reads it. A failed call leaves the block's
        // lsn as it was.
        if (st == NbtStatus::ok) {
            ncb.lsn = static_cast<uint8_t>(session);
            apply_timeouts(net, ncb);
        }
        break;
    }
    case kNcbListen: {
        int id = 0;
        st = net.listen(field_name(ncb.callname), field_name(ncb.name), id);
        if (st == NbtStatus::pending) {
            // The number is the link between the block and the transport's listen: poll_ncb,
            // wait_ncb and a cancel find it by this.
            ncb.pending = static_cast<uint32_t>(id);
            finish(ncb, kNrcPending);
            if (ncb.command & kNcbNoWait) return;
            // Without a limit, false means that the wake ended the wait. The listen is then
            // withdrawn, as it would otherwise go on after the caller got its block back.
            if (!wait_ncb(net, ncb, -1)) {
                net.cancel_listen(id);
                finish(ncb, kNrcCancelled);
            }
            // Returns instead of breaking: the block holds its final code by now, and the common
            // end would put the pending code over it.
            return;
        }
        break;
    }
    case kNcbSend:
        // A message of length 0 needs no buffer; only a length without one is refused.
        if (ncb.length > 0 && !ncb.host_buffer) return finish(ncb, kNrcBufferLength);
        st = net.send(ncb.lsn, ncb.host_buffer, ncb.length);
        break;
    case kNcbReceive: {
        if (ncb.length > 0 && !ncb.host_buffer) return finish(ncb, kNrcBufferLength);
        size_t got = 0;
        // A RECEIVE may bring a receive time-out of its own, which then stands for the session's;
        // the send time-out stays as the CALL or LISTEN set it.
        if (ncb.rto) net.set_timeouts(ncb.lsn, ncb.rto * kTimeOutStepMs, platform::NbtTransport::kKeepTimeOut);
        st = net.receive(ncb.lsn, ncb.host_buffer, ncb.length, got);
        // From the size of the buffer the field turns into the count received, so it has to be set
        // again before the block is used for another RECEIVE.
        ncb.length = static_cast<uint16_t>(got);
        break;
    }
    case kNcbHangUp:
        st = net.hang_up(ncb.lsn);
        break;
    case kNcbCancel: {
        // For a cancel the buffer address is that of the block to cancel, as cancel_ncb puts it
        // there.
        NCB* target = reinterpret_cast<NCB*>(ncb.host_buffer);
        if (!target) return finish(ncb, kNrcBufferLength);
        // Only a block that still waits has a valid listen number, so this test comes before the
        // number is used.
        if (target->cmd_cplt != kNrcPending) return finish(ncb, kNrcAlreadyComplete);
        if ((target->command & ~kNcbNoWait) != kNcbListen) return finish(ncb, kNrcCannotCancel);
        net.cancel_listen(static_cast<int>(target->pending));
        // The cancelled block gets 0Bh, while the cancel's own block ends with 0, since st is
        // still ok.
        finish(*target, kNrcCancelled);
        break;
    }
    default:
        return finish(ncb, kNrcBadCommand);
    }
    finish(ncb, return_code(st));
}

bool poll_ncb(platform::NbtTransport& net, NCB& ncb) {
    // A completed block is answered without asking the transport, so polling again is harmless and
    // keeps lsn and the code.
    if (ncb.cmd_cplt != kNrcPending) return true;
    if ((ncb.command & ~kNcbNoWait) != kNcbListen) return false;
    int session = 0;
    NbtName caller{};
    NbtStatus st = net.poll_listen(static_cast<int>(ncb.pending), session, caller);
    if (st == NbtStatus::pending) return false;
    if (st == NbtStatus::ok) {
        ncb.lsn = static_cast<uint8_t>(session);
        // The caller's name replaces the name listened for, so the block tells who called. This
        // and lsn are filled in before finish marks the block complete.
        std::memcpy(ncb.callname, caller.data(), caller.size());
        apply_timeouts(net, ncb);
    }
    finish(ncb, return_code(st));
    return true;
}

bool wait_ncb(platform::NbtTransport& net, NCB& ncb, int timeout_ms) {
    if (poll_ncb(net, ncb)) return true;
    // Still pending but no LISTEN: there is no listen number to wait on.
    if ((ncb.command & ~kNcbNoWait) != kNcbListen) return false;
    net.wait_listen(static_cast<int>(ncb.pending), timeout_ms);
    // How the wait ended does not matter; the poll decides whether the listen is complete.
    return poll_ncb(net, ncb);
}

int reset_adapter(platform::NbtTransport& net, int sessions, int commands) {
    NCB ncb;
    clear(ncb);
    ncb.command = kNcbReset;
    // Each count goes into one byte of the name field, so it has to lie within 0 to 255.
    ncb.callname[0] = static_cast<uint8_t>(sessions);
    ncb.callname[1] = static_cast<uint8_t>(commands);
    ncb.callname[2] = 1;
    submit_ncb(net, ncb);
    return ncb.retcode;
}

int add_name(platform::NbtTransport& net, std::string_view name) {
    NCB ncb;
    clear(ncb);
    ncb.command = kNcbAddName;
    set_name(ncb.name, name);
    submit_ncb(net, ncb);
    return ncb.retcode;
}

void delete_name(platform::NbtTransport& net, std::string_view name) {
    NCB ncb;
    clear(ncb);
    // The local block may go out of scope at once: submit_ncb keeps only a LISTEN waiting, so this
    // command is over when it returns.
    ncb.command = kNcbDeleteName | kNcbNoWait;
    set_name(ncb.name, name);
    submit_ncb(net, ncb);
}

int call_session(platform::NbtTransport& net, NCB& ncb, std::string_view remote, std::string_view local,
                 uint8_t& session, uint8_t rto, uint8_t sto) {
    clear(ncb);
    ncb.command = kNcbCall;
    set_name(ncb.callname, remote);
    set_name(ncb.name, local);
    ncb.rto = rto;
    ncb.sto = sto;
    submit_ncb(net, ncb);
    // On failure session keeps the caller's value, so the return code has to be looked at first.
    if (ncb.retcode == kNrcOk) session = ncb.lsn;
    return ncb.retcode;
}

void listen_session(platform::NbtTransport& net, NCB& ncb, std::string_view remote, std::string_view local,
                    uint8_t rto, uint8_t sto) {
    // Wipes the number of an earlier LISTEN too, so a block that still waits has to be cancelled
    // or completed before it is passed in again. A LISTEN that fails at once shows its code in
    // retcode instead of FFh.
    clear(ncb);
    ncb.command = kNcbListen | kNcbNoWait;
    set_name(ncb.callname, remote);
    set_name(ncb.name, local);
    ncb.rto = rto;
    ncb.sto = sto;
    submit_ncb(net, ncb);
}

int send_message(platform::NbtTransport& net, NCB& ncb, uint8_t session, const void* buffer, uint16_t length) {
    clear(ncb);
    ncb.command = kNcbSend;
    ncb.lsn = session;
    // SEND and RECEIVE share the one non-const pointer, hence the cast; the SEND case does nothing
    // with it but pass it to the transport.
    ncb.host_buffer = static_cast<uint8_t*>(const_cast<void*>(buffer));
    ncb.length = length;
    submit_ncb(net, ncb);
    return ncb.retcode;
}

int send_messages(platform::NbtTransport& net, uint8_t session, const platform::NbtTransport::Message* messages,
                  size_t count, size_t& sent) {
    // Goes past the NCB, which holds one buffer only; the status is translated by the same table,
    // so callers see the usual codes.
    return return_code(net.send_messages(session, messages, count, sent));
}

int receive_message(platform::NbtTransport& net, NCB& ncb, uint8_t session, void* buffer, uint16_t length) {
    // rto stays 0, so the session's own receive time-out applies. For another one the block has to
    // be filled in and given to submit_ncb directly.
    clear(ncb);
    ncb.command = kNcbReceive;
    ncb.lsn = session;
    ncb.host_buffer = static_cast<uint8_t*>(buffer);
    ncb.length = length;
    submit_ncb(net, ncb);
    return ncb.retcode;
}

int hang_up_session(platform::NbtTransport& net, NCB& ncb, uint8_t session) {
    clear(ncb);
    ncb.command = kNcbHangUp;
    ncb.lsn = session;
    submit_ncb(net, ncb);
    return ncb.retcode;
}

// The result is that of the cancel itself: 24h when pending was already complete, 26h when it is
// no LISTEN. Either way that block is left unchanged.
int cancel_ncb(platform::NbtTransport& net, NCB& pending) {
    NCB ncb;
    clear(ncb);
    ncb.command = kNcbCancel;
    ncb.host_buffer = reinterpret_cast<uint8_t*>(&pending);
    submit_ncb(net, ncb);
    return ncb.retcode;
}

}  // namespace kelpo::netbios
