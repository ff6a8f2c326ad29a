// The in-memory transport of the tests; see nbt_test_transport.h.
#include "platform/nbt/nbt_test_transport.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace kelpo::platform {

namespace {
// A listen takes calls from everyone when its remote name is an asterisk followed by zeros or
// spaces. The sixteenth byte is not looked at, so the zero-padded and the space-padded form both
// match.
bool any_caller(const NbtName& n) {
    return n[0] == '*' && std::all_of(n.begin() + 1, n.begin() + 15, [](uint8_t c) { return c == 0 || c == ' '; });
}
}  // namespace

// Other adapters reach this one by raw pointer, through net_.owners and through their sessions'
// peer, so both are unhooked under the network's lock before the object goes.
TestNbtTransport::~TestNbtTransport() {
    std::lock_guard<std::mutex> lock(net_.mu);
    end_sessions_locked();
    for (auto& n : names_) net_.owners.erase(n);
}

// Needs net_.mu held. The peer's end is marked closed and loses its pointer back here but stays in
// the peer's table, so messages already in its inbox can still be received.
void TestNbtTransport::end_sessions_locked() {
    for (auto& [n, s] : sessions_) {
        if (!s.peer) continue;
        auto it = s.peer->sessions_.find(s.peer_session);
        if (it != s.peer->sessions_.end()) {
            it->second.closed = true;
            it->second.peer = nullptr;
        }
    }
    sessions_.clear();
    net_.changed.notify_all();
}

NbtStatus TestNbtTransport::reset(int max_sessions, int max_names) {
    // Counted before reset_result is looked at: a reset told to fail shows in the count but leaves
    // sessions, names and listens as they were.
    ++resets;
    if (reset_result != NbtStatus::ok) return reset_result;
    std::lock_guard<std::mutex> lock(net_.mu);
    end_sessions_locked();
    for (auto& n : names_) net_.owners.erase(n);
    names_.clear();
    listens_.clear();
    max_sessions_ = max_sessions > 0 ? max_sessions : 6;
    max_names_ = max_names > 0 ? max_names : 16;
    return NbtStatus::ok;
}

NbtStatus TestNbtTransport::add_name(const NbtName& name) {
    std::lock_guard<std::mutex> lock(net_.mu);
    // The order of the checks decides the answer: a name already held here is a duplicate even
    // when the table is full, and a full table is reported before another adapter's claim.
    if (std::find(names_.begin(), names_.end(), name) != names_.end()) return NbtStatus::duplicate_name;
    if (static_cast<int>(names_.size()) >= max_names_) return NbtStatus::name_table_full;
    if (net_.owners.count(name)) return NbtStatus::name_in_use;
    names_.push_back(name);
    net_.owners[name] = this;
    return NbtStatus::ok;
}

NbtStatus TestNbtTransport::delete_name(const NbtName& name) {
    std::lock_guard<std::mutex> lock(net_.mu);
    auto it = std::find(names_.begin(), names_.end(), name);
    if (it == names_.end()) return NbtStatus::local_name_not_found;
    names_.erase(it);
    net_.owners.erase(name);
    // Pending listens on the name stay in the table with their new result until poll_listen
    // collects it. Sessions opened under the name go on.
    for (auto& [id, l] : listens_)
        if (l.local == name && l.result == NbtStatus::pending) l.result = NbtStatus::name_deleted;
    return NbtStatus::ok;
}

// Needs net_.mu held. Takes the lowest free number from 1 to 254, so a number is used again after
// a hang-up; 0 means that all are taken.
int TestNbtTransport::open_session_locked(TestNbtTransport* peer, int peer_session) {
    for (int n = 1; n <= 254; ++n) {
        if (sessions_.count(n)) continue;
        Session& s = sessions_[n];
        s.peer = peer;
        s.peer_session = peer_session;
        return n;
    }
    return 0;
}

NbtStatus TestNbtTransport::call(const NbtName& remote, const NbtName& local, int& session) {
    std::lock_guard<std::mutex> lock(net_.mu);
    if (std::find(names_.begin(), names_.end(), local) == names_.end()) return NbtStatus::local_name_not_found;
    if (static_cast<int>(sessions_.size()) >= max_sessions_) return NbtStatus::session_table_full;
    auto owner = net_.owners.find(remote);
    if (owner == net_.owners.end()) return NbtStatus::remote_name_not_found;
    TestNbtTransport* peer = owner->second;
    // The map is ordered by id, so the oldest matching listen gets the call. One that has its
    // result but is not yet collected is passed over: a listen takes a single call.
    for (auto& [id, l] : peer->listens_) {
        if (l.result != NbtStatus::pending || l.local != remote) continue;
        if (!any_caller(l.remote) && l.remote != local) continue;
        // Each end stores the other's number, and ours must exist before the peer's can name it.
        // So ours opens with 0 as a placeholder, which is filled in once the peer's is known.
        session = open_session_locked(peer, 0);
        int theirs = peer->open_session_locked(this, session);
        sessions_[session].peer_session = theirs;
        l.result = NbtStatus::ok;
        l.session = theirs;
        l.caller = local;
        return NbtStatus::ok;
    }
    return NbtStatus::open_rejected;
}

NbtStatus TestNbtTransport::listen(const NbtName& remote, const NbtName& local, int& id) {
    std::lock_guard<std::mutex> lock(net_.mu);
    if (std::find(names_.begin(), names_.end(), local) == names_.end()) return NbtStatus::local_name_not_found;
    // Listens count against the session limit too: with a limit of 6, four sessions and two
    // listens leave no room for a third listen.
    if (static_cast<int>(sessions_.size() + listens_.size()) >= max_sessions_) return NbtStatus::session_table_full;
    // The counter is not set back by reset, so an old id finds nothing instead of a newer listen.
    id = ++next_listen_;
    listens_[id] = Listen{local, remote};
    return NbtStatus::pending;
}

bool TestNbtTransport::listening() {
    std::lock_guard<std::mutex> lock(net_.mu);
    for (const auto& [id, l] : listens_)
        if (l.result == NbtStatus::pending) return true;
    return false;
}

NbtStatus TestNbtTransport::poll_listen(int id, int& session, NbtName& caller) {
    std::lock_guard<std::mutex> lock(net_.mu);
    auto it = listens_.find(id);
    if (it == listens_.end()) return NbtStatus::cancelled;
    if (it->second.result == NbtStatus::pending) return NbtStatus::pending;
    NbtStatus st = it->second.result;
    session = it->second.session;
    caller = it->second.caller;
    // A result is handed out once; polling the same id again gives cancelled.
    listens_.erase(it);
    return st;
}

// Needs the lock held and returns with it held. A time-out of 0 or less means no deadline, so
// callers that want a mere look must handle 0 themselves.
template <typename Done>
NbtStatus TestNbtTransport::wait_locked(std::unique_lock<std::mutex>& lock, int timeout_ms, Done done) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (wake_.pending) {
            // The wake looks at the console, which is not the network's to lock.
            lock.unlock();
            bool woken = wake_.pending();
            lock.lock();
            // The state may have changed while the lock was released, so done() is asked again: an
            // event that has come wins over the wake.
            if (woken && !done()) return NbtStatus::cancelled;
        }
        auto slice = Clock::now() + std::chrono::milliseconds(1);
        // The last slice is cut to the deadline, so a wait does not run on to the end of its
        // millisecond.
        if (timeout_ms > 0 && deadline < slice) slice = deadline;
        if (!wake_.pending && timeout_ms <= 0)
            net_.changed.wait(lock, done);
        else
            net_.changed.wait_until(lock, slice, done);
        if (!done() && timeout_ms > 0 && Clock::now() >= deadline) return NbtStatus::timed_out;
    }
    return NbtStatus::ok;
}

NbtStatus TestNbtTransport::wait_listen(int id, int timeout_ms) {
    std::unique_lock<std::mutex> lock(net_.mu);
    if (!listens_.count(id)) return NbtStatus::cancelled;
    // Zero only looks and does not wait; a negative time-out goes on to wait_locked and has no
    // deadline.
    if (timeout_ms == 0) return listens_[id].result == NbtStatus::pending ? NbtStatus::timed_out : NbtStatus::ok;
    return wait_locked(lock, timeout_ms, [&] {
        auto it = listens_.find(id);
        return it == listens_.end() || it->second.result != NbtStatus::pending;
    });
}

// The send time-out is ignored, as send queues the message without waiting for room. A negative
// receive time becomes 0, which receive treats as no limit.
NbtStatus TestNbtTransport::set_timeouts(int session, int receive_ms, int) {
    std::lock_guard<std::mutex> lock(net_.mu);
    auto it = sessions_.find(session);
    if (it == sessions_.end()) return NbtStatus::no_such_session;
    if (receive_ms != kKeepTimeOut) it->second.receive_ms = std::max(0, receive_ms);
    return NbtStatus::ok;
}

NbtStatus TestNbtTransport::cancel_listen(int id) {
    std::lock_guard<std::mutex> lock(net_.mu);
    return listens_.erase(id) ? NbtStatus::ok : NbtStatus::cancelled;
}

NbtStatus TestNbtTransport::send(int session, const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> lock(net_.mu);
    auto it = sessions_.find(session);
    if (it == sessions_.end()) return NbtStatus::no_such_session;
    if (it->second.closed || !it->second.peer) return NbtStatus::session_closed;
    // The peer pointer is cleared when the other end goes, so a peer that is still set has this
    // session in its table.
    auto& theirs = it->second.peer->sessions_[it->second.peer_session];
    theirs.inbox.emplace_back(data, data + size);
    net_.changed.notify_all();
    return NbtStatus::ok;
}

NbtStatus TestNbtTransport::receive(int session, uint8_t* buffer, size_t capacity, size_t& received) {
    std::unique_lock<std::mutex> lock(net_.mu);
    received = 0;
    auto it = sessions_.find(session);
    if (it == sessions_.end()) return NbtStatus::no_such_session;
    int receive_ms = it->second.receive_ms;
    // The session may go while the lock is given up for the wake.
    auto ready = [&] {
        auto i = sessions_.find(session);
        return i == sessions_.end() || !i->second.inbox.empty() || i->second.closed;
    };
    NbtStatus st = wait_locked(lock, receive_ms > 0 ? receive_ms : -1, ready);
    if (st != NbtStatus::ok) return st;
    it = sessions_.find(session);
    if (it == sessions_.end()) return NbtStatus::no_such_session;
    Session& s = it->second;
    // Queued messages are delivered before a hang-up is reported: closed counts only once the
    // inbox is empty.
    if (s.inbox.empty()) return NbtStatus::session_closed;
    auto& m = s.inbox.front();
    // A message larger than the buffer comes in parts: 10 bytes read with a capacity of 4 give 4
    // and 4 as incomplete, then 2 as ok. An empty message gives ok with nothing received.
    size_t n = std::min(capacity, m.size() - s.offset);
    if (n) std::memcpy(buffer, m.data() + s.offset, n);
    received = n;
    s.offset += n;
    if (s.offset < m.size()) return NbtStatus::incomplete;
    s.inbox.pop_front();
    s.offset = 0;
    return NbtStatus::ok;
}

// Only this end's entry is erased. The peer keeps its own, marked closed, until it hangs up or
// resets as well.
NbtStatus TestNbtTransport::hang_up(int session) {
    std::lock_guard<std::mutex> lock(net_.mu);
    auto it = sessions_.find(session);
    if (it == sessions_.end()) return NbtStatus::no_such_session;
    if (it->second.peer) {
        auto p = it->second.peer->sessions_.find(it->second.peer_session);
        if (p != it->second.peer->sessions_.end()) {
            p->second.closed = true;
            p->second.peer = nullptr;
        }
    }
    sessions_.erase(it);
    net_.changed.notify_all();
    return NbtStatus::ok;
}

}  // namespace kelpo::platform
