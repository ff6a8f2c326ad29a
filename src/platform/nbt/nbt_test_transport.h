// The test transport: adapters in one process joined by an in-memory network, with the name
// table, listens and sessions of the socket transport and none of its sockets. A receive with no
// message waits until one comes, the peer hangs up, the session's receive time-out runs out or
// the wake's pending says so (asked every millisecond), so two threads can play the two ends.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/nbt/nbt.h"

namespace kelpo::platform {

class TestNbtTransport;

class TestNbtNetwork {
public:
    std::mutex mu;
    std::condition_variable changed;
    std::map<NbtName, TestNbtTransport*> owners;  // every name registered on the network
};

class TestNbtTransport : public NbtTransport {
public:
    explicit TestNbtTransport(TestNbtNetwork& network) : net_(network) {}
    ~TestNbtTransport() override;

    NbtStatus reset(int max_sessions, int max_names) override;
    NbtStatus add_name(const NbtName& name) override;
    NbtStatus delete_name(const NbtName& name) override;
    NbtStatus call(const NbtName& remote, const NbtName& local, int& session) override;
    NbtStatus listen(const NbtName& remote, const NbtName& local, int& id) override;
    NbtStatus poll_listen(int id, int& session, NbtName& caller) override;
    NbtStatus wait_listen(int id, int timeout_ms) override;
    NbtStatus cancel_listen(int id) override;
    NbtStatus send(int session, const uint8_t* data, size_t size) override;
    NbtStatus receive(int session, uint8_t* buffer, size_t capacity, size_t& received) override;
    NbtStatus hang_up(int session) override;
    NbtStatus set_timeouts(int session, int receive_ms, int send_ms) override;
    void set_wake(NbtWake wake) override { wake_ = std::move(wake); }

    // Whether a listen waits for a caller: a test's client calls only once the server listens.
    bool listening();

    NbtStatus reset_result = NbtStatus::ok;  // what reset reports (an adapter that cannot open)
    int resets = 0;

private:
    struct Listen {
        NbtName local, remote;
        NbtStatus result = NbtStatus::pending;
        int session = 0;
        NbtName caller{};
    };
    struct Session {
        TestNbtTransport* peer = nullptr;
        int peer_session = 0;
        std::deque<std::vector<uint8_t>> inbox;
        size_t offset = 0;  // of the front message, already delivered
        bool closed = false;
        int receive_ms = 0;
    };
    // Waits on the network until done() or the wake or deadline ends it (cancelled, timed_out).
    template <typename Done>
    NbtStatus wait_locked(std::unique_lock<std::mutex>& lock, int timeout_ms, Done done);
    int open_session_locked(TestNbtTransport* peer, int peer_session);
    void end_sessions_locked();

    TestNbtNetwork& net_;
    int max_sessions_ = 6, max_names_ = 16;
    std::vector<NbtName> names_;
    std::map<int, Listen> listens_;
    int next_listen_ = 0;
    std::map<int, Session> sessions_;
    NbtWake wake_;
};

}  // namespace kelpo::platform
