// The server session against a client on the in-memory transport: a correct client's requests
// and files, and a hostile one that sends requests before its logon, messages of other sizes,
// paths out of the drives, bad block counts, or vanishes mid-file. The server never touches
// anything outside its drives and serves a correct client afterwards.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <thread>

#include "netbios/messages.h"
#include "netbios/server.h"
#include "panes/flavour.h"
#include "panes/session.h"
#include "platform/clock.h"
#include "platform/dosfs/dosfs.h"
#include "platform/nbt/nbt_test_transport.h"
#include "support/host_files.h"
#include "support/session_client.h"
#include "support/temp_dir.h"
#include "support/typed_console.h"
#include "toolkit/keys.h"
#include "toolkit/ui.h"

namespace kelpo::netbios {
namespace {

namespace fs = std::filesystem;
using kelpo::testing::SessionClient;
using kelpo::testing::TempDir;

using kelpo::testing::TypedConsole;

using kelpo::testing::random_bytes;
using kelpo::testing::read_host;
using kelpo::testing::write_host;

// Every file below a directory with its bytes, to show that nothing there changed.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    // Keys are full host paths, so comparing two snapshots shows a file that was added, removed or
    // altered. Directories are left out, and the iterator does not follow links to directories.
    std::map<std::string, std::string> out;
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[e.path().string()] = read_host(e.path());
    return out;
}

// The server runs on the test's own thread and the clients on another, each with its own transport
// on one shared in-memory network. C: and D: are temporary directories; outside is a third one
// that no drive maps, for the tests of paths that leave the drives.
class ServerTest : public ::testing::Test {
protected:
    ServerTest()
        : ui(con, clock),
          dosfs({{'C', c.str()}, {'D', d.str()}}, c.str()),
          s(ui, dosfs, panes::dos_flavour()),
          server_net(network),
          client_net(network) {
        s.pane1.path = s.pane2.path = "C:\\";
        s.pane1.drive = s.pane2.drive = 3;
        s.netbios_session = s.netbios_server = true;
        settings.session_name = "T";
        settings.server_name = "SRV-T";
        settings.client_name = "RCV-T";
        settings.password = "PW";
        // One test makes a thousand refused logons in a row, and a pause after each would add up.
        settings.refused_logon_pause_ms = 0;
        settings.listen_poll_ms = 2;
        // The client's name is added once here, and every SessionClient of a test then calls from
        // it. EXPECT is used because ASSERT returns from the function, which a constructor does
        // not allow.
        EXPECT_EQ(add_name(client_net, "RCV-T"), kNrcOk);
    }

    // Runs the server until the script, on a thread of its own, has done its work and typed
    // Esc and then the given keys; the exit status (-1: the server returned).
    int serve(const std::function<void()>& script, std::initializer_list<int> end_keys = {'Y'}) {
        // Esc is typed after the script has finished, so the server is not asked to end while a
        // client is still at work. An ASSERT that fails inside the script returns from the script
        // alone; the keys are still typed and the test fails instead of hanging.
        std::thread client([&] {
            script();
            con.type({kelpo::keys::Esc});
            con.type(end_keys);
        });
        // Stays -1 if run_server returns normally. A confirmed Esc leaves it by the SessionEnd
        // exception instead, so a status of 0 shows both the way out and the exit code.
        int status = -1;
        try {
            run_server(s, server_net, settings);
        } catch (const panes::SessionEnd& end) {
            status = end.status;
        }
        // Joined after the catch, because destroying a thread that is still joinable ends the
        // whole process. It also keeps alive the locals that the script captured by reference, and
        // lets the tests read the console history without a race.
        client.join();
        return status;
    }

    // A connected client that has logged on.
    std::unique_ptr<SessionClient> logged_on() {
        // These are EXPECTs because ASSERT cannot be used in a function that returns a value. If
        // the connection or logon fails, the caller still gets a client and its later checks fail
        // too.
        auto client = std::make_unique<SessionClient>(client_net);
        EXPECT_EQ(client->connect("SRV-T", "RCV-T"), kNrcOk);
        EXPECT_EQ(client->logon("PW"), kLogonAccepted);
        return client;
    }

    // Whether the server has ended the client's session: its next receive finds it closed.
    static bool session_ended(SessionClient& client) {
        // A message that arrives instead of the close makes this false, so a case must have read
        // its replies before calling it. The logon cases do, since logon returns the server's
        // answer.
        std::vector<uint8_t> m;
        return client.receive(m) == kNrcSessionClosed;
    }

    // Members are built in this order and destroyed in reverse: the directories must exist before
    // dosfs takes their paths, the console and clock before ui, and the network before its two
    // transports.
    TempDir c, d, outside;
    TypedConsole con;
    platform::RealClock clock;
    toolkit::Ui ui;
    platform::DosFs dosfs;
    panes::Session s;
    platform::TestNbtNetwork network;
    platform::TestNbtTransport server_net, client_net;
    ServerSettings settings;
};

TEST_F(ServerTest, AnswersTheRequestsOfALoggedOnClient) {
    write_host(c.path() / "README.TXT", "hello");
    fs::create_directories(c.path() / "SUB");
    write_host(c.path() / "SUB" / "INNER.DAT", "x");
    int status = serve([&] {
        // The steps below depend on their order, as each listing or drive request changes what the
        // next current path and volume requests answer.
        auto client = logged_on();
        EXPECT_EQ(client->current_path().value_or("?"), "C:\\");
        auto root = client->list("C:\\");
        ASSERT_TRUE(root);
        // A set, because the order of the records is not part of the check. The end record carries
        // no entry and is filtered out by its status.
        std::set<std::string> names;
        for (auto& r : *root)
            if (r.status == kFindEntry) names.insert(r.entry.name);
        // The root has neither "." nor "..", while the listing of SUB below has both.
        EXPECT_EQ(names, (std::set<std::string>{"README.TXT", "SUB"}));
        EXPECT_EQ(root->back().status, kFindEnd);

        auto sub = client->list("C:\\SUB");
        ASSERT_TRUE(sub);
        std::set<std::string> inner;
        for (auto& r : *sub)
            if (r.status == kFindEntry) inner.insert(r.entry.name);
        EXPECT_EQ(inner, (std::set<std::string>{".", "..", "INNER.DAT"}));
        // Current path and volume follow the directory last listed.
        EXPECT_EQ(client->current_path().value_or("?"), "C:\\SUB");
        auto vol = client->volume();
        ASSERT_TRUE(vol);
        EXPECT_EQ(vol->drive, 3);
        EXPECT_GT(vol->bytes_per_cluster, 0u);

        // Asking for the path of drive 4 also moves the session there: the volume request after it
        // carries no drive and now answers for D:.
        EXPECT_EQ(client->drive_path(4).value_or("?"), "D:\\");
        auto d_vol = client->volume();
        ASSERT_TRUE(d_vol);
        EXPECT_EQ(d_vol->drive, 4);
        EXPECT_EQ(client->drive_path(17).value_or("?"), "Q:\\");  // not served: its root's text

        // Request 6 is not answered by this flavour, codes past 7 by none: the next works.
        EXPECT_EQ(client->send_request(kRequestDriveList), kNrcOk);
        EXPECT_EQ(client->send_request(99), kNrcOk);
        // This also proves that the two requests before it got no reply. A stray reply would be
        // read here as the start of the file, and the contents would not match.
        EXPECT_EQ(client->get_file("C:\\README.TXT").value_or("?"), "hello");
    });
    EXPECT_EQ(status, 0);
    EXPECT_NE(con.history().find("NetBios Server Session"), std::string::npos);
    EXPECT_NE(con.history().find("Server Session Name = T"), std::string::npos);
    EXPECT_NE(con.history().find("Drives served = C: D:"), std::string::npos);
    EXPECT_NE(con.history().find("Waiting for Client Logon"), std::string::npos);
    EXPECT_NE(con.history().find("Read Directory Information"), std::string::npos);
    EXPECT_EQ(con.history().find("PW"), std::string::npos);  // the password is never shown
}

TEST_F(ServerTest, FilesGoBothWaysWholeWithTheirDateAndTime) {
    // The sizes lie around 8192, the largest count a block may carry. 8191 leaves a block partly
    // filled, 8192 fills it, 8193 needs a second block for one byte, and 100000 takes twelve full
    // blocks and 1696 bytes more.
    const size_t sizes[] = {0, 1, 8191, 8192, 8193, 100000};
    // The size is also the seed, so the expected bytes can be made again later without keeping
    // them.
    for (size_t n : sizes) write_host(c.path() / ("F" + std::to_string(n) + ".BIN"), random_bytes(n, static_cast<unsigned>(n)));
    write_host(d.path() / "OLD" / "KEEP.BIN", "old bytes");
    write_host(d.path() / "OLD" / "SECRET.BIN", "old secret");
    // Two different modes, so that a replaced file that merely got a default mode would be noticed
    // in at least one of them.
    fs::permissions(d.path() / "OLD" / "KEEP.BIN", fs::perms(0640));
    fs::permissions(d.path() / "OLD" / "SECRET.BIN", fs::perms(0600));
    int status = serve([&] {
        auto client = logged_on();
        for (size_t n : sizes) {
            std::string name = "F" + std::to_string(n) + ".BIN";
            EXPECT_EQ(client->get_file("C:\\" + name).value_or("?"), random_bytes(n, static_cast<unsigned>(n))) << n;
            // NEW\DEEP does not exist yet, so the server has to create both directories. The date
            // 0x2A6F holds year 21 after 1980, month 3 and day 15; the time 0x5C21 holds hour 11,
            // minute 33 and 1 two-second unit.
            CatchHeader h{0x21, 0x2A6F, 0x5C21, "D:\\NEW\\DEEP\\" + name};  // 2001-03-15 11:33:02
            // The seed is one higher than for the file of the same size on C:, so sent and
            // received bytes cannot be confused.
            EXPECT_EQ(client->put_file(h, random_bytes(n, static_cast<unsigned>(n) + 1)), kNrcOk);
        }
        // Replacing a file, and a directory bit that no file may get.
        EXPECT_EQ(client->put_file({0x10 | 0x01, 0x2A6F, 0x5C21, "D:\\OLD\\KEEP.BIN"}, "new"), kNrcOk);
        EXPECT_EQ(client->put_file({0x20, 0x2A6F, 0x5C21, "D:\\OLD\\SECRET.BIN"}, "new secret"), kNrcOk);
        EXPECT_EQ(client->current_path().value_or("?"), "C:\\");  // still in step
    });
    EXPECT_EQ(status, 0);
    for (size_t n : sizes) {
        std::string name = "F" + std::to_string(n) + ".BIN";
        EXPECT_EQ(read_host(d.path() / "NEW" / "DEEP" / name), random_bytes(n, static_cast<unsigned>(n) + 1)) << n;
        uint16_t date = 0, time = 0;
        // Read back through dosfs, which gives the stamp in the same packed form as the header, so
        // no host time zone enters the comparison.
        EXPECT_EQ(dosfs.get_stamp("D:\\NEW\\DEEP\\" + name, date, time), platform::DosResult::ok);
        EXPECT_EQ(date, 0x2A6F);
        EXPECT_EQ(time, 0x5C21);
    }
    EXPECT_EQ(read_host(d.path() / "OLD" / "KEEP.BIN"), "new");
    uint8_t attr = 0;
    EXPECT_EQ(dosfs.get_attributes("D:\\OLD\\KEEP.BIN", attr), platform::DosResult::ok);
    EXPECT_EQ(attr & 0x10, 0);
    EXPECT_EQ(attr & 0x01, 0x01);
    // A received file that replaces one keeps its mode, read-only on top.
    EXPECT_EQ(fs::status(d.path() / "OLD" / "KEEP.BIN").permissions(), fs::perms(0440));
    EXPECT_EQ(read_host(d.path() / "OLD" / "SECRET.BIN"), "new secret");
    // This header had no read-only bit, so the old mode comes through unchanged and the new
    // contents stay closed to other users.
    EXPECT_EQ(fs::status(d.path() / "OLD" / "SECRET.BIN").permissions(), fs::perms(0600));
}

TEST_F(ServerTest, ARefusedLogonOrARequestBeforeLogonEndsTheSession) {
    int status = serve([&] {
        struct Case {
            const char* what;
            std::function<void(SessionClient&)> act;
        };
        // Each case gets a session of its own, since each must end it. The password "pw" against
        // "PW" shows that case counts, and when password and versions are both wrong the version
        // answer wins. A request word is two bytes, so one and three are both refused.
        const Case cases[] = {
            {"request before logon", [](SessionClient& cl) { cl.send_request(kRequestCurrentPath); }},
            {"listing before logon", [](SessionClient& cl) { cl.send_request(kRequestReadDirectory); }},
            {"wrong password", [](SessionClient& cl) { EXPECT_EQ(cl.logon("pw"), kLogonBadPassword); }},
            {"other versions", [](SessionClient& cl) { EXPECT_EQ(cl.logon("PW", "002", "000"), kLogonBadVersion); }},
            {"wrong password and versions", [](SessionClient& cl) { EXPECT_EQ(cl.logon("x", "001", "001"), kLogonBadVersion); }},
            {"logon without terminators", [](SessionClient& cl) {
                 // This logon has the right size, so the refusal must come from its contents: no
                 // field in it ends with a zero byte.
                 cl.send_request(kRequestLogon);
                 cl.send(std::vector<uint8_t>(kLogonSize, 'A'));
             }},
            {"short request word", [](SessionClient& cl) { cl.send(std::vector<uint8_t>{0}); }},
            {"long request word", [](SessionClient& cl) { cl.send(std::vector<uint8_t>{0, 0, 0}); }},
            {"short logon", [](SessionClient& cl) {
                 // One byte under the logon size here and one over in the next case, so that a
                 // check in one direction only would be caught.
                 cl.send_request(kRequestLogon);
                 cl.send(std::vector<uint8_t>(kLogonSize - 1, 0));
             }},
            {"long logon", [](SessionClient& cl) {
                 cl.send_request(kRequestLogon);
                 cl.send(std::vector<uint8_t>(kLogonSize + 1, 0));
             }},
        };
        for (const Case& k : cases) {
            SessionClient client(client_net);
            ASSERT_EQ(client.connect("SRV-T", "RCV-T"), kNrcOk) << k.what;
            k.act(client);
            // Waiting for the close also means that the server is done with this session before
            // the next case connects.
            EXPECT_TRUE(session_ended(client)) << k.what;
        }
        // Many refused logons in a row change nothing for the next client.
        for (int i = 0; i < 1000; ++i) {
            // A refused logon ends its session, so every guess needs a new connection. Anything
            // the server failed to release per session would build up over the thousand rounds.
            SessionClient client(client_net);
            ASSERT_EQ(client.connect("SRV-T", "RCV-T"), kNrcOk);
            ASSERT_EQ(client.logon("guess" + std::to_string(i)), kLogonBadPassword);
        }
        auto client = logged_on();
        EXPECT_EQ(client->current_path().value_or("?"), "C:\\");
    });
    EXPECT_EQ(status, 0);
    EXPECT_NE(con.history().find("Logon refused"), std::string::npos);
    EXPECT_NE(con.history().find("Wrong message size"), std::string::npos);
}

TEST_F(ServerTest, ACallerThatNeverLogsOnIsDroppedAndTheNextIsServed) {
    settings.logon_time_ms = 600;
    int status = serve([&] {
        // Taken before the connect, so the measured time can only be longer than the server's
        // wait. The bound of 500 ms leaves room below the limit of 600, and there is no upper
        // bound that a slow machine could miss.
        auto start = std::chrono::steady_clock::now();
        {
            SessionClient silent(client_net);
            ASSERT_EQ(silent.connect("SRV-T", "RCV-T"), kNrcOk);
            EXPECT_TRUE(session_ended(silent));  // says nothing, and is dropped
        }
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        auto client = logged_on();
        EXPECT_EQ(client->current_path().value_or("?"), "C:\\");
    });
    EXPECT_EQ(status, 0);
}

TEST_F(ServerTest, AListingEndsWithItsEndRecordPastThePanesLimit) {
    fs::create_directories(c.path() / "BIG");
    for (int i = 0; i < 3600; ++i) std::ofstream(c.path() / "BIG" / ("F" + std::to_string(i) + ".DAT"));
    EXPECT_EQ(serve([&] {
                  auto client = logged_on();
                  auto listing = client->list("C:\\BIG");
                  ASSERT_TRUE(listing);
                  EXPECT_EQ(listing->back().status, kFindEnd);
                  // In full this would be 3600 files, "." and "..", and the end record, 3603 in
                  // all. The check asks only for more than the 3502 files a pane takes; the end
                  // record must come last in either case.
                  EXPECT_GT(listing->size(), 3502u);
                  EXPECT_EQ(client->current_path().value_or("?"), "C:\\BIG");  // in step
              }),
              0);
}

TEST_F(ServerTest, APasswordWithTrailingBlanksIsTheSame) {
    // Two blanks in the setting and one from the client: the logon matches only if trailing blanks
    // are ignored on both sides.
    settings.password = "PW  ";
    EXPECT_EQ(serve([&] {
                  SessionClient client(client_net);
                  ASSERT_EQ(client.connect("SRV-T", "RCV-T"), kNrcOk);
                  EXPECT_EQ(client.logon("PW "), kLogonAccepted);
              }),
              0);
}

TEST_F(ServerTest, AnEmptyPasswordIsAllowedAndTheWindowSaysSo) {
    settings.password.clear();
    EXPECT_EQ(serve([&] {
                  SessionClient client(client_net);
                  ASSERT_EQ(client.connect("SRV-T", "RCV-T"), kNrcOk);
                  EXPECT_EQ(client.logon(""), kLogonAccepted);
              }),
              0);
    EXPECT_NE(con.history().find("(no password)"), std::string::npos);
}

TEST_F(ServerTest, PathsOutOfTheDrivesAreRefused) {
    write_host(outside.path() / "SECRET.TXT", "secret");
    write_host(c.path() / "IN.TXT", "inside");
    // A link to a directory and a link to a file, both inside C: but leading out of it. Each must
    // be refused even though the path text itself never leaves the drive.
    fs::create_directory_symlink(outside.path(), c.path() / "OUT");
    fs::create_symlink(outside.path() / "SECRET.TXT", c.path() / "LINK.TXT");
    auto before = snapshot(outside.path());
    // Lets one of the paths below climb out of C: and name the other temporary directory, which is
    // reached if both have the same parent.
    std::string outside_name = outside.path().filename().string();
    int status = serve([&] {
        auto client = logged_on();
        // These climb above the root, pass through a link, name a drive that is not served, use
        // host separators, end in a backslash, hold a wildcard or are too long. Both long ones
        // have 256 characters: 3 for the drive and root plus 253.
        const std::string bad_paths[] = {
            "C:\\..\\..\\etc\\passwd", "C:\\..", "C:\\OUT\\SECRET.TXT", "C:\\LINK.TXT", "Q:\\X.TXT",
            "C:/IN.TXT", "C:\\IN.TXT\\", std::string(256, 'C'), "C:\\" + std::string(253, 'A'),
            "C:\\*.TXT", "/etc/passwd", "C:\\..\\" + outside_name + "\\SECRET.TXT",
        };
        for (const std::string& p : bad_paths) {
            int32_t count = 0;
            EXPECT_FALSE(client->get_file(p, &count)) << p;
            // The refusal arrives as a block count in place of data, so the session goes on and
            // all the paths can be tried in one logon.
            EXPECT_EQ(count, kBlockOpenFailed) << p;
            auto listing = client->list(p);
            ASSERT_TRUE(listing) << p;
            EXPECT_EQ(listing->size(), 1u) << p;  // the end record alone
            EXPECT_EQ(listing->back().status, kFindEnd) << p;
            // The result says only that the messages were sent, as a refused file is still read to
            // its end. Whether anything was written is checked on the host after the server has
            // stopped.
            EXPECT_EQ(client->put_file({0x20, 0x2A6F, 0x5C21, p}, "planted"), kNrcOk) << p;
            EXPECT_EQ(client->put_file({0x20, 0x2A6F, 0x5C21, p + "\\NEW.TXT"}, "planted"), kNrcOk) << p;
        }
        // The link's own directory lists nothing of what lies behind it.
        auto through = client->list("C:\\OUT");
        ASSERT_TRUE(through);
        for (auto& r : *through) EXPECT_NE(r.entry.name, "SECRET.TXT");
        EXPECT_EQ(client->get_file("C:\\IN.TXT").value_or("?"), "inside");
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(snapshot(outside.path()), before);
    // Would exist if "C:\..\NEW.TXT" had been cut back to the root instead of being refused.
    EXPECT_FALSE(fs::exists(c.path() / "NEW.TXT"));
    EXPECT_EQ(read_host(c.path() / "IN.TXT"), "inside");
}

TEST_F(ServerTest, BadBlocksAndAVanishedClientLeaveTheOldFile) {
    write_host(d.path() / "KEEP.TXT", "the old file");
    int status = serve([&] {
        struct Case {
            const char* what;
            std::function<void(SessionClient&)> act;
        };
        // All the cases aim at the existing file, so its old contents at the end show that no
        // broken transfer replaced it.
        const CatchHeader keep{0x20, 0x2A6F, 0x5C21, "D:\\KEEP.TXT"};
        // Each of these must end the session, because after a wrong count or size the server can
        // no longer tell where the next request starts.
        const Case cases[] = {
            {"count 8193", [&](SessionClient& cl) {
                 cl.put_file(keep, "", 8193);
             }},
            {"count 0", [&](SessionClient& cl) { cl.put_file(keep, "", 0); }},
            {"count -3", [&](SessionClient& cl) { cl.put_file(keep, "abc", -3); }},
            {"short block", [&](SessionClient& cl) {
                 // Sent by hand, since put_file sends whole blocks: a good header, then a block
                 // message of only 100 bytes.
                 cl.send_request(kRequestCatchFile);
                 cl.send(*encode_catch(keep));
                 cl.send(std::vector<uint8_t>(100, 1));
             }},
            {"short header", [&](SessionClient& cl) {
                 cl.send_request(kRequestCatchFile);
                 cl.send(std::vector<uint8_t>(kCatchSize - 1, 0));
             }},
            {"short path", [&](SessionClient& cl) {
                 cl.send_request(kRequestCopyFile);
                 cl.send(std::vector<uint8_t>(10, 0));
             }},
            {"bad drive number", [&](SessionClient& cl) {
                 // Drives count from 1, so 0 names none and ends the session. Drive 17 in an
                 // earlier test is a possible letter that is merely not served, and gets an
                 // answer.
                 cl.send_request(kRequestDrivePath);
                 cl.send(std::vector<uint8_t>{0, 0});
             }},
        };
        for (const Case& k : cases) {
            auto client = logged_on();
            k.act(*client);
            EXPECT_TRUE(session_ended(*client)) << k.what;
        }
        // A client that goes away in the middle of a file.
        {
            // The block is complete and valid, but the connection drops before the file's end is
            // marked. What has arrived so far must not take the place of the old file.
            auto client = logged_on();
            client->send_request(kRequestCatchFile);
            client->send(*encode_catch(keep));
            client->send_block(5, "fresh");
            client->hang_up();
        }
        // The sender's -2: the receiver keeps nothing of it, and the session goes on.
        auto client = logged_on();
        // 9000 bytes take more than one block, so data has already been received when the -2
        // comes. Unlike the -3 above it is a regular end and does not close the session.
        EXPECT_EQ(client->put_file(keep, std::string(9000, 'n'), kBlockOpenFailed), kNrcOk);
        EXPECT_EQ(client->current_path().value_or("?"), "C:\\");
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_host(d.path() / "KEEP.TXT"), "the old file");
    // Nothing else may be left on D: either, such as a partly received file beside the old one.
    for (auto& e : fs::directory_iterator(d.path())) EXPECT_EQ(e.path().filename(), "KEEP.TXT");
}

TEST_F(ServerTest, ACatchOverAReadOnlyFileIsReadToItsEndAndRefused) {
    write_host(d.path() / "RO.TXT", "read only");
    ASSERT_EQ(dosfs.set_attributes("D:\\RO.TXT", platform::kAttrReadOnly), platform::DosResult::ok);
    EXPECT_EQ(serve([&] {
                  auto client = logged_on();
                  // 20000 bytes are two full blocks and 3616 bytes more. The server has to read
                  // them all despite the refusal, or the rest would be taken for requests and the
                  // next call would fail.
                  EXPECT_EQ(client->put_file({0x20, 0, 0, "D:\\RO.TXT"}, std::string(20000, 'w')), kNrcOk);
                  EXPECT_EQ(client->current_path().value_or("?"), "C:\\");  // in step
              }),
              0);
    EXPECT_EQ(read_host(d.path() / "RO.TXT"), "read only");
}

TEST_F(ServerTest, EscThenNoKeepsWaitingAndEscThenYesEnds) {
    int status = serve(
        [&] {
            // The first Esc is answered No: the server still takes a client.
            con.type({kelpo::keys::Esc, 'N'});
            auto client = logged_on();
            EXPECT_EQ(client->current_path().value_or("?"), "C:\\");
        },
        {'Y'});
    EXPECT_EQ(status, 0);
    EXPECT_NE(con.history().find("NetBios End Server"), std::string::npos);
    // The name is given up: another copy may take it.
    EXPECT_EQ(add_name(client_net, "SRV-T"), kNrcOk);
}

TEST_F(ServerTest, AServerOfTheOs2FlavourListsItsDrives) {
    // A second session on the fixture's ui and dosfs. What the constructor set in s does not reach
    // it, so paths and flags are set again, and serve cannot be used because it runs s.
    panes::Session os2(ui, dosfs, panes::os2_flavour());
    os2.pane1.path = os2.pane2.path = "C:\\";
    os2.netbios_session = os2.netbios_server = true;
    std::thread client([&] {
        auto cl = logged_on();
        // One letter per drive without colons. The DOS flavour leaves this same request
        // unanswered.
        EXPECT_EQ(cl->drive_list().value_or("?"), "CD");
        con.type({kelpo::keys::Esc, 'Y'});
    });
    int status = -1;
    try {
        run_server(os2, server_net, settings);
    } catch (const panes::SessionEnd& end) {
        status = end.status;
    }
    client.join();
    EXPECT_EQ(status, 0);
}

TEST_F(ServerTest, WithoutMappedDrivesNothingIsServed) {
    settings.drives_given = false;
    // Typed in advance, because run_server is called on this thread and nobody else could answer
    // the box.
    con.type({'\r'});  // the box that says why
    // Here the server returns 0 instead of throwing SessionEnd, and the cleared flag tells the
    // caller that it is not in server mode.
    EXPECT_EQ(run_server(s, server_net, settings), 0);
    EXPECT_FALSE(s.netbios_server);
    SessionClient client(client_net);
    EXPECT_NE(client.connect("SRV-T", "RCV-T", 3), kNrcOk);
}

}  // namespace
}  // namespace kelpo::netbios
