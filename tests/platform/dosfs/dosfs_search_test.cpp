// Directory search: 8.3 masks against DOS names, attribute masks, "." and "..", and the search
// record.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "platform/dosfs/dosfs.h"
#include "support/permission_bits.h"
#include "support/temp_tree.h"

using namespace kelpo::platform;
using kelpo::testing::TempTree;

TEST(DosMask, MatchesLikeDos) {
    struct Case { const char* name; const char* mask; bool match; } cases[] = {
        {"README.TXT", "*.*", true},     {"README", "*.*", true},       {"README", "*", true},
        {"README.TXT", "*", false},      {"README.TXT", "*.TXT", true}, {"README.TXT", "*.txt", true},
        {"README.TX", "*.TXT", false},   {"A.C", "?.C", true},          {"AB.C", "?.C", false},
        {"A.C", "??.C", true},           {"ABC.DOC", "A*.*", true},     {"BAC.DOC", "A*.*", false},
        {"README.MD", "READ*.M?", true}, {"README.M", "*.M?", true},    {"X.MD", "*.M", false},
        {"FILE.TXT", "FILE.TXT", true},  {"FILE.TXT", "FILE", false},   {"FILE", "FILE.", true},
        {"ABCDEFGH.TXT", "ABCDEFGHIJ.TXT", true},  // DOS cuts the mask to 8.3
        {".", "*.*", true},              {"..", "*.*", true},           {"..", "*.TXT", false},
        {"..", "..", true},
    };
    for (const Case& c : cases) EXPECT_EQ(match_dos_mask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

namespace {

struct SearchTest : ::testing::Test {
    TempTree t;
    std::unique_ptr<DosFs> fs;
    bool xattrs = false;
    void SetUp() override {
        t.file("sub/normal.txt", "12345");
        t.file("sub/other.doc");
        t.file("sub/.hidden");
        t.file("sub/system.sys");
        t.dir("sub/child");
        fs = std::make_unique<DosFs>(std::vector<DriveMapping>{{'C', t.root()}}, t.root());
        xattrs = kelpo::testing::xattrs_supported(t.root()) &&
                 fs->set_attributes("C:\\SUB\\SYSTEM.SYS", kAttrSystem) == DosResult::ok;
        if (!xattrs) std::filesystem::remove(t.path("sub/system.sys"));
    }
    std::set<std::string> find(const std::string& pattern, uint8_t mask) {
        std::set<std::string> out;
        FindData d;
        std::unique_ptr<FindHandle> h;
        for (DosResult r = fs->find_first(pattern, mask, d, h); r == DosResult::ok; r = fs->find_next(*h, d))
            out.insert(d.name);
        return out;
    }
};

}  // namespace

TEST_F(SearchTest, AttributeMasksAskForHiddenSystemAndDirectories) {
    std::string hidden = dos_alias(".hidden");
    std::set<std::string> sys = xattrs ? std::set<std::string>{"SYSTEM.SYS"} : std::set<std::string>{};
    auto with = [](std::set<std::string> a, const std::set<std::string>& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    std::set<std::string> normal = {"NORMAL.TXT", "OTHER.DOC"};
    EXPECT_EQ(find("C:\\SUB\\*.*", 0), normal);
    EXPECT_EQ(find("C:\\SUB\\*.*", kAttrReadOnly | kAttrArchive), normal);
    EXPECT_EQ(find("C:\\SUB\\*.*", kAttrHidden), with(normal, {hidden}));
    EXPECT_EQ(find("C:\\SUB\\*.*", kAttrSystem), with(normal, sys));
    EXPECT_EQ(find("C:\\SUB\\*.*", kAttrDirectory), with(normal, {"CHILD", ".", ".."}));
    EXPECT_EQ(find("C:\\SUB\\*.*", 0x16), with(with(normal, sys), {"CHILD", ".", "..", hidden}));
    EXPECT_EQ(find("C:\\SUB\\*.TXT", 0x16), (std::set<std::string>{"NORMAL.TXT"}));
    EXPECT_EQ(find("C:\\*.*", 0x16), (std::set<std::string>{"SUB"}));  // a root has no dot entries
    EXPECT_EQ(find("C:\\SUB", 0x16), (std::set<std::string>{"SUB"}));
    EXPECT_EQ(find("C:\\SUB", 0), (std::set<std::string>{}));
}

TEST_F(SearchTest, FoundDataAndFailures) {
    FindData d;
    std::unique_ptr<FindHandle> h;
    ASSERT_EQ(fs->find_first("C:\\SUB\\NORMAL.TXT", 0, d, h), DosResult::ok);
    EXPECT_EQ(d.size, 5u);
    EXPECT_EQ(d.attr, kAttrArchive);
    EXPECT_EQ(d.host_name, "normal.txt");
    uint16_t date, time;
    ASSERT_EQ(fs->get_stamp("C:\\SUB\\NORMAL.TXT", date, time), DosResult::ok);
    EXPECT_EQ(d.date, date);
    EXPECT_EQ(d.time, time);
    EXPECT_EQ(fs->find_next(*h, d), DosResult::no_more_files);
    EXPECT_EQ(fs->find_first("C:\\SUB\\*.XYZ", 0x16, d, h), DosResult::no_more_files);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(fs->find_first("C:\\NONE\\*.*", 0x16, d, h), DosResult::path_not_found);
    EXPECT_EQ(fs->find_first("C:\\SUB\\NORMAL.TXT\\*.*", 0x16, d, h), DosResult::path_not_found);
    EXPECT_EQ(fs->find_first("Z:\\*.*", 0x16, d, h), DosResult::invalid_drive);
}

TEST_F(SearchTest, UnreadableDirectoryIsAccessDenied) {
    kelpo::testing::PermissionBitsHold bits;
    if (!bits.holding()) GTEST_SKIP() << bits.why_not();
    std::filesystem::permissions(t.path("sub"), std::filesystem::perms::owner_exec);
    FindData d;
    std::unique_ptr<FindHandle> h;
    EXPECT_EQ(fs->find_first("C:\\SUB\\*.*", 0x16, d, h), DosResult::access_denied);
    // Search permission alone still lets a name that is typed as it is be opened.
    EXPECT_EQ(fs->host_path("C:\\SUB\\normal.txt"), t.path("sub/normal.txt"));
}

TEST(SearchRecord, LayoutAndSizeCap) {
    FindData d;
    d.attr = 0x21;
    d.time = 0x1234;
    d.date = 0xABCD;
    d.size = 0x1'0000'0005ull;
    d.name = "README.TXT";
    auto r = to_search_record(d);
    for (int i = 0; i < 21; ++i) EXPECT_EQ(r[i], 0);
    EXPECT_EQ(r[21], 0x21);
    EXPECT_EQ(r[22], 0x34);
    EXPECT_EQ(r[23], 0x12);
    EXPECT_EQ(r[24], 0xCD);
    EXPECT_EQ(r[25], 0xAB);
    for (int i = 26; i < 30; ++i) EXPECT_EQ(r[i], 0xFF);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[30])), "README.TXT");
    FindData back = from_search_record(r);
    EXPECT_EQ(back.attr, 0x21);
    EXPECT_EQ(back.time, 0x1234);
    EXPECT_EQ(back.date, 0xABCD);
    EXPECT_EQ(back.size, 0xFFFFFFFFu);
    EXPECT_EQ(back.name, "README.TXT");
    d.size = 1234;
    EXPECT_EQ(from_search_record(to_search_record(d)).size, 1234u);
    // A record with no NUL in its name field stops at the end of the record.
    r.fill('A');
    EXPECT_EQ(from_search_record(r).name.size(), 13u);
}

// A search keeps the stored bits it read; a change by someone else must still show in the next.
TEST_F(SearchTest, SeesAttributesChangedElsewhere) {
    if (!xattrs) GTEST_SKIP() << "no extended attributes here";
    auto attr_of = [&](const char* name) {
        FindData d;
        std::unique_ptr<FindHandle> h;
        EXPECT_EQ(fs->find_first(std::string("C:\\SUB\\") + name, 0x16, d, h), DosResult::ok);
        return d.attr;
    };
    DosFs other(std::vector<DriveMapping>{{'C', t.root()}}, t.root());
    EXPECT_EQ(attr_of("NORMAL.TXT"), kAttrArchive);
    EXPECT_EQ(attr_of("NORMAL.TXT"), kAttrArchive);  // now from what the first search kept
    ASSERT_EQ(other.set_attributes("C:\\SUB\\NORMAL.TXT", kAttrSystem), DosResult::ok);
    EXPECT_EQ(attr_of("NORMAL.TXT"), kAttrSystem);
    ASSERT_EQ(other.set_attributes("C:\\SUB\\SYSTEM.SYS", kAttrArchive), DosResult::ok);
    EXPECT_EQ(attr_of("SYSTEM.SYS"), kAttrArchive);
    // Another file put in the place of one whose bits were kept.
    std::filesystem::remove(t.path("sub/normal.txt"));
    t.file("sub/normal.txt", "new");
    EXPECT_EQ(attr_of("NORMAL.TXT"), kAttrArchive);
}

// What a run kept of the files it copied stands in for asking again, but never for a file that
// has since been replaced, changed through the view, or once the run is over.
TEST_F(SearchTest, KeptStatesOfARunShowWhatIsThere) {
    t.dir("out");
    t.file("sub/third.txt", "abc");
    auto listing = [](DosFs& view, const std::string& pattern) {
        std::map<std::string, std::pair<uint64_t, uint32_t>> out;
        FindData d;
        std::unique_ptr<FindHandle> h;
        for (DosResult r = view.find_first(pattern, 0, d, h); r == DosResult::ok; r = view.find_next(*h, d))
            out[d.name] = {d.size, static_cast<uint32_t>(d.date) << 16 | d.time};
        return out;
    };
    auto copy = [&](const char* name, bool replace = false, const char* to = "C:\\OUT") {
        std::unique_ptr<FileHandle> in, out;
        ASSERT_EQ(fs->open_file(EntryName::in("C:\\SUB", name), OpenMode::read, in), DosResult::ok);
        ASSERT_EQ(fs->create_output(EntryName::in(to, name), out), DosResult::ok);
        uint64_t size = 0, copied = 0;
        ASSERT_EQ(fs->file_size(*in, size), DosResult::ok);
        ASSERT_EQ(fs->copy_data(*in, *out, size, copied), DosResult::ok);
        ASSERT_EQ(fs->copy_file_times(*in, *out), DosResult::ok);
        ASSERT_EQ(fs->close_file(in), DosResult::ok);
        ASSERT_EQ(fs->commit_output(out, {replace, {}}), DosResult::ok);
    };
    DosFs fresh(std::vector<DriveMapping>{{'C', t.root()}}, t.root());
    listing(*fs, "C:\\OUT\\*.*");  // the run's destination is listed before it, as a pane is
    fs->keep_seen_states(true);
    copy("normal.txt");
    copy("other.doc");
    EXPECT_EQ(listing(*fs, "C:\\SUB\\*.*"), listing(fresh, "C:\\SUB\\*.*"));
    EXPECT_EQ(listing(*fs, "C:\\OUT\\*.*"), listing(fresh, "C:\\OUT\\*.*"));
    EXPECT_EQ(listing(*fs, "C:\\OUT\\*.*")["NORMAL.TXT"].first, 5u);

    // A change through the view.
    ASSERT_EQ(fs->set_stamp("C:\\OUT\\OTHER.DOC", 0x5021, 0x6000), DosResult::ok);
    EXPECT_EQ(listing(*fs, "C:\\OUT\\*.*")["OTHER.DOC"].second, 0x50216000u);
    // Another file put in the place of one the run saw (often on its inode number). The
    // directory's times then are past the view's own change, as they are a clock tick later.
    copy("third.txt");
    std::filesystem::remove(t.path("out/third.txt"));
    t.file("out/third.txt", "123456789");
    std::filesystem::last_write_time(t.path("out"), std::filesystem::file_time_type::clock::now() + std::chrono::seconds(2));
    EXPECT_EQ(listing(*fs, "C:\\OUT\\*.*")["THIRD.TXT"].first, 9u);

    // Paused, the run keeps nothing more, into a listed directory or one never listed; what
    // it kept stays.
    t.dir("out2");
    fs->pause_seen_states(true);
    copy("other.doc", false, "C:\\OUT2");
    copy("normal.txt", false, "C:\\OUT2");
    std::filesystem::remove(t.path("out/other.doc"));
    copy("other.doc");
    fs->pause_seen_states(false);
    t.file("out2/normal.txt", "12");  // in place, within the clock tick of the copy
    EXPECT_EQ(listing(*fs, "C:\\OUT2\\*.*"), listing(fresh, "C:\\OUT2\\*.*"));
    EXPECT_EQ(listing(*fs, "C:\\OUT2\\*.*")["NORMAL.TXT"].first, 2u);
    EXPECT_EQ(listing(*fs, "C:\\OUT\\*.*"), listing(fresh, "C:\\OUT\\*.*"));

    // Once the run is over, a file changed in place by someone else shows as it is now.
    copy("normal.txt", true);
    fs->keep_seen_states(false);
    t.file("sub/normal.txt", "1234567");
    EXPECT_EQ(listing(*fs, "C:\\SUB\\*.*")["NORMAL.TXT"].first, 7u);
}

// A listing read ahead stands in for the next search of its directory (what others change in
// place meanwhile shows at the search after, as with any listing taken a moment earlier), but
// never once the directory's names have changed, an entry of it was touched through the view,
// the user was asked something, the hold ended, another directory was read ahead, or when the
// reading came right after a change there.
TEST(ReadAhead, StandsInOnlyWhileNothingCanHaveChangedIt) {
    using namespace std::chrono_literals;
    enum class Then { nothing, new_name, stamp_set, prompt, hold_ended, no_hold, other_dir, just_changed };
    struct Case {
        const char* what;
        Then then;
        bool read_ahead_shows;
    } cases[] = {
        {"nothing else", Then::nothing, true},
        {"a name added by someone else", Then::new_name, false},
        {"a stamp set through the view", Then::stamp_set, false},
        {"a prompt", Then::prompt, false},
        {"the end of the hold", Then::hold_ended, false},
        {"no hold", Then::no_hold, false},
        {"another directory read ahead", Then::other_dir, false},
        {"a change just before the reading", Then::just_changed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree t;
        t.file("next/a.txt", "12345");
        t.file("next/b.txt", "1");
        t.dir("other");
        std::this_thread::sleep_for(40ms);  // the directory settles
        DosFs fs(std::vector<DriveMapping>{{'C', t.root()}}, t.root());
        auto hold = std::make_unique<DirectoryHold>(fs);
        if (c.then == Then::no_hold) hold.reset();
        if (c.then == Then::just_changed) t.file("next/c.txt");
        fs.read_ahead("C:\\NEXT");
        std::this_thread::sleep_for(200ms);  // read meanwhile
        t.file("next/a.txt", "123");  // in place: the directory's names stay
        switch (c.then) {
            case Then::new_name: t.file("next/d.txt"); break;
            case Then::stamp_set: ASSERT_EQ(fs.set_stamp("C:\\NEXT\\B.TXT", 0x5021, 0), DosResult::ok); break;
            case Then::prompt: fs.pause_holds(); break;
            case Then::hold_ended: hold.reset(); break;
            case Then::other_dir: fs.read_ahead("C:\\OTHER"); break;
            default: break;
        }
        std::map<std::string, uint64_t> sizes;
        FindData d;
        std::unique_ptr<FindHandle> h;
        for (DosResult r = fs.find_first("C:\\NEXT\\*.*", 0, d, h); r == DosResult::ok; r = fs.find_next(*h, d))
            sizes[d.name] = d.size;
        EXPECT_EQ(sizes["A.TXT"], c.read_ahead_shows ? 5u : 3u);
        EXPECT_EQ(sizes["B.TXT"], 1u);
        EXPECT_EQ(sizes.count("D.TXT"), c.then == Then::new_name ? 1u : 0u);
        // The next search reads anew.
        h.reset();
        ASSERT_EQ(fs.find_first("C:\\NEXT\\A.TXT", 0, d, h), DosResult::ok);
        EXPECT_EQ(d.size, 3u);
    }
}
