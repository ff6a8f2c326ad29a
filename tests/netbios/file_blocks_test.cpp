// Sending a file as transfer blocks when a wake (a key, a signal) ends a SEND before any of it
// went: the sender takes the wake and sends that message again, wherever it falls among the
// groups of blocks, and the receiver gets the file whole.
#include <gtest/gtest.h>

#include <string>

#include "netbios/file_blocks.h"
#include "netbios/messages.h"
#include "netbios/ncb.h"
#include "platform/nbt/nbt_test_transport.h"
#include "support/host_files.h"
#include "support/temp_dir.h"

using namespace kelpo;
using namespace kelpo::netbios;
using kelpo::testing::TempDir;

namespace {

// The in-memory transport, whose send number cancel_at (counted from 1) is woken.
class WokenOnce : public platform::TestNbtTransport {
public:
    using TestNbtTransport::TestNbtTransport;
    platform::NbtStatus send(int session, const uint8_t* data, size_t size) override {
        if (++sends == cancel_at) return platform::NbtStatus::cancelled;
        return TestNbtTransport::send(session, data, size);
    }
    int sends = 0, cancel_at = 0;
};

TEST(FileBlocks, ASendWokenBeforeItWentIsSentAgain) {
    TempDir from, to;
    // 17 data blocks and the end block: the second group holds one data block and the end.
    const size_t size = 16 * kBlockData + 100;
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7 + i / 8192);
    kelpo::testing::write_host(from.path() / "BIG.BIN", data);
    platform::DosFs from_fs({{'C', from.path().string()}}, from.path().string());
    platform::DosFs to_fs({{'C', to.path().string()}}, to.path().string());

    for (int cancel_at : {1, 5, 16, 17, 18}) {
        platform::TestNbtNetwork network;
        WokenOnce a(network);
        platform::TestNbtTransport b(network);
        ASSERT_EQ(add_name(b, "SRV-T"), kNrcOk);
        ASSERT_EQ(add_name(a, "RCV-T"), kNrcOk);
        NCB listen, call;
        listen_session(b, listen, "RCV-T", "SRV-T");
        uint8_t sa = 0;
        ASSERT_EQ(call_session(a, call, "SRV-T", "RCV-T", sa), kNrcOk);
        ASSERT_TRUE(poll_ncb(b, listen));
        ASSERT_EQ(listen.retcode, kNrcOk);

        a.cancel_at = cancel_at;
        NCB send_ncb{}, receive_ncb{};
        int wakes = 0;
        SessionLink sender{a, send_ncb, sa};
        sender.woken = [&] { ++wakes; };
        EXPECT_EQ(send_file_blocks(sender, from_fs, "C:\\BIG.BIN"), kSendOk) << cancel_at;
        EXPECT_EQ(wakes, 1) << cancel_at;
        SessionLink receiver{b, receive_ncb, listen.lsn, 2};  // everything is there already
        EXPECT_EQ(receive_file_blocks(receiver, to_fs, "C:\\BIG.BIN"), kReceiveOk) << cancel_at;
        EXPECT_TRUE(kelpo::testing::read_host(to.path() / "BIG.BIN") == data) << cancel_at;
    }
}

}  // namespace
