// Throughput of a NetBIOS session against a plain TCP stream of the same bytes: two processes
// on loopback, the parent sending 8196-byte messages (SEND through the NCB layer and the socket
// transport) and the child receiving them (RECEIVE into an 8196-byte buffer), beside the same
// bytes written 8196 at a time to a plain TCP socket and read 64 KiB at a time. The clock runs
// from the first timed byte sent until the receiver's one-byte answer that it has everything;
// names, connections and 16 MiB of untimed messages come before it starts. Rounds alternate
// their order after one warm-up of each; printed are the median, min and max of each and the
// ratio NetBIOS / TCP. The receiver's waits watch a pipe and a flag check as a server's watch the
// terminal and the console (NbtWake), so that the figure is that of a server. Loopback
// throughput swings with where the scheduler puts the two ends; --cpus A,B holds the sender on A
// and the receiver on B in both kinds of round.
//   nbt_throughput [--rounds N] [--mib M] [--cpus A,B] [--verbose] [--only netbios|tcp]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "netbios/ncb.h"
#include "support/nbt_loopback.h"

using namespace kelpo;
using namespace kelpo::netbios;

namespace {

constexpr size_t kMessage = 8196;
// Each round first moves this many messages untimed, so that both ends run at full speed when
// the clock starts (a NetBIOS round waits idle while its names are registered).
constexpr size_t kWarm = 2048;
int sender_cpu = -1, receiver_cpu = -1;

void pin(int cpu) {
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    ::sched_setaffinity(0, sizeof set, &set);
}

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Seconds for count messages over a NetBIOS session.
double netbios_round(size_t count) {
    testing::LoopbackPorts ports = testing::free_loopback_ports();
    int ready[2];
    if (::pipe(ready) != 0) std::exit(1);
    pid_t child = ::fork();
    if (child == 0) {
        pin(receiver_cpu);
        auto net = platform::make_socket_transport(testing::loopback_settings(ports, 2));
        int terminal[2];
        if (::pipe(terminal) != 0) std::_Exit(2);
        net->set_wake({terminal[0], [] { return false; }});
        if (add_name(*net, "BENCH-SRV") != 0) std::_Exit(2);
        NCB listen, ncb;
        listen_session(*net, listen, "BENCH-RCV", "BENCH-SRV");
        char go = 1;
        if (::write(ready[1], &go, 1) != 1) std::_Exit(2);
        wait_ncb(*net, listen, -1);
        if (listen.retcode != 0) std::_Exit(3);
        std::vector<uint8_t> buf(kMessage);
        for (size_t i = 0; i < kWarm + count; ++i)
            if (receive_message(*net, ncb, listen.lsn, buf.data(), kMessage) != 0 || ncb.length != kMessage)
                std::_Exit(4);
        send_message(*net, ncb, listen.lsn, "k", 1);
        receive_message(*net, ncb, listen.lsn, buf.data(), kMessage);  // until the sender hangs up
        std::_Exit(0);
    }
    char go;
    if (::read(ready[0], &go, 1) != 1) std::exit(1);
    auto net = platform::make_socket_transport(testing::loopback_settings(ports, 3));
    if (add_name(*net, "BENCH-RCV") != 0) std::exit(1);
    NCB ncb;
    uint8_t lsn = 0;
    if (call_session(*net, ncb, "BENCH-SRV", "BENCH-RCV", lsn) != 0) std::exit(1);
    std::vector<uint8_t> msg(kMessage, 0x5A);
    for (size_t i = 0; i < kWarm; ++i)
        if (send_message(*net, ncb, lsn, msg.data(), kMessage) != 0) std::exit(1);
    auto t = std::chrono::steady_clock::now();
    for (size_t i = 0; i < count; ++i)
        if (send_message(*net, ncb, lsn, msg.data(), kMessage) != 0) std::exit(1);
    uint8_t answer[16];
    if (receive_message(*net, ncb, lsn, answer, sizeof answer) != 0) std::exit(1);
    double s = seconds_since(t);
    hang_up_session(*net, ncb, lsn);
    int status;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(1);
    return s;
}

// Seconds for the same bytes over a plain TCP stream.
double tcp_round(size_t count) {
    int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7F000002);
    ::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(lfd, 1);
    socklen_t len = sizeof a;
    ::getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
    pid_t child = ::fork();
    if (child == 0) {
        pin(receiver_cpu);
        int fd = ::accept(lfd, nullptr, nullptr);
        std::vector<uint8_t> buf(64 * 1024);
        size_t total = (kWarm + count) * kMessage, got = 0;
        while (got < total) {
            ssize_t n = ::read(fd, buf.data(), std::min(buf.size(), total - got));
            if (n <= 0) std::_Exit(4);
            got += static_cast<size_t>(n);
        }
        if (::write(fd, "k", 1) != 1) std::_Exit(4);
        [[maybe_unused]] ssize_t n = ::read(fd, buf.data(), 1);
        std::_Exit(0);
    }
    ::close(lfd);
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::exit(1);
    std::vector<uint8_t> msg(kMessage, 0x5A);
    auto t = std::chrono::steady_clock::now();
    for (size_t i = 0; i < kWarm + count; ++i) {
        if (i == kWarm) t = std::chrono::steady_clock::now();
        size_t off = 0;
        while (off < kMessage) {
            ssize_t n = ::write(fd, msg.data() + off, kMessage - off);
            if (n <= 0) std::exit(1);
            off += static_cast<size_t>(n);
        }
    }
    char k;
    if (::read(fd, &k, 1) != 1) std::exit(1);
    double s = seconds_since(t);
    ::close(fd);
    int status;
    ::waitpid(child, &status, 0);
    return s;
}

struct Figures {
    double median, min, max;
};
Figures figures(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 9;
    bool verbose = false;
    std::string only;  // "netbios" or "tcp": one kind alone, for a profiler
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--only")) only = argv[i + 1];
    for (int i = 1; i < argc; ++i) verbose = verbose || !std::strcmp(argv[i], "--verbose");
    size_t mib = 256;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--mib")) mib = static_cast<size_t>(std::max(1, std::atoi(argv[i + 1])));
    }
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--cpus")) std::sscanf(argv[i + 1], "%d,%d", &sender_cpu, &receiver_cpu);
    pin(sender_cpu);
    size_t count = mib * 1024 * 1024 / kMessage;
    double bytes = static_cast<double>(count * kMessage);
    netbios_round(count / 8);
    tcp_round(count / 8);
    std::vector<double> nbt, tcp, ratio;
    for (int r = 0; r < rounds; ++r) {
        double a = 1, b = 1;
        if (only == "netbios") {
            a = netbios_round(count);
        } else if (only == "tcp") {
            b = tcp_round(count);
        } else if (r % 2 == 0) {
            a = netbios_round(count);
            b = tcp_round(count);
        } else {
            b = tcp_round(count);
            a = netbios_round(count);
        }
        nbt.push_back(bytes / a / 1e6);
        tcp.push_back(bytes / b / 1e6);
        ratio.push_back(b / a);
        if (verbose) std::printf("round %2d  NetBIOS %6.0f MB/s  TCP %6.0f MB/s\n", r + 1, nbt.back(), tcp.back());
    }
    auto n = figures(nbt), t = figures(tcp), q = figures(ratio);
    std::printf("%zu messages of %zu bytes (%.0f MB) a round, %d rounds\n", count, kMessage, bytes / 1e6, rounds);
    std::printf("NetBIOS SEND/RECEIVE  %8.0f MB/s  (min %.0f, max %.0f)\n", n.median, n.min, n.max);
    std::printf("plain TCP stream      %8.0f MB/s  (min %.0f, max %.0f)\n", t.median, t.min, t.max);
    std::printf("ratio NetBIOS / TCP   %8.3f      (min %.3f, max %.3f)\n", q.median, q.min, q.max);
    return 0;
}
