// The NCB commands and their return codes, each case run on the in-memory test transport and on
// the socket transport over loopback (two adapters on 127.0.0.2 and 127.0.0.3).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "netbios/ncb.h"
#include "platform/nbt/nbt_wire.h"
#include "platform/terminal/headless_console.h"
#include "platform/nbt/nbt_test_transport.h"
#include "support/nbt_loopback.h"

using namespace kelpo;
using namespace kelpo::netbios;
using platform::NbtTransport;

namespace {

// The parameter of the suite: each NcbCommands test runs once for either kind.
enum class Kind { memory, sockets };

// Two adapters that can reach each other.
struct Pair {
    // Both memory adapters join the one network of this pair. The socket adapters share one set of
    // ports and differ in the last number of their loopback address, so each finds the other at a
    // known place.
    explicit Pair(Kind kind) {
        if (kind == Kind::memory) {
            a = std::make_unique<platform::TestNbtTransport>(network);
            b = std::make_unique<platform::TestNbtTransport>(network);
        } else {
            auto ports = kelpo::testing::free_loopback_ports();
            a = platform::make_socket_transport(kelpo::testing::loopback_settings(ports, 2));
            b = platform::make_socket_transport(kelpo::testing::loopback_settings(ports, 3));
        }
    }
    // Declared before the adapters, so that it is destroyed after them: the memory transports are
    // built on it.
    platform::TestNbtNetwork network;
    std::unique_ptr<NbtTransport> a, b;
};

// b listens for "RCV-T" on "SRV-T", a calls it; the two session numbers.
void open_session(Pair& p, uint8_t& sa, uint8_t& sb) {
    // The order matters: each side owns its name first, and the listen is waiting before the call,
    // which would otherwise be rejected. The results go out through references because ASSERT_
    // macros need a function that returns void. They leave only this function, so callers wrap it
    // in ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_EQ(add_name(*p.b, "SRV-T"), kNrcOk);
    ASSERT_EQ(add_name(*p.a, "RCV-T"), kNrcOk);
    NCB listen, call;
    listen_session(*p.b, listen, "RCV-T", "SRV-T");
    ASSERT_EQ(listen.cmd_cplt, kNrcPending);
    ASSERT_EQ(call_session(*p.a, call, "SRV-T", "RCV-T", sa), kNrcOk);
    // The call can be done on one adapter before the other has taken note of it, so the listen is
    // polled, up to 500 times with 2 ms between, about a second.
    for (int i = 0; i < 500 && !poll_ncb(*p.b, listen); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(listen.cmd_cplt, kNrcOk);
    ASSERT_EQ(listen.retcode, kNrcOk);
    sb = listen.lsn;
}

class NcbCommands : public ::testing::TestWithParam<Kind> {};

TEST_P(NcbCommands, NameRegistrationCodes) {
    Pair p(GetParam());
    EXPECT_EQ(add_name(*p.a, "SRV-T"), kNrcOk);
    EXPECT_EQ(add_name(*p.a, "SRV-T"), kNrcDuplicateName);  // already in this adapter's table
    EXPECT_EQ(add_name(*p.b, "SRV-T"), kNrcNameInUse);      // owned by the other adapter
    // Deleting the name gives it up on the network as well as in the table of this adapter, or the
    // other could not take it.
    delete_name(*p.a, "SRV-T");
    EXPECT_EQ(add_name(*p.b, "SRV-T"), kNrcOk);  // released, so free again
}

TEST_P(NcbCommands, ResetLimitsTheNameTable) {
    Pair p(GetParam());
    // With a limit of 2 only one name of the program's own fits: "ONE" is taken and "TWO" already
    // finds the table full.
    EXPECT_EQ(reset_adapter(*p.a, 2, 2), kNrcOk);
    EXPECT_EQ(add_name(*p.a, "ONE"), kNrcOk);
    EXPECT_EQ(add_name(*p.a, "TWO"), kNrcNameTableFull);
    EXPECT_EQ(reset_adapter(*p.a, 2, 2), kNrcOk);  // the reset drops the name
    EXPECT_EQ(add_name(*p.b, "ONE"), kNrcOk);
}

TEST_P(NcbCommands, CallCodes) {
    Pair p(GetParam());
    ASSERT_EQ(add_name(*p.a, "RCV-T"), kNrcOk);
    NCB ncb;
    uint8_t s = 0;
    EXPECT_EQ(call_session(*p.a, ncb, "NOBODY", "RCV-T", s), kNrcNoAnswer);
    // Nobody owns "SRV-T" yet either, so this code shows that the local name is checked before the
    // remote one is looked up.
    EXPECT_EQ(call_session(*p.a, ncb, "SRV-T", "NOT-MINE", s), kNrcLocalNameNotFound);
    ASSERT_EQ(add_name(*p.b, "SRV-T"), kNrcOk);
    EXPECT_EQ(call_session(*p.a, ncb, "SRV-T", "RCV-T", s), kNrcOpenRejected);  // nobody listens
    // No session was opened in this test, so 77 is a number the adapter does not know.
    EXPECT_EQ(send_message(*p.a, ncb, 77, "x", 1), kNrcBadSession);
}

TEST_P(NcbCommands, ListenAcceptsOnlyTheOneCallingName) {
    Pair p(GetParam());
    ASSERT_EQ(add_name(*p.b, "SRV-T"), kNrcOk);
    ASSERT_EQ(add_name(*p.a, "INTRUDER"), kNrcOk);
    NCB listen, call;
    listen_session(*p.b, listen, "RCV-T", "SRV-T");
    uint8_t s = 0;
    // The rejected call must not use up the listen: it is still pending afterwards and takes the
    // right caller below.
    EXPECT_EQ(call_session(*p.a, call, "SRV-T", "INTRUDER", s), kNrcOpenRejected);
    EXPECT_FALSE(poll_ncb(*p.b, listen));
    EXPECT_EQ(listen.cmd_cplt, kNrcPending);
    ASSERT_EQ(add_name(*p.a, "RCV-T"), kNrcOk);
    EXPECT_EQ(call_session(*p.a, call, "SRV-T", "RCV-T", s), kNrcOk);
    for (int i = 0; i < 500 && !poll_ncb(*p.b, listen); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(listen.retcode, kNrcOk);
    // Zero is never the number of an open session. The block also gives the caller's name in its
    // full 16-byte form.
    EXPECT_NE(listen.lsn, 0);
    EXPECT_EQ(std::memcmp(listen.callname, net_name("RCV-T").data(), 16), 0);
}

TEST_P(NcbCommands, CancelledListenTakesNoCall) {
    Pair p(GetParam());
    ASSERT_EQ(add_name(*p.b, "SRV-T"), kNrcOk);
    ASSERT_EQ(add_name(*p.a, "RCV-T"), kNrcOk);
    NCB listen, call;
    listen_session(*p.b, listen, "RCV-T", "SRV-T");
    // The cancelled block is completed with its own code, and the listen is gone from the adapter:
    // the call below finds nobody listening. Cancelling it once more changes nothing and reports
    // that it was already complete.
    EXPECT_EQ(cancel_ncb(*p.b, listen), kNrcOk);
    EXPECT_EQ(listen.cmd_cplt, kNrcCancelled);
    uint8_t s = 0;
    EXPECT_EQ(call_session(*p.a, call, "SRV-T", "RCV-T", s), kNrcOpenRejected);
    EXPECT_EQ(cancel_ncb(*p.b, listen), kNrcAlreadyComplete);
}

TEST_P(NcbCommands, ShortReceiveGivesTheRestNext) {
    Pair p(GetParam());
    uint8_t sa = 0, sb = 0;
    ASSERT_NO_FATAL_FAILURE(open_session(p, sa, sb));
    std::vector<uint8_t> msg(100);
    for (size_t i = 0; i < msg.size(); ++i) msg[i] = static_cast<uint8_t>(i);
    NCB ncb;
    // Two messages are queued before the first receive. The 100 bytes come out as 40 and then 60,
    // and "next" stays a message of its own even though the second buffer had room for it.
    ASSERT_EQ(send_message(*p.a, ncb, sa, msg.data(), 100), kNrcOk);
    ASSERT_EQ(send_message(*p.a, ncb, sa, "next", 4), kNrcOk);
    // The fill makes visible any write past the end of a message.
    std::vector<uint8_t> buf(200, 0xEE);
    EXPECT_EQ(receive_message(*p.b, ncb, sb, buf.data(), 40), kNrcIncomplete);
    EXPECT_EQ(ncb.length, 40);
    EXPECT_TRUE(std::equal(msg.begin(), msg.begin() + 40, buf.begin()));
    EXPECT_EQ(receive_message(*p.b, ncb, sb, buf.data(), 200), kNrcOk);
    EXPECT_EQ(ncb.length, 60);
    EXPECT_TRUE(std::equal(msg.begin() + 40, msg.end(), buf.begin()));
    EXPECT_EQ(buf[60], 0xEE);  // past the message, the buffer is as it was
    EXPECT_EQ(receive_message(*p.b, ncb, sb, buf.data(), 200), kNrcOk);
    EXPECT_EQ(ncb.length, 4);
    EXPECT_EQ(std::memcmp(buf.data(), "next", 4), 0);
}

TEST_P(NcbCommands, PeerHangUpClosesTheSession) {
    Pair p(GetParam());
    uint8_t sa = 0, sb = 0;
    ASSERT_NO_FATAL_FAILURE(open_session(p, sa, sb));
    NCB ncb;
    ASSERT_EQ(send_message(*p.b, ncb, sb, "last", 4), kNrcOk);
    // A message sent before the hang-up is still delivered, and only the receive after it reports
    // the closed session. On the other side the session number stays in use until that side hangs
    // up too: the first hang-up succeeds, the second finds no such session.
    hang_up_session(*p.b, ncb, sb);
    uint8_t buf[16];
    EXPECT_EQ(receive_message(*p.a, ncb, sa, buf, sizeof buf), kNrcOk);  // sent before the hang-up
    EXPECT_EQ(receive_message(*p.a, ncb, sa, buf, sizeof buf), kNrcSessionClosed);
    EXPECT_EQ(send_message(*p.a, ncb, sa, "x", 1), kNrcSessionClosed);
    EXPECT_EQ(hang_up_session(*p.a, ncb, sa), kNrcOk);
    EXPECT_EQ(hang_up_session(*p.a, ncb, sa), kNrcBadSession);
}

TEST_P(NcbCommands, ListenForAnyoneTakesTheFirstCaller) {
    Pair p(GetParam());
    ASSERT_EQ(add_name(*p.b, "SRV-T"), kNrcOk);
    ASSERT_EQ(add_name(*p.a, "SOMEONE"), kNrcOk);
    NCB listen, call;
    // "*" accepts a call from any name. When it completes, callname holds the name of the actual
    // caller in place of the star.
    listen_session(*p.b, listen, "*", "SRV-T");
    uint8_t s = 0;
    EXPECT_EQ(call_session(*p.a, call, "SRV-T", "SOMEONE", s), kNrcOk);
    for (int i = 0; i < 500 && !poll_ncb(*p.b, listen); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(listen.retcode, kNrcOk);
    EXPECT_EQ(std::memcmp(listen.callname, net_name("SOMEONE").data(), 16), 0);
}

TEST_P(NcbCommands, ResetLimitsTheSessionTable) {
    Pair p(GetParam());
    // One session and two names: the name limit of 2 leaves room for "SRV-T", and the first listen
    // takes the only session while it is still waiting. The second completes at once with the
    // error in both of its code fields.
    ASSERT_EQ(reset_adapter(*p.b, 1, 2), kNrcOk);
    ASSERT_EQ(add_name(*p.b, "SRV-T"), kNrcOk);
    NCB first, second;
    listen_session(*p.b, first, "*", "SRV-T");
    EXPECT_EQ(first.cmd_cplt, kNrcPending);
    listen_session(*p.b, second, "*", "SRV-T");
    EXPECT_EQ(second.cmd_cplt, kNrcSessionTableFull);
    EXPECT_EQ(second.retcode, kNrcSessionTableFull);
}

TEST_P(NcbCommands, ReceiveTimeOutKeepsTheSession) {
    Pair p(GetParam());
    ASSERT_EQ(add_name(*p.b, "SRV-T"), kNrcOk);
    ASSERT_EQ(add_name(*p.a, "RCV-T"), kNrcOk);
    NCB listen, call, ncb;
    // The receive time-out is given with the listen and then holds for receives on the session it
    // opens.
    listen_session(*p.b, listen, "RCV-T", "SRV-T", 1, 0);  // one step: 500 ms
    EXPECT_EQ(listen.rto, 1);
    uint8_t sa = 0;
    ASSERT_EQ(call_session(*p.a, call, "SRV-T", "RCV-T", sa), kNrcOk);
    ASSERT_TRUE(wait_ncb(*p.b, listen, 5000));
    ASSERT_EQ(listen.retcode, kNrcOk);
    uint8_t buf[16];
    // Nothing has been sent, so this waits out the 500 ms. The session survives, and the message
    // sent afterwards arrives on it.
    EXPECT_EQ(receive_message(*p.b, ncb, listen.lsn, buf, sizeof buf), kNrcTimeOut);
    ASSERT_EQ(send_message(*p.a, ncb, sa, "late", 4), kNrcOk);
    EXPECT_EQ(receive_message(*p.b, ncb, listen.lsn, buf, sizeof buf), kNrcOk);
    EXPECT_EQ(ncb.length, 4);
}

// With a key waiting (the wake's pending), the waits give Command Cancelled and change nothing.
TEST_P(NcbCommands, WokenWaitsGiveCommandCancelled) {
    Pair p(GetParam());
    bool key = false;
    // The wake holds a reference to key, so the test turns it on and off by setting the variable.
    // It stays false while the session is opened, as a wake there would end the waits too early.
    p.b->set_wake({-1, [&] { return key; }});
    uint8_t sa = 0, sb = 0;
    ASSERT_NO_FATAL_FAILURE(open_session(p, sa, sb));
    key = true;
    NCB ncb, listen, wait_listen;
    uint8_t buf[16] = {};
    EXPECT_EQ(receive_message(*p.b, ncb, sb, buf, sizeof buf), kNrcCancelled);
    EXPECT_EQ(ncb.length, 0);
    listen_session(*p.b, listen, "*", "SRV-T");
    // The wake ends the wait, not the listen, so the listen has to be cancelled by hand. Left
    // pending, it would accept the call at the end of the test.
    EXPECT_FALSE(wait_ncb(*p.b, listen, 5000));
    EXPECT_EQ(listen.cmd_cplt, kNrcPending);  // it waits on
    EXPECT_EQ(cancel_ncb(*p.b, listen), kNrcOk);
    // This block is filled in by hand with the plain listen command, so that submit_ncb itself
    // waits for a caller. Here the wake ends the command too, and it completes as cancelled.
    std::memset(&wait_listen, 0, sizeof wait_listen);
    wait_listen.command = kNcbListen;
    std::memcpy(wait_listen.callname, net_name("*").data(), 16);
    std::memcpy(wait_listen.name, net_name("SRV-T").data(), 16);
    submit_ncb(*p.b, wait_listen);
    EXPECT_EQ(wait_listen.retcode, kNrcCancelled);
    // With the key gone the same session carries a message as before: the cancelled receive took
    // nothing from it.
    key = false;
    ASSERT_EQ(send_message(*p.a, ncb, sa, "after", 5), kNrcOk);
    EXPECT_EQ(receive_message(*p.b, ncb, sb, buf, sizeof buf), kNrcOk);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), ncb.length), "after");
    // The withdrawn listens take no call.
    ASSERT_EQ(add_name(*p.a, "OTHER"), kNrcOk);
    NCB call;
    uint8_t s = 0;
    // Both listens were for "*" and would have taken any caller, so a rejection proves that
    // neither is left.
    EXPECT_EQ(call_session(*p.a, call, "SRV-T", "OTHER", s), kNrcOpenRejected);
}

INSTANTIATE_TEST_SUITE_P(Transports, NcbCommands, ::testing::Values(Kind::memory, Kind::sockets),
                         [](const auto& info) { return info.param == Kind::memory ? "Memory" : "Sockets"; });

TEST(NcbBlock, EveryOperationClearsTheBlockFirst) {
    platform::TestNbtNetwork network;
    platform::TestNbtTransport net(network);
    NCB ncb;
    // Fills the block with junk, so that a field the call does not set would show it. "ME" was
    // never added, which ends the call early, and even then the unused fields must be zero.
    std::memset(&ncb, 0xA5, sizeof ncb);
    uint8_t s = 0;
    call_session(net, ncb, "NOBODY", "ME", s);
    EXPECT_EQ(ncb.command, kNcbCall);
    EXPECT_EQ(ncb.retcode, kNrcLocalNameNotFound);
    EXPECT_EQ(ncb.lana_num, 0);
    EXPECT_EQ(ncb.rto, 0);
    EXPECT_EQ(ncb.sto, 0);
    EXPECT_EQ(ncb.post, 0u);
    EXPECT_EQ(ncb.host_buffer, nullptr);
    for (uint8_t b : ncb.reserve) EXPECT_EQ(b, 0);
}

// Under the console of the tests a key at the front of the script ends a wait for a message;
// the key stays for the program to read.
TEST(NcbBlock, ConsoleKeyEndsAWaitingReceive) {
    Pair p(Kind::memory);
    uint8_t sa = 0, sb = 0;
    ASSERT_NO_FATAL_FAILURE(open_session(p, sa, sb));
    platform::HeadlessConsole console;
    // The script holds a wait and then the key, so the receive starts with no key there and is
    // ended by one that comes later.
    console.push_wait(20);
    console.push_key(27);
    p.b->set_wake(platform::console_wake(console));
    NCB ncb;
    uint8_t buf[8];
    EXPECT_EQ(receive_message(*p.b, ncb, sb, buf, sizeof buf), kNrcCancelled);
    // The wake only looks at the key. If it read it, the program would lose the keystroke that
    // ended the wait.
    EXPECT_TRUE(console.poll_key(0));
    EXPECT_EQ(console.read_key(), 27);
}

TEST(NcbBlock, NamesAreSixteenBytesEndingIn88) {
    struct Case {
        const char* text;
        // How many characters of the text survive: 15 at most, so the 17 letters lose two. The
        // rest up to byte 14 is zero, byte 15 is 0x88, and the case of letters is kept.
        size_t kept;
    } cases[] = {{"SRV-ABCDEFGHIJK", 15}, {"RCV-X", 5}, {"", 0}, {"ABCDEFGHIJKLMNOPQ", 15}, {"mixed Case", 10}};
    for (const auto& c : cases) {
        auto n = net_name(c.text);
        EXPECT_EQ(n[15], 0x88) << c.text;
        EXPECT_EQ(std::memcmp(n.data(), c.text, c.kept), 0) << c.text;
        for (size_t i = c.kept; i < 15; ++i) EXPECT_EQ(n[i], 0) << c.text << " byte " << i;
    }
}

TEST(NcbBlock, UnknownCommandAndAdapterNumber) {
    platform::TestNbtNetwork network;
    platform::TestNbtTransport net(network);
    NCB ncb{};
    ncb.command = 0x7F;
    // The adapter number in the block is set to 0 even when the command is unknown and gets
    // refused.
    ncb.lana_num = 3;
    submit_ncb(net, ncb);
    EXPECT_EQ(ncb.retcode, kNrcBadCommand);
    EXPECT_EQ(ncb.lana_num, 0);
}

TEST(NetErrorText, KnownAndUnknownCodes) {
    struct Case {
        // An int, so that values outside a byte can be tried. They must not be cut down to one: -1
        // would turn into 0xFF, which has a text of its own.
        int code;
        const char* text;
    } cases[] = {
        {0x01, "Netbios Illegal Buffer Length."}, {0x02, "Netbios Error Number not Found."},
        {0x0A, "Netbios Session Closed."},        {0x14, "Netbios Remote Name Not Found."},
        {0x19, "Netbios Name Confict."},          {0x36, "Netbios Max Applications Excedded."},
        {0xFF, "Netbios Command in Process."},    {0x100, "Netbios Error Number not Found."},
        {-1, "Netbios Error Number not Found."},
    };
    for (const auto& c : cases) EXPECT_STREQ(net_error_text(c.code), c.text) << c.code;
}

// A P-node whose name server never answers: the registration times out, the call finds nobody.
TEST(NcbSockets, SilentNameServer) {
    auto ports = kelpo::testing::free_loopback_ports();
    auto settings = kelpo::testing::loopback_settings(ports, 2);
    settings.wins = 0x7F000009;  // nothing listens there
    auto net = platform::make_socket_transport(settings);
    EXPECT_EQ(add_name(*net, "RCV-T"), kNrcTimeOut);
    // A name left in the local table would give the duplicate code here and not a second time-out.
    EXPECT_EQ(add_name(*net, "RCV-T"), kNrcTimeOut);  // not kept after the failure
}

TEST(NcbSockets, UnreadableSettingAndForeignAddress) {
    platform::NbtSettings bad;
    // A transport is still made from settings that could not be read. The error comes out at the
    // first command, with a code different from that of an address that cannot be bound.
    bad.error = "KELPO_NBT_BIND=nowhere";
    auto net = platform::make_socket_transport(bad);
    EXPECT_EQ(reset_adapter(*net, 2, 2), kNrcNoEnvironment);
    // An address of no interface cannot be bound.
    auto ports = kelpo::testing::free_loopback_ports();
    auto foreign = kelpo::testing::loopback_settings(ports, 2);
    foreign.bind = 0xC0000201;  // 192.0.2.1, a documentation address
    auto other = platform::make_socket_transport(foreign);
    EXPECT_EQ(reset_adapter(*other, 2, 2), kNrcOpenFailure);
    EXPECT_STREQ(net_error_text(kNrcOpenFailure), "Netbios Open Failure.");
}

// 10,000 messages of random sizes up to 8196 bytes, each stamped with its number, cross a real
// loopback session whole and in order while the receiver's buffers vary.
TEST(NcbSockets, MessageBoundariesHoldUnderLoad) {
    Pair p(Kind::sockets);
    uint8_t sa = 0, sb = 0;
    ASSERT_NO_FATAL_FAILURE(open_session(p, sa, sb));
    constexpr int kCount = 10000;
    // A fixed seed gives the same sizes in every run. The remainder of 8197 runs from 0 to 8196,
    // so empty messages are among them.
    std::mt19937 sizes(12345);
    std::vector<uint16_t> length(kCount);
    for (auto& l : length) l = static_cast<uint16_t>(sizes() % 8197);
    // Byte k of message i is i * 31 + k * 7, cut to eight bits: byte 3 of message 2 is 62 + 21 =
    // 83. Neighbouring messages differ in every byte, so a lost, swapped or shifted message shows.
    // Both threads work it out for themselves and share nothing but the sizes, which no longer
    // change.
    auto fill = [](std::vector<uint8_t>& m, int i) {
        for (size_t k = 0; k < m.size(); ++k) m[k] = static_cast<uint8_t>(i * 31 + k * 7);
    };
    // Sending runs in a thread of its own, so that messages are taken out while others go in. This
    // thread uses only adapter a, the receiving loop only b, and each has its own NCB.
    std::thread sender([&] {
        NCB ncb;
        std::vector<uint8_t> m;
        for (int i = 0; i < kCount; ++i) {
            m.resize(length[i]);
            fill(m, i);
            if (send_message(*p.a, ncb, sa, m.data(), length[i]) != kNrcOk) return;
        }
    });
    NCB ncb;
    // The buffer holds the largest message, so each receive should give one whole message.
    std::vector<uint8_t> buf(8196), expect;
    int bad = 0;
    // Stops after five failures: once the stream is out of step, every later message would fail as
    // well.
    for (int i = 0; i < kCount && bad < 5; ++i) {
        int rc = receive_message(*p.b, ncb, sb, buf.data(), static_cast<uint16_t>(buf.size()));
        expect.resize(length[i]);
        fill(expect, i);
        if (rc != kNrcOk || ncb.length != length[i] || !std::equal(expect.begin(), expect.end(), buf.begin())) {
            ADD_FAILURE() << "message " << i << ": code " << rc << ", " << ncb.length << " of " << length[i] << " bytes";
            ++bad;
        }
    }
    // The thread refers to locals of this test, and destroying it unjoined would end the program.
    sender.join();
}

}  // namespace

namespace {

// A peer that speaks raw TCP: it opens a session to SRV-T as RCV-T, then sends what it likes.
int raw_session(const kelpo::testing::LoopbackPorts& ports) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7F000003);
    a.sin_port = htons(ports.session_port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    auto rq = platform::nbt::build_session_request(net_name("SRV-T"), net_name("RCV-T"));
    if (::write(fd, rq.data(), rq.size()) != static_cast<ssize_t>(rq.size())) return -1;
    // The answer to a session request starts with a four-byte header, and type 0x82 means
    // accepted. From then on the caller owns the socket and closes it.
    uint8_t answer[4];
    if (::read(fd, answer, 4) != 4 || answer[0] != 0x82) return -1;
    return fd;
}

TEST(NcbSockets, PeerBreakingTheProtocolEndsOnlyItsSession) {
    struct Case {
        const char* what;
        // Built with an explicit length, because most of these start with or contain zero bytes.
        // The message cut short announces 0x64, that is 100 bytes, and brings five.
        std::string bytes;
        int code;
    } cases[] = {
        {"a session request inside the session", std::string("\x81\x00\x00\x00", 4), kNrcSessionAborted},
        {"a reserved flag", std::string("\x00\x02\x00\x01x", 5), kNrcSessionAborted},
        {"a message cut short", std::string("\x00\x00\x00\x64short", 9), kNrcSessionAborted},
        {"a header cut short", std::string("\x00\x00", 2), kNrcSessionAborted},
        {"keep-alives, then the end", std::string("\x85\x00\x00\x00\x85\x00\x00\x00", 8), kNrcSessionClosed},
    };
    auto ports = kelpo::testing::free_loopback_ports();
    auto b = platform::make_socket_transport(kelpo::testing::loopback_settings(ports, 3));
    // One adapter and one name serve all the cases. Each listen that succeeds after a broken
    // session shows that the damage stayed within that session.
    ASSERT_EQ(add_name(*b, "SRV-T"), kNrcOk);
    for (const auto& c : cases) {
        NCB listen, ncb;
        listen_session(*b, listen, "RCV-T", "SRV-T");
        int fd = raw_session(ports);
        ASSERT_GE(fd, 0) << c.what;
        // The listen has to be complete before the bytes go out, since its lsn is what the
        // receives below use.
        for (int i = 0; i < 500 && !poll_ncb(*b, listen); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(listen.retcode, kNrcOk) << c.what;
        ASSERT_EQ(::write(fd, c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
        ::shutdown(fd, SHUT_WR);
        uint8_t buf[256];
        EXPECT_EQ(receive_message(*b, ncb, listen.lsn, buf, sizeof buf), c.code) << c.what;
        // The end of a session is remembered: a second receive gives the same code as the first
        // and does not wait. The hang-up then gives the session number back before the next case.
        EXPECT_EQ(receive_message(*b, ncb, listen.lsn, buf, sizeof buf), c.code) << c.what << ", asked again";
        hang_up_session(*b, ncb, listen.lsn);
        ::close(fd);
    }
}

}  // namespace
