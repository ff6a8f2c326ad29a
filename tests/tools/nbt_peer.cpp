// A small copy of the program's NetBIOS side for the network tests: runs NCB commands on the
// socket transport (KELPO_NBT_* settings) as its arguments list them, one line of output each.
//   add NAME            ADD NAME
//   del NAME            DELETE NAME
//   serve LOCAL REMOTE  LISTEN for REMOTE on LOCAL, then send back every message until hang-up
//   call REMOTE LOCAL TEXT  CALL, SEND TEXT, RECEIVE the answer, HANG UP
//   hold FILE           wait until FILE exists (the test's signal to go on)
//   sleep MS
// Each line is "<command> <return code in hex>" and what it found; the exit status is 0 when
// every command gave 00.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

#include "netbios/ncb.h"

using namespace kelpo;
using namespace kelpo::netbios;

namespace {

std::string printable(const uint8_t* name) {
    std::string s;
    for (int i = 0; i < 15 && name[i]; ++i) s += static_cast<char>(name[i]);
    return s;
}

void line(const char* what, int rc, const std::string& more = "") {
    std::printf("%s %02X%s%s\n", what, rc, more.empty() ? "" : " ", more.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    auto settings = platform::nbt_settings_from_environment();
    auto net = platform::make_socket_transport(settings);
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::string op = argv[i];
        auto arg = [&](int k) -> const char* { return i + k < argc ? argv[i + k] : ""; };
        int rc = 0;
        if (op == "add") {
            rc = add_name(*net, arg(1));
            line("add", rc, arg(1));
            i += 1;
        } else if (op == "del") {
            delete_name(*net, arg(1));
            line("del", 0, arg(1));
            i += 1;
        } else if (op == "serve") {
            NCB listen;
            listen_session(*net, listen, arg(2), arg(1));
            line("listen", listen.cmd_cplt, "waiting");
            wait_ncb(*net, listen, -1);
            rc = listen.retcode;
            line("listen", rc, rc == 0 ? "caller=" + printable(listen.callname) : "");
            if (rc == 0) {
                NCB ncb;
                uint8_t buf[8196];
                int r;
                while ((r = receive_message(*net, ncb, listen.lsn, buf, sizeof buf)) == 0) {
                    std::string text(reinterpret_cast<char*>(buf), ncb.length);
                    line("received", r, text);
                    send_message(*net, ncb, listen.lsn, buf, ncb.length);
                }
                line("session", r);
                hang_up_session(*net, ncb, listen.lsn);
            }
            i += 2;
        } else if (op == "call") {
            NCB ncb;
            uint8_t lsn = 0;
            rc = call_session(*net, ncb, arg(1), arg(2), lsn);
            line("call", rc, arg(1));
            if (rc == 0) {
                std::string text = arg(3);
                rc = send_message(*net, ncb, lsn, text.data(), static_cast<uint16_t>(text.size()));
                uint8_t buf[8196];
                if (rc == 0) rc = receive_message(*net, ncb, lsn, buf, sizeof buf);
                line("echo", rc, rc == 0 ? std::string(reinterpret_cast<char*>(buf), ncb.length) : "");
                hang_up_session(*net, ncb, lsn);
            }
            i += 3;
        } else if (op == "hold") {
            while (::access(arg(1), F_OK) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            i += 1;
        } else if (op == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(arg(1))));
            i += 1;
        } else {
            std::fprintf(stderr, "nbt_peer: unknown command %s\n", op.c_str());
            return 2;
        }
        if (rc != 0) status = 1;
    }
    return status;
}
