// The socket transport's session service: calls, listens and the incoming session requests,
// and the messages of open sessions.
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/nbt/nbt_socket_internal.h"

namespace kelpo::platform::nbt_socket {

namespace {

// True for a '*' followed by 14 zeros or by 14 blanks; a mix of the two does not count. Byte 15,
// the type, is not looked at, so a wildcard of any type matches.
bool is_wildcard(const NbtName& n) {
    if (n[0] != '*') return false;
    bool zeros = true, blanks = true;
    for (int i = 1; i < 15; ++i) {
        zeros = zeros && n[i] == 0;
        blanks = blanks && n[i] == ' ';
    }
    return zeros || blanks;
}


// A session socket as the reader sees it. Each read tries the socket first and waits only when
// it has nothing: for the next message until the receive time-out (if any) or the wake, inside
// one at most the stall limit as well.
class FdSource : public ByteSource {
public:
    // The deadline is a point in time, not a duration, so several reads for one message share it.
    // wake is kept by reference and must outlive the source.
    FdSource(int fd, int64_t deadline, const NbtWake& wake) : fd_(fd), deadline_(deadline), wake_(wake) {}
    long read(uint8_t* out, size_t max, bool mid_message) override {
        iovec iov{out, max};
        return receive(&iov, 1, mid_message);
    }
    long read2(uint8_t* first, size_t first_max, uint8_t* second, size_t second_max, bool mid_message) override {
        iovec iov[2] = {{first, first_max}, {second, second_max}};
        // An empty second buffer is left out and the read becomes a plain one-buffer read.
        return receive(iov, second_max ? 2 : 1, mid_message);
    }

private:
    // Returns the bytes read, 0 once the peer has closed its side, or one of the kRead codes.
    // After a wait that ends in ready it goes back to recvmsg, because readiness alone does not
    // say how much there is or whether the connection failed.
    long receive(iovec* iov, size_t count, bool mid_message) {
        msghdr msg{};
        msg.msg_iov = iov;
        msg.msg_iovlen = count;
        while (true) {
            ssize_t n = ::recvmsg(fd_, &msg, MSG_DONTWAIT);
            if (n >= 0) return static_cast<long>(n);
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return kReadFailed;
            // The stall limit starts afresh at each wait, so a message that keeps trickling in is
            // not cut off. The earlier of the two limits decides the outcome: with 5 s left of the
            // receive time-out, that one ends the wait as kReadTimedOut; with no time-out set, 30
            // s of silence inside a message gives kReadFailed.
            int64_t stall = mid_message ? now_ms() + kStallMs : 0;
            bool stall_first = stall && (!deadline_ || stall < deadline_);
            switch (wait_event(fd_, POLLIN, stall_first ? stall : deadline_, &wake_)) {
            case WaitEnd::ready: break;
            case WaitEnd::woken: return kReadWoken;
            case WaitEnd::timed_out: return stall_first ? kReadFailed : kReadTimedOut;
            }
        }
    }

    int fd_;
    int64_t deadline_;
    const NbtWake& wake_;
};

// Keep-alive probes start after 60 s of silence and go out every 10 s; three without an answer end
// the connection, so a peer that vanished is noticed after about 90 s even if nothing is being
// sent.
void tune_session_socket(int fd) {
    int one = 1, idle = 60, interval = 10, count = 3;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    // The request and answer that open a session leave the kernel delaying its ACKs for a reply
    // to carry them; a peer that then streams messages would wait on those ACKs (Nagle), so the
    // session starts with quick ACKs.
    ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

// Writes all of len bytes, waiting at most wait_ms for room; false on failure.
bool write_all(int fd, const uint8_t* p, size_t len, int wait_ms) {
    while (len > 0) {
        ssize_t n = ::send(fd, p, len, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            p += n;
            len -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pf{fd, POLLOUT, 0};
            // The limit holds for each wait, not for the whole write: every time some bytes fit,
            // the next wait gets the full wait_ms again.
            if (::poll(&pf, 1, wait_ms) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

// Reads exactly len bytes within wait_ms; false on end, failure or time-out.
bool read_exact(int fd, uint8_t* p, size_t len, int wait_ms) {
    // One deadline covers the whole read, unlike the waits of write_all, so a peer that sends a
    // byte at a time cannot stretch it.
    int64_t deadline = now_ms() + wait_ms;
    while (len > 0) {
        int64_t left = deadline - now_ms();
        if (left <= 0) return false;
        pollfd pf{fd, POLLIN, 0};
        int r = ::poll(&pf, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        ssize_t n = ::recv(fd, p, len, MSG_DONTWAIT);
        // Readiness can prove empty by the time of the read; the loop then waits again for what is
        // left of the time.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// The exact key is tried first since it is cheap; only if it is absent or not registered does a
// scan compare loosely. Names in conflict are returned too, so callers check that themselves. The
// caller holds mu_.
std::map<NbtName, OwnedName>::iterator SocketTransport::find_owned_locked(const NbtName& name) {
    auto it = names_.find(name);
    if (it != names_.end() && it->second.registered) return it;
    for (it = names_.begin(); it != names_.end(); ++it)
        if (it->second.registered && same_name(it->first, name)) return it;
    return names_.end();
}

// Searches round the ring 1 to 254, starting after the number given out last, so a number just
// freed is reused as late as possible. After 254 comes 254 % 254 + 1 = 1; after 5 comes 6, and 5
// itself is tried last. 0 means that all are taken.
int SocketTransport::free_session_number_locked() const {
    for (int i = 1; i <= 254; ++i) {
        int n = (last_session_ + i - 1) % 254 + 1;
        if (!sessions_.count(n)) return n;
    }
    return 0;
}

// Takes over fd only when it returns a number; on 0 the descriptor is still the caller's to close.
// It looks for a free number and leaves the max_sessions_ limit to its callers, which hold mu_.
int SocketTransport::new_session_locked(int fd) {
    int n = free_session_number_locked();
    if (n == 0) return 0;
    auto s = std::make_unique<Session>();
    s->fd = fd;
    sessions_[n] = std::move(s);
    last_session_ = n;
    return n;
}

NbtStatus SocketTransport::open_for_local_locked(const NbtName& local) {
    NbtStatus st = open_locked();
    if (st != NbtStatus::ok) return st;
    // Our own callers must give the name exactly as it was added; the loose comparison of
    // find_owned_locked is for names from the network.
    auto it = names_.find(local);
    if (it == names_.end() || !it->second.registered) return NbtStatus::local_name_not_found;
    if (it->second.conflict) return NbtStatus::name_conflict;
    return NbtStatus::ok;
}

// Runs in the caller's thread: check the local name and the table, resolve the remote name, then
// connect, send the request and act on the answer, once per hop. session gets a usable number only
// with ok; each failure after the socket is made closes it before returning.
NbtStatus SocketTransport::call(const NbtName& remote, const NbtName& local, int& session) {
    {
        // The lock is dropped before the name query and the connection, which can take seconds;
        // the service thread needs it meanwhile to answer others.
        std::lock_guard<std::mutex> lock(mu_);
        NbtStatus st = open_for_local_locked(local);
        if (st != NbtStatus::ok) return st;
        if (static_cast<int>(sessions_.size()) >= max_sessions_) return NbtStatus::session_table_full;
    }
    uint32_t ip;
    if (!resolve(remote, ip)) return NbtStatus::remote_name_not_found;
    uint16_t port = settings_.session_port;
    auto request = build_session_request(remote, local);
    // The first try plus kMaxRetargets redirections make at most four connections. A fourth
    // retarget answer leaves the loop and counts as a rejection, which stops peers that point at
    // each other.
    for (int hop = 0; hop <= kMaxRetargets; ++hop) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return NbtStatus::open_failure;
        if (settings_.bind) {
            // Port 0 lets the kernel choose the local port; only the address is fixed.
            sockaddr_in a = endpoint(settings_.bind, 0);
            ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        sockaddr_in to = endpoint(ip, port);
        int r = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
        // A non-blocking connect reports its end by becoming writable, on failure as well, so
        // SO_ERROR tells which it was. The result is put back into r and errno, and the test below
        // then treats immediate and delayed failures alike.
        if (r != 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int err = 0;
            socklen_t len = sizeof err;
            if (::poll(&p, 1, kConnectWaitMs) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0)
                r = err == 0 ? 0 : -1, errno = err;
            else
                r = -1, errno = ETIMEDOUT;
        }
        if (r != 0) {
            bool refused = errno == ECONNREFUSED;
            ::close(fd);
            // A node that holds the name but takes no session refuses the connection.
            return refused ? NbtStatus::open_rejected : NbtStatus::remote_name_not_found;
        }
        // Just the header is read here, and later exactly the bytes its length announces. Anything
        // more would belong to the first session message and must stay in the socket for the
        // session's reader.
        uint8_t head[kSessionHeaderSize];
        if (!write_all(fd, request.data(), request.size(), kSessionAnswerWaitMs) ||
            !read_exact(fd, head, sizeof head, kSessionAnswerWaitMs)) {
            ::close(fd);
            return NbtStatus::open_rejected;
        }
        uint8_t type;
        uint32_t length;
        uint8_t trailer[6] = {};
        bool good = parse_session_header(head, type, length);
        if (good && type == kSessionPositive && length == 0) {
            // The socket was non-blocking for the timed connect. The reads and writes of an open
            // session ask for MSG_DONTWAIT themselves, so they do not depend on this mode.
            int flags = ::fcntl(fd, F_GETFL);
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            tune_session_socket(fd);
            // The lock is taken again only now that the network exchange is over; from here on the
            // session table owns the socket.
            std::lock_guard<std::mutex> lock(mu_);
            session = new_session_locked(fd);
            if (session == 0) {
                ::close(fd);
                return NbtStatus::session_table_full;
            }
            return NbtStatus::ok;
        }
        // A negative answer carries one byte of reason. An absent called name is reported like a
        // failed name query; the other reasons become open_rejected.
        if (good && type == kSessionNegative && length == 1 && read_exact(fd, trailer, 1, kSessionAnswerWaitMs)) {
            ::close(fd);
            return trailer[0] == kCalledNotPresent ? NbtStatus::remote_name_not_found : NbtStatus::open_rejected;
        }
        if (good && type == kSessionRetarget && length == 6 && read_exact(fd, trailer, 6, kSessionAnswerWaitMs)) {
            ::close(fd);
            // The trailer holds four address bytes and two port bytes, high byte first: 192 168 1
            // 5 0 139 gives 0xC0A80105 and port 139. Both are kept in host order, as endpoint()
            // expects. The cast on the first byte keeps its shift by 24 out of the sign bit of an
            // int.
            ip = static_cast<uint32_t>(trailer[0]) << 24 | trailer[1] << 16 | trailer[2] << 8 | trailer[3];
            port = static_cast<uint16_t>(trailer[4] << 8 | trailer[5]);
            continue;
        }
        ::close(fd);
        return NbtStatus::open_rejected;
    }
    return NbtStatus::open_rejected;
}

// Only registers the wish and returns pending; the service thread fills in the result when a
// matching request arrives, and poll_listen collects it.
NbtStatus SocketTransport::listen(const NbtName& remote, const NbtName& local, int& id) {
    std::lock_guard<std::mutex> lock(mu_);
    NbtStatus st = open_for_local_locked(local);
    if (st != NbtStatus::ok) return st;
    // A waiting listen reserves room for the session it will become: with a limit of 6, four
    // sessions and two waiting listens leave no place. A completed listen is not counted here, as
    // its session is already in sessions_.
    size_t waiting = 0;
    for (auto& [n, l] : listens_) waiting += l.result == NbtStatus::pending;
    if (static_cast<int>(sessions_.size() + waiting) >= max_sessions_) return NbtStatus::session_table_full;
    if (!open_listener_locked()) return NbtStatus::open_failure;
    id = ++next_listen_;
    Listen l;
    l.local = local;
    l.remote = remote;
    listens_[id] = l;
    return NbtStatus::pending;
}

// Hands out a final result once: the entry is erased with it, so a second poll of the same id
// gives cancelled. While pending, session and caller are left untouched. The session itself stays
// in sessions_ until hang_up.
NbtStatus SocketTransport::poll_listen(int id, int& session, NbtName& caller) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = listens_.find(id);
    if (it == listens_.end()) return NbtStatus::cancelled;
    NbtStatus st = it->second.result;
    if (st == NbtStatus::pending) return st;
    session = it->second.session;
    caller = it->second.caller;
    listens_.erase(it);
    return st;
}

// ok means only that a result is there, possibly a failure; poll_listen must still fetch it. A
// negative time-out waits without limit, while 0 gives a deadline of now.
NbtStatus SocketTransport::wait_listen(int id, int timeout_ms) {
    int64_t deadline = timeout_ms >= 0 ? now_ms() + timeout_ms : 0;
    while (true) {
        {
            // The table is checked before each wait and again after each event, since the event
            // may belong to another listen. A result that arrives between this check and the wait
            // is not missed: it leaves the descriptor readable.
            std::lock_guard<std::mutex> lock(mu_);
            auto it = listens_.find(id);
            if (it == listens_.end()) return NbtStatus::cancelled;
            if (it->second.result != NbtStatus::pending) return NbtStatus::ok;
        }
        switch (wait_event(listen_done_fd_, POLLIN, deadline, &wake_)) {
        case WaitEnd::ready: {
            uint64_t count;
            // Reading takes the event down; otherwise the next wait would return at once and the
            // loop would spin.
            [[maybe_unused]] ssize_t n = ::read(listen_done_fd_, &count, sizeof count);
            break;
        }
        case WaitEnd::woken: return NbtStatus::cancelled;
        case WaitEnd::timed_out: return NbtStatus::timed_out;
        }
    }
}

// kKeepTimeOut leaves a value as it is; other negative values become 0. Zero means no limit on
// waiting for the next message when receiving, but kStallMs when sending.
NbtStatus SocketTransport::set_timeouts(int session, int receive_ms, int send_ms) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = sessions_.find(session);
    if (it == sessions_.end()) return NbtStatus::no_such_session;
    if (receive_ms != kKeepTimeOut) it->second->receive_ms = std::max(0, receive_ms);
    if (send_ms != kKeepTimeOut) it->second->send_ms = std::max(0, send_ms);
    return NbtStatus::ok;
}

NbtStatus SocketTransport::cancel_listen(int id) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = listens_.find(id);
    if (it == listens_.end()) return NbtStatus::cancelled;
    // The caller has not yet learned this session's number, so nobody else could hang it up.
    if (it->second.result == NbtStatus::ok) {  // completed meanwhile: the session is dropped
        auto s = sessions_.find(it->second.session);
        if (s != sessions_.end()) {
            close_fd(s->second->fd);
            sessions_.erase(s);
        }
    }
    listens_.erase(it);
    return NbtStatus::ok;
}

NbtStatus SocketTransport::send(int session, const uint8_t* data, size_t size) {
    Message m{data, size};
    size_t sent = 0;
    return send_messages(session, &m, 1, sent);
}

// sent counts the messages of the batches that went out whole. If a later batch fails, some of its
// messages may have gone too without being counted; after cancelled none of that batch has.
NbtStatus SocketTransport::send_messages(int session, const Message* messages, size_t count, size_t& sent) {
    sent = 0;
    Session* s;
    {
        std::lock_guard<std::mutex> lock(mu_);
        auto it = sessions_.find(session);
        if (it == sessions_.end()) return NbtStatus::no_such_session;
        // The pointer stays good without the lock: the map owns each Session through a unique_ptr,
        // so sessions added by the service thread do not move it.
        s = it->second.get();
        if (s->aborted) return NbtStatus::session_broken;
        if (s->ended) return s->reader.broken() ? NbtStatus::session_broken : NbtStatus::session_closed;
    }
    // The session record stays while its owner, this thread, uses it.
    while (sent < count) {
        // As many messages as one write takes: each a header and its payload.
        constexpr size_t kBatch = 32;
        uint8_t heads[kBatch][kSessionHeaderSize];
        iovec iov[2 * kBatch];
        size_t n = 0, total = 0;
        // 70 messages go out as batches of 32, 32 and 6. A message that is too long ends the batch
        // before it: if the sixth is, the first five are written, and the next round finds it at n
        // == 0 and fails with sent at 5.
        for (; n < kBatch && sent + n < count; ++n) {
            const Message& m = messages[sent + n];
            if (m.size > kMaxSessionLength) {
                if (n == 0) return NbtStatus::session_broken;
                break;
            }
            build_session_header(kSessionMessage, static_cast<uint32_t>(m.size), heads[n]);
            // The iovec points into heads and into the caller's payloads without copying, so both
            // must stay in place until write_messages returns. The const_cast is needed because
            // iovec has no const form; sendmsg only reads.
            iov[2 * n] = {heads[n], kSessionHeaderSize};
            iov[2 * n + 1] = {const_cast<uint8_t*>(m.data), m.size};
            total += kSessionHeaderSize + m.size;
        }
        NbtStatus st = write_messages(s, iov, 2 * n, total);
        if (st != NbtStatus::ok) return st;
        sent += n;
    }
    return NbtStatus::ok;
}

// Changes the iovec array as it goes, so the caller cannot use it again after a partial write.
NbtStatus SocketTransport::write_messages(Session* s, iovec* iov, size_t iov_count, size_t total) {
    msghdr msg{};
    msg.msg_iov = iov;
    msg.msg_iovlen = iov_count;
    bool started = false;
    // One write for all the headers and payloads; a rest that did not fit follows. Once part of
    // them is out, the wake no longer stops them: only whole messages keep the stream whole.
    while (total > 0) {
        ssize_t n = ::sendmsg(s->fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // The limit applies to each wait for room and starts again after progress, so a
                // slow peer that keeps reading is not dropped.
                int limit = s->send_ms ? s->send_ms : kStallMs;
                switch (wait_event(s->fd, POLLOUT, now_ms() + limit, started ? nullptr : &wake_)) {
                case WaitEnd::ready: continue;
                case WaitEnd::woken: return NbtStatus::cancelled;
                case WaitEnd::timed_out:
                    // Part of a message may be out: nothing can follow it on this stream.
                    ::shutdown(s->fd, SHUT_RDWR);
                    s->aborted = true;
                    return s->send_ms ? NbtStatus::timed_out : NbtStatus::session_broken;
                }
            }
            // The connection itself failed. The mark makes later sends fail at once, while receive
            // may still try to read what the peer sent before.
            s->ended = true;
            return errno == EPIPE ? NbtStatus::session_closed : NbtStatus::session_broken;
        }
        started = true;
        total -= static_cast<size_t>(n);
        size_t k = static_cast<size_t>(n);
        // Steps over the pieces that went out whole, then trims the one cut in the middle. For
        // payloads of 10 and 20 bytes the pieces are 4, 10, 4 and 20; if 16 bytes went, 4 and 10
        // are dropped, k is 2, and the second header continues at its third byte with 2 left. An
        // empty payload is skipped since k >= 0 holds.
        while (msg.msg_iovlen > 0 && k >= msg.msg_iov[0].iov_len) {
            k -= msg.msg_iov[0].iov_len;
            ++msg.msg_iov;
            --msg.msg_iovlen;
        }
        if (msg.msg_iovlen > 0) {
            msg.msg_iov[0].iov_base = static_cast<uint8_t*>(msg.msg_iov[0].iov_base) + k;
            msg.msg_iov[0].iov_len -= k;
        }
    }
    return NbtStatus::ok;
}

NbtStatus SocketTransport::receive(int session, uint8_t* buffer, size_t capacity, size_t& received) {
    received = 0;
    Session* s;
    {
        std::lock_guard<std::mutex> lock(mu_);
        auto it = sessions_.find(session);
        if (it == sessions_.end()) return NbtStatus::no_such_session;
        s = it->second.get();
        // Only aborted is tested, not ended: after a failed send, messages that arrived earlier
        // may still be readable, and the reader finds the end of the stream itself.
        if (s->aborted) return NbtStatus::session_broken;
    }
    // The relative time-out becomes one deadline for this call; 0 stands for none.
    FdSource source(s->fd, s->receive_ms ? now_ms() + s->receive_ms : 0, wake_);
    NbtStatus st = s->reader.receive(source, buffer, capacity, received);
    if (st == NbtStatus::session_closed || st == NbtStatus::session_broken) s->ended = true;
    return st;
}

// Frees the number for reuse and destroys the Session, reader included. It belongs on the thread
// that sends and receives, because those use the record outside the lock.
NbtStatus SocketTransport::hang_up(int session) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = sessions_.find(session);
    if (it == sessions_.end()) return NbtStatus::no_such_session;
    ::shutdown(it->second->fd, SHUT_WR);
    close_fd(it->second->fd);
    sessions_.erase(it);
    return NbtStatus::ok;
}

void SocketTransport::on_accept(int listen_fd) {
    while (true) {
        int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        size_t open = 0;
        // Entries already closed stay in the list with fd -1 until the sweep, so only open ones
        // count towards the limit.
        for (auto& in : incoming_) open += in.fd >= 0;
        if (open >= kMaxIncoming) {
            // Peers that connect and then say nothing must not keep real callers out: the oldest
            // of those that have sent nothing yet (else the oldest of all) makes way. Its entry
            // goes with the service loop's next sweep.
            Incoming* oldest = nullptr;
            // A silent connection goes before one that has sent something, and among equals the
            // earlier goes. With A silent since 100, B holding 4 bytes since 50 and C silent since
            // 80, C is closed although B is older.
            for (auto& in : incoming_) {
                if (in.fd < 0) continue;
                if (!oldest || (in.data.empty() && !oldest->data.empty()) ||
                    (in.data.empty() == oldest->data.empty() && in.since < oldest->since))
                    oldest = &in;
            }
            close_fd(oldest->fd);
        }
        Incoming in;
        in.fd = fd;
        in.since = now_ms();
        in.deadline = in.since + kIncomingRequestWaitMs;
        incoming_.push_back(std::move(in));
    }
}

// Does one read per call and keeps what came in in.data, so a slow peer does not hold up the
// service thread. First the header is collected, then the body it announces: for a length of 68
// want is 72, and after 34 bytes the next read asks for 38.
void SocketTransport::on_incoming(Incoming& in) {
    uint8_t buf[kSessionHeaderSize + kMaxSessionRequest];
    size_t want = kSessionHeaderSize;
    if (in.data.size() >= kSessionHeaderSize) {
        uint8_t type;
        uint32_t length;
        // The result needs no check: a header that failed the test further down had its socket
        // closed when it was completed. That test also keeps want within buf.
        parse_session_header(in.data.data(), type, length);
        want = kSessionHeaderSize + length;
    }
    ssize_t n = ::recv(in.fd, buf, want - in.data.size(), MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
        close_fd(in.fd);
        return;
    }
    in.data.insert(in.data.end(), buf, buf + n);
    // Reached just once, when the header is completed. Length 0 is refused because want would then
    // stay at the header size and the next read would ask for no bytes.
    if (in.data.size() == kSessionHeaderSize) {
        uint8_t type;
        uint32_t length;
        if (!parse_session_header(in.data.data(), type, length) || type != kSessionRequest || length == 0 ||
            length > kMaxSessionRequest)
            close_fd(in.fd);
        return;
    }
    if (in.data.size() < want) return;
    answer_session_request(in);
}

// Checks in order the called name, a waiting listen for this caller and a free session number;
// each failure sets its own reason in the negative answer. A request that cannot be parsed keeps
// the unspecified error set at the start.
void SocketTransport::answer_session_request(Incoming& in) {
    NbtName called, calling;
    bool called_scoped, calling_scoped;
    uint8_t answer[5] = {kSessionNegative, 0, 0, 1, kUnspecifiedError};
    // Held until the answer is written, so the matched listen cannot be cancelled, nor the session
    // used by the caller's thread, before the positive answer is out.
    std::lock_guard<std::mutex> lock(mu_);
    if (parse_session_request(in.data.data() + kSessionHeaderSize, in.data.size() - kSessionHeaderSize, called,
                              called_scoped, calling, calling_scoped)) {
        auto owned = find_owned_locked(called);
        if (called_scoped || owned == names_.end() || owned->second.conflict) {
            answer[4] = kCalledNotPresent;
        } else {
            Listen* match = nullptr;
            bool any = false;
            for (auto& [id, l] : listens_) {
                // An exact comparison is enough: listen() accepted l.local only as an exact key of
                // names_, and owned->first is the key in that same table, whatever spelling the
                // peer used.
                if (l.result != NbtStatus::pending || l.local != owned->first) continue;
                any = true;
                // Listens are tried in order of id, so the earliest one that fits gets the call.
                // any remembers that the name had a listen at all, which selects between the two
                // refusals below.
                if (!calling_scoped && (is_wildcard(l.remote) || same_name(l.remote, calling))) {
                    match = &l;
                    break;
                }
            }
            if (!match) {
                answer[4] = any ? kNotListeningForCalling : kNotListeningOnCalled;
            } else if (free_session_number_locked() == 0) {
                // Tested before the positive answer, as an accepted session could no longer be
                // refused; with the lock held, new_session_locked is then sure to find a number.
                answer[4] = kInsufficientResources;
            } else {
                uint8_t positive[4] = {kSessionPositive, 0, 0, 0};
                if (write_all(in.fd, positive, sizeof positive, 1000)) {
                    int flags = ::fcntl(in.fd, F_GETFL);
                    ::fcntl(in.fd, F_SETFL, flags & ~O_NONBLOCK);
                    tune_session_socket(in.fd);
                    match->session = new_session_locked(in.fd);
                    match->caller = calling;
                    // The result is stored before the event is raised, so a woken wait_listen
                    // finds it. Setting in.fd to -1 hands the socket to the session and keeps the
                    // service thread from closing it.
                    match->result = NbtStatus::ok;
                    in.fd = -1;
                    note_listen_done();
                    return;
                }
                // The caller went away before it could be told. The listen stays pending and can
                // take the next request.
                close_fd(in.fd);
                return;
            }
        }
    }
    write_all(in.fd, answer, sizeof answer, 1000);
    close_fd(in.fd);
}

}  // namespace kelpo::platform::nbt_socket
