// The socket transport against peers that misbehave or take their time, on loopback: a second
// copy on the same address, demands that take a name over, connections that say nothing, and
// the waits for a call or a message ended by the terminal, a signal or a time-out.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/nbt/nbt.h"
#include "platform/nbt/nbt_wire.h"
#include "platform/terminal/terminal_signals.h"
#include "support/nbt_loopback.h"

using namespace kelpo;
using namespace kelpo::platform;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t kServerIp = 0x7F000003, kClientIp = 0x7F000002, kStrangerIp = 0x7F000009;

NbtName name(const char* text) {
    NbtName n{};
    std::memcpy(n.data(), text, std::strlen(text));
    n[15] = 0x88;
    return n;
}

sockaddr_in at(uint32_t ip, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(ip);
    a.sin_port = htons(port);
    return a;
}

int64_t ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
}

// A UDP socket of another node, on kStrangerIp.
struct Stranger {
    Stranger() {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = at(kStrangerIp, 0);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~Stranger() { ::close(fd); }
    void send(const std::vector<uint8_t>& packet, uint16_t port) {
        sockaddr_in to = at(kServerIp, port);
        ::sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // Whether an answer comes within ms.
    bool answered(int ms) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) != 1) return false;
        uint8_t buf[1500];
        return ::recv(fd, buf, sizeof buf, 0) > 0;
    }
    int fd;
};

// A server transport on kServerIp owning SRV-T and a client on kClientIp owning RCV-T.
struct Nodes {
    Nodes() : ports(kelpo::testing::free_loopback_ports()) {
        server = make_socket_transport(kelpo::testing::loopback_settings(ports, kServerIp & 0xFF));
        client = make_socket_transport(kelpo::testing::loopback_settings(ports, kClientIp & 0xFF));
        EXPECT_EQ(server->add_name(name("SRV-T")), NbtStatus::ok);
        EXPECT_EQ(client->add_name(name("RCV-T")), NbtStatus::ok);
    }
    // A session between the two: the server's number in s, the client's in c.
    void open(int& s, int& c) {
        int id = 0;
        ASSERT_EQ(server->listen(name("RCV-T"), name("SRV-T"), id), NbtStatus::pending);
        ASSERT_EQ(client->call(name("SRV-T"), name("RCV-T"), c), NbtStatus::ok);
        ASSERT_EQ(server->wait_listen(id, 5000), NbtStatus::ok);
        NbtName caller;
        ASSERT_EQ(server->poll_listen(id, s, caller), NbtStatus::ok);
    }
    kelpo::testing::LoopbackPorts ports;
    std::unique_ptr<NbtTransport> server, client;
};

TEST(NbtSocket, SecondCopyOnTheSameAddressCannotOpen) {
    Nodes n;
    auto second = make_socket_transport(kelpo::testing::loopback_settings(n.ports, kServerIp & 0xFF));
    EXPECT_EQ(second->add_name(name("OTHER")), NbtStatus::open_failure);
    // The first copy still has its port: its name is found and answers a call.
    int s = 0, c = 0;
    n.open(s, c);
    EXPECT_GT(s, 0);
}

// Another node takes SRV-T over, by an overwrite demand or by a name conflict demand of the name
// server: the name is no longer answered for, a listen waiting on it ends with the conflict, and
// so do later listens and calls from it.
TEST(NbtSocket, NameTakenOverIsNoLongerAnswered) {
    NbtName srv = name("SRV-T");
    struct Case {
        const char* what;
        std::vector<uint8_t> demand;
    } cases[] = {
        {"overwrite demand", nbt::build_name_request(0x4242, nbt::kOpRegistration, nbt::kFlagBroadcast, srv, 0,
                                                     kStrangerIp, 300000)},
        {"name conflict demand", nbt::build_name_response(0x4343, nbt::kOpRegistration, nbt::kFlagAa | nbt::kFlagRd,
                                                          nbt::kRcodeCftErr, srv, 0, kServerIp, 0)},
    };
    for (const auto& c : cases) {
        Nodes n;
        Stranger stranger;
        auto query = nbt::build_name_query(7, srv, nbt::kFlagRd);
        stranger.send(query, n.ports.name_port);
        ASSERT_TRUE(stranger.answered(2000)) << c.what << ": not answered before";
        int id = 0;
        ASSERT_EQ(n.server->listen(name("*"), srv, id), NbtStatus::pending);
        stranger.send(c.demand, n.ports.name_port);
        EXPECT_EQ(n.server->wait_listen(id, 2000), NbtStatus::ok) << c.what;
        int session = 0;
        NbtName caller;
        EXPECT_EQ(n.server->poll_listen(id, session, caller), NbtStatus::name_conflict) << c.what;
        stranger.send(query, n.ports.name_port);
        EXPECT_FALSE(stranger.answered(300)) << c.what << ": still answered";
        EXPECT_EQ(n.server->listen(name("*"), srv, id), NbtStatus::name_conflict) << c.what;
        EXPECT_EQ(n.server->call(name("RCV-T"), srv, session), NbtStatus::name_conflict) << c.what;
    }
}

int connect_to(uint32_t ip, uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = at(ip, port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(NbtSocket, SilentConnectionsDoNotKeepCallersOut) {
    Nodes n;
    int id = 0;
    ASSERT_EQ(n.server->listen(name("RCV-T"), name("SRV-T"), id), NbtStatus::pending);
    std::vector<int> silent;
    for (int i = 0; i < 12; ++i) silent.push_back(connect_to(kServerIp, n.ports.session_port));
    std::this_thread::sleep_for(100ms);  // all of them accepted before the real caller comes
    int c = 0;
    EXPECT_EQ(n.client->call(name("SRV-T"), name("RCV-T"), c), NbtStatus::ok);
    EXPECT_EQ(n.server->wait_listen(id, 2000), NbtStatus::ok);
    // The last of them, never made to give way, is closed once it has said nothing for a while.
    pollfd p{silent.back(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    char byte;
    EXPECT_EQ(::recv(silent.back(), &byte, 1, 0), 0);
    for (int fd : silent) ::close(fd);
}

// The terminal's input (a pipe stands in for it) and a signal that the console answers end the
// wait for a call, and the listen waits on: a call afterwards still completes it.
TEST(NbtSocket, ListenWokenByInputAndSignals) {
    Nodes n;
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    n.server->set_wake({pipe_fds[0], [] { return signal_pending(); }});
    ConsoleSignals signals;
    signals.install(-1);  // no terminal to give back
    int id = 0;
    ASSERT_EQ(n.server->listen(name("RCV-T"), name("SRV-T"), id), NbtStatus::pending);
    struct Case {
        const char* what;
        std::function<void()> wake;
        std::function<void()> settle;
    } cases[] = {
        {"terminal input", [&] { ASSERT_EQ(::write(pipe_fds[1], "k", 1), 1); },
         [&] { char k; ASSERT_EQ(::read(pipe_fds[0], &k, 1), 1); }},
        {"Ctrl-C", [] { ::kill(::getpid(), SIGINT); }, [] { g_break_signal = 0; }},
        {"SIGTERM", [] { ::kill(::getpid(), SIGTERM); }, [] { g_end_signal = 0; }},
        {"SIGHUP", [] { ::kill(::getpid(), SIGHUP); }, [] { g_end_signal = 0; }},
    };
    for (const auto& c : cases) {
        std::thread waker([&] {
            std::this_thread::sleep_for(100ms);
            c.wake();
        });
        auto t = std::chrono::steady_clock::now();
        EXPECT_EQ(n.server->wait_listen(id, 10000), NbtStatus::cancelled) << c.what;
        EXPECT_LT(ms_since(t), 5000) << c.what;
        waker.join();
        c.settle();
    }
    EXPECT_EQ(n.server->wait_listen(id, 100), NbtStatus::timed_out);
    int c = 0, s = 0;
    ASSERT_EQ(n.client->call(name("SRV-T"), name("RCV-T"), c), NbtStatus::ok);
    EXPECT_EQ(n.server->wait_listen(id, 5000), NbtStatus::ok);
    NbtName caller;
    EXPECT_EQ(n.server->poll_listen(id, s, caller), NbtStatus::ok);
    signals.restore();
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
}

// A receive woken before its message or inside it gives cancelled and loses nothing; the
// session's receive time-out gives timed_out and keeps the session. The peer is raw TCP, so that
// it can stop in the middle of a message.
TEST(NbtSocket, ReceiveWokenOrTimedOutKeepsTheMessage) {
    Nodes n;
    int id = 0, s = 0;
    ASSERT_EQ(n.server->listen(name("RCV-T"), name("SRV-T"), id), NbtStatus::pending);
    int peer = connect_to(kServerIp, n.ports.session_port);
    ASSERT_GE(peer, 0);
    auto request = nbt::build_session_request(name("SRV-T"), name("RCV-T"));
    ASSERT_EQ(::write(peer, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    uint8_t answer[4];
    ASSERT_EQ(::read(peer, answer, 4), 4);
    ASSERT_EQ(n.server->wait_listen(id, 5000), NbtStatus::ok);
    NbtName caller;
    ASSERT_EQ(n.server->poll_listen(id, s, caller), NbtStatus::ok);
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    n.server->set_wake({pipe_fds[0], nullptr});
    std::vector<uint8_t> buf(200, 0xEE);
    size_t got = 0;
    char key;

    ASSERT_EQ(::write(pipe_fds[1], "k", 1), 1);
    EXPECT_EQ(n.server->receive(s, buf.data(), buf.size(), got), NbtStatus::cancelled);
    EXPECT_EQ(got, 0u);
    ASSERT_EQ(::read(pipe_fds[0], &key, 1), 1);

    ASSERT_EQ(n.server->set_timeouts(s, 300, 0), NbtStatus::ok);
    auto t = std::chrono::steady_clock::now();
    EXPECT_EQ(n.server->receive(s, buf.data(), buf.size(), got), NbtStatus::timed_out);
    EXPECT_GE(ms_since(t), 250);

    std::string msg(100, 'm');
    for (size_t i = 0; i < msg.size(); ++i) msg[i] = static_cast<char>('A' + i % 26);
    uint8_t head[4];
    nbt::build_session_header(nbt::kSessionMessage, 100, head);
    std::string first = std::string(reinterpret_cast<char*>(head), 4) + msg.substr(0, 50);
    ASSERT_EQ(::write(peer, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    std::this_thread::sleep_for(50ms);
    ASSERT_EQ(::write(pipe_fds[1], "k", 1), 1);
    EXPECT_EQ(n.server->receive(s, buf.data(), buf.size(), got), NbtStatus::cancelled);  // half read, then woken
    ASSERT_EQ(::read(pipe_fds[0], &key, 1), 1);
    EXPECT_EQ(n.server->receive(s, buf.data(), buf.size(), got), NbtStatus::timed_out);  // half read, then the time-out
    ASSERT_EQ(::write(peer, msg.data() + 50, 50), 50);
    EXPECT_EQ(n.server->receive(s, buf.data(), buf.size(), got), NbtStatus::ok);
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + static_cast<long>(got)), msg);
    EXPECT_EQ(buf[100], 0xEE);
    ::close(peer);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
}

// The peer takes nothing: a send with a time-out gives timed_out and ends the session.
TEST(NbtSocket, SendTimeOutEndsTheSession) {
    Nodes n;
    int s = 0, c = 0;
    ASSERT_NO_FATAL_FAILURE(n.open(s, c));
    ASSERT_EQ(n.client->set_timeouts(c, 0, 300), NbtStatus::ok);
    // A receive time-out set afterwards (as a RECEIVE's own) leaves the send time-out as it was.
    ASSERT_EQ(n.client->set_timeouts(c, 500, NbtTransport::kKeepTimeOut), NbtStatus::ok);
    std::vector<uint8_t> msg(60000, 0x5A);
    NbtStatus st = NbtStatus::ok;
    for (int i = 0; i < 2000 && st == NbtStatus::ok; ++i) st = n.client->send(c, msg.data(), msg.size());
    EXPECT_EQ(st, NbtStatus::timed_out);
    EXPECT_EQ(n.client->send(c, msg.data(), 10), NbtStatus::session_broken);
}

// The console looks at its signal flags with the signals blocked and lets them in only inside
// its wait, so that one arriving in between still ends that wait. The transport's own thread
// must not take such a signal meanwhile: it would set the flag where no wait sees it.
TEST(NbtSocket, TheServiceThreadLeavesTheConsoleSignalsToTheMainThread) {
    Nodes n;  // the transports' threads run
    ConsoleSignals signals;
    signals.install(-1);
    sigset_t block, old, pending;
    sigemptyset(&block);
    sigaddset(&block, SIGWINCH);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &old), 0);
    g_resized = 0;
    ::kill(::getpid(), SIGWINCH);
    std::this_thread::sleep_for(50ms);
    sigpending(&pending);
    EXPECT_TRUE(sigismember(&pending, SIGWINCH)) << "taken by another thread";
    EXPECT_EQ(g_resized, 0);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);  // now it comes here
    EXPECT_EQ(g_resized, 1);
    g_resized = 0;
    signals.restore();
}

}  // namespace
