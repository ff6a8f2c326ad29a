// A client of the session protocol for the network tests, over the socket transport (KELPO_NBT_*
// settings): runs the requests its arguments list, one line of output each.
//   call SERVER CLIENT      ADD NAME of CLIENT, then CALL SERVER
//   logon PASSWORD          request 0: "logon <answer>"
//   path | drivepath N      requests 1 and 7: "path <text>"
//   volume                  request 3: "volume <drive> <bytes per cluster> <total bytes> <clusters>"
//   list DIR                request 2: "list <records>", then "entry <name> <size> <attr>" each
//   get REMOTE LOCAL        request 4 into LOCAL, dated as the listing of REMOTE's directory
//                           shows it: "get 00 <size>" or "get FAIL <count>"
//   put LOCAL REMOTE        request 5 with LOCAL's date and time: "put <return code>"
//   refused N SERVER CLIENT N calls that log on with a wrong password: "refused <N> <all answered 1>"
//   raw N | request CODE | block COUNT   N zero bytes, a request word, a block of that count
//   catch REMOTE            request 5 and its header, no blocks
//   closed                  "closed <return code of the next receive>"
//   hangup | sleep MS
// The exit status is 0 when every line found what it should.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utime.h>

#include "platform/dosfs/dosfs.h"
#include "support/session_client.h"

using namespace kelpo;
using namespace kelpo::netbios;
using kelpo::testing::SessionClient;

namespace {

void line(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

std::string hex2(int rc) {
    char b[8];
    std::snprintf(b, sizeof b, "%02X", rc);
    return b;
}

std::string read_local(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    auto net = platform::make_socket_transport(platform::nbt_settings_from_environment());
    auto client = std::make_unique<SessionClient>(*net);
    std::string server_name, client_name;
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::string op = argv[i];
        auto arg = [&](int k) -> std::string { return i + k < argc ? argv[i + k] : ""; };
        if (op == "call") {
            server_name = arg(1);
            client_name = arg(2);
            int rc = add_name(*net, client_name);
            if (rc == kNrcOk) rc = client->connect(server_name, client_name, 500);
            line("call " + hex2(rc));
            if (rc != kNrcOk) status = 1;
            i += 2;
        } else if (op == "logon") {
            int a = client->logon(arg(1));
            line("logon " + std::to_string(a));
            if (a != 0) status = 1;
            i += 1;
        } else if (op == "path" || op == "drivepath") {
            auto p = op == "path" ? client->current_path() : client->drive_path(std::atoi(arg(1).c_str()));
            line("path " + p.value_or("(none)"));
            if (!p) status = 1;
            i += op == "path" ? 0 : 1;
        } else if (op == "volume") {
            auto v = client->volume();
            if (!v) status = 1;
            VolumeRecord r = v.value_or(VolumeRecord{});
            line("volume " + std::to_string(r.drive) + " " + std::to_string(r.bytes_per_cluster) + " " +
                 std::to_string(r.total_bytes) + " " + std::to_string(r.total_clusters));
        } else if (op == "list") {
            auto l = client->list(arg(1));
            line("list " + (l ? std::to_string(l->size()) : std::string("FAIL")));
            if (!l) status = 1;
            for (auto& r : l.value_or(std::vector<FindRecord>{}))
                if (r.status == kFindEntry)
                    line("entry " + r.entry.name + " " + std::to_string(r.entry.size) + " " + hex2(r.entry.attr));
            i += 1;
        } else if (op == "get") {
            std::string remote = arg(1), local = arg(2);
            size_t cut = remote.rfind('\\');
            std::string dir = cut == 2 ? remote.substr(0, 3) : remote.substr(0, cut);
            std::string name = remote.substr(cut + 1);
            uint16_t date = 0, time = 0;
            if (auto l = client->list(dir))
                for (auto& r : *l)
                    if (r.status == kFindEntry && r.entry.name == name) date = r.entry.date, time = r.entry.time;
            int32_t last = 0;
            auto bytes = client->get_file(remote, &last);
            if (bytes) {
                std::ofstream(local, std::ios::binary) << *bytes;
                struct utimbuf t;
                t.actime = t.modtime = static_cast<time_t>(platform::unpack_dos_time(date, time));
                ::utime(local.c_str(), &t);
                line("get 00 " + std::to_string(bytes->size()));
            } else {
                line("get FAIL " + std::to_string(last));
                status = 1;
            }
            i += 2;
        } else if (op == "put") {
            bool ok = false;
            std::string bytes = read_local(arg(1), ok);
            struct stat st {};
            ::stat(arg(1).c_str(), &st);
            CatchHeader h;
            h.attr = platform::kAttrArchive;
            platform::pack_dos_time(st.st_mtime, h.date, h.time);
            h.path = arg(2);
            int rc = ok ? client->put_file(h, bytes) : -1;
            line("put " + hex2(rc));
            if (rc != kNrcOk) status = 1;
            i += 2;
        } else if (op == "refused") {
            int n = std::atoi(arg(1).c_str());
            server_name = arg(2);
            client_name = arg(3);
            add_name(*net, client_name);
            bool all = true;
            for (int k = 0; k < n; ++k) {
                SessionClient c(*net);
                all = c.connect(server_name, client_name, 500) == kNrcOk && c.logon("not-it") == kLogonBadPassword && all;
            }
            line("refused " + std::to_string(n) + " " + (all ? "yes" : "no"));
            if (!all) status = 1;
            i += 3;
        } else if (op == "raw") {
            line("raw " + hex2(client->send(std::vector<uint8_t>(std::strtoul(arg(1).c_str(), nullptr, 10), 0))));
            i += 1;
        } else if (op == "catch") {
            int rc = client->send_request(kRequestCatchFile);
            if (rc == kNrcOk) rc = client->send(*encode_catch({platform::kAttrArchive, 0x2A6F, 0x5C21, arg(1)}));
            line("catch " + hex2(rc));
            i += 1;
        } else if (op == "request") {
            line("request " + hex2(client->send_request(static_cast<uint16_t>(std::atoi(arg(1).c_str())))));
            i += 1;
        } else if (op == "block") {
            line("block " + hex2(client->send_block(std::atoi(arg(1).c_str()), "data")));
            i += 1;
        } else if (op == "closed") {
            std::vector<uint8_t> m;
            line("closed " + hex2(client->receive(m)));
        } else if (op == "hangup") {
            client->hang_up();
            client = std::make_unique<SessionClient>(*net);
            line("hangup");
        } else if (op == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(arg(1).c_str())));
            i += 1;
        } else {
            std::fprintf(stderr, "session_peer: unknown command %s\n", op.c_str());
            return 2;
        }
    }
    return status;
}
