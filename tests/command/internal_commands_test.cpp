// Each internal command typed on the command line, over panes read from a temporary drive: the
// marks and counters they leave, DIR's mask, CD and MD with their question, CHMOD's flags, and
// the lines that are no keyword going to the interpreter.
#include <map>
#include <set>

#include "command/command_fixture.h"
#include "panes/pane_display.h"

namespace kelpo::testing {
namespace {

// Types commands and compares what they leave in the pane, on the screen and on the disk. The
// first group of tests uses short upper-case names, so that the DOS name and the host name agree;
// the second uses blanks, mixed case and longer names, where the two can differ. Where
// children.starts stays empty, the program handled the line itself instead of passing it to the
// interpreter. The file sizes chosen in the constructors are what the byte counters are checked
// against.
class InternalCommands : public CommandFixture {
protected:
    InternalCommands() {
        write(c("A.TXT"), "aaa");
        write(c("B.TXT"), "bb");
        write(c("OLD.BAK"), "o");
        write(c("NOTE-1.BAK"), "nn");
        fs::create_directories(c("SUB"));
        fs::create_directories(c("DOCS"));
        read_panes();
    }
    // Gives one character for each name, in the order asked: "CC  " means that the first two are
    // marked C and the last two are listed but unmarked.
    std::string marks(const std::vector<std::string>& names) const {
        std::string out;
        for (const auto& n : names) out += mark_of(n);
        return out;
    }
};

TEST_F(InternalCommands, MarkingCommandsMarkMatchingFilesAndCountThem) {
    struct Case {
        const char* line;
        const char* file_marks;  // A.TXT, B.TXT, OLD.BAK, NOTE-1.BAK
        const char* dir_marks;   // SUB, DOCS
        // Directories are marked without being counted here: copysub *.* marks four files and two
        // directories yet expects 4 copies, and rd S*.* marks SUB with D while deletes stays 0.
        int copies, deletes, moves;
    } cases[] = {
        {"copy *.txt", "CC  ", "  ", 2, 0, 0},
        {"CO A.*", "C   ", "  ", 1, 0, 0},
        {"del *.*", "DDDD", "  ", 0, 4, 0},
        {"erase *.bak", "  DD", "  ", 0, 2, 0},
        {"MOVE B.TXT", " M  ", "  ", 0, 0, 1},
        {"sq *.txt", "SS  ", "  ", 0, 0, 0},
        {"US *.TXT", "UU  ", "  ", 0, 0, 0},
        {"enc old.bak", "  E ", "  ", 0, 0, 0},
        {"unenc *.*", "NNNN", "  ", 0, 0, 0},
        {"copysub *.*", "CCCC", "CC", 4, 0, 0},
        {"rd S*.*", "    ", "D ", 0, 0, 0},
        {"MS D*", "    ", " M", 0, 0, 0},
        {"del", "    ", "  ", 0, 0, 0},  // an empty pattern matches nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        read_panes();
        type(c.line);
        EXPECT_EQ(marks({"A.TXT", "B.TXT", "OLD.BAK", "NOTE-1.BAK"}), c.file_marks);
        EXPECT_EQ(marks({"SUB", "DOCS"}), c.dir_marks);
        EXPECT_EQ(mark_of(".."), '?');  // a root has no parent entry
        const panes::PaneStats& st = *session.pane1.stats;
        EXPECT_EQ(st.copies, c.copies);
        EXPECT_EQ(st.deletes, c.deletes);
        EXPECT_EQ(st.moves, c.moves);
        EXPECT_EQ(session.command_text, "");
        EXPECT_TRUE(children.starts.empty());
    }
}

TEST_F(InternalCommands, UnmarkTakesTheMarksAndTheirBytesOffTheCounters) {
    type("copy *.*");
    // The four files hold 3 + 2 + 1 + 2 bytes.
    EXPECT_EQ(session.pane1.stats->copy_bytes, 8u);
    type("um *.txt");
    EXPECT_EQ(marks({"A.TXT", "B.TXT", "OLD.BAK", "NOTE-1.BAK"}), "  CC");
    EXPECT_EQ(session.pane1.stats->copies, 2);
    // A.TXT (3 bytes) and B.TXT (2 bytes) come off the 8, which leaves the 3 bytes of the two .BAK
    // files.
    EXPECT_EQ(session.pane1.stats->copy_bytes, 3u);
}

TEST_F(InternalCommands, ExcludeMasksKeepFilesOutOfEveryMarkingCommand) {
    // Without this mask the same del *.* marks all four files, as the table above expects.
    session.exclude_masks = {"*.BAK"};
    type("del *.*");
    EXPECT_EQ(marks({"A.TXT", "B.TXT", "OLD.BAK", "NOTE-1.BAK"}), "DD  ");
}

TEST_F(InternalCommands, CopySubAndItsKinSetTheDirectoryMaskBack) {
    session.dir_mask = "*.BAK";
    type("cs *.*");
    EXPECT_EQ(session.dir_mask, "*.*");
    // All 12 cells of the field are compared, blanks included, so the rest of a longer mask would
    // show up as a difference.
    EXPECT_EQ(console.video().text_at(4, 41, 12), "*.*         ");
}

TEST_F(InternalCommands, TouchChangesTheDateAtOnceAndLeavesNoMark) {
    // The clock moves away from the fixture's 1993 date, so the stamp checked below can come only
    // from this setting.
    clock.set(2001, 2, 3, 4, 5, 0);
    type("TOUCH *.TXT");
    for (const char* name : {"A.TXT", "B.TXT"}) {
        uint16_t date = 0, time = 0;
        ASSERT_EQ(dosfs.get_stamp(std::string("C:\\") + name, date, time), platform::DosResult::ok);
        // A DOS date packs the years since 1980 from bit 9 up, the month from bit 5 and the day in
        // the low bits: (21 << 9) | (2 << 5) | 3 is 10819.
        EXPECT_EQ(date, ((2001 - 1980) << 9) | (2 << 5) | 3) << name;
        EXPECT_EQ(mark_of(name), ' ');
    }
    uint16_t date = 0, time = 0;
    dosfs.get_stamp("C:\\OLD.BAK", date, time);
    // OLD.BAK does not match *.TXT, so it keeps the date it got when the file was written.
    EXPECT_NE(date, ((2001 - 1980) << 9) | (2 << 5) | 3);
}

TEST_F(InternalCommands, ChmodCollectsItsFlagsAndMarksTheMatchingFiles) {
    type("chmod *.bak +R -a");
    // The flags are kept in the order and the case in which they were typed.
    EXPECT_EQ(session.attribute_changes, (std::vector<std::string>{"+R", "-a"}));
    EXPECT_EQ(marks({"A.TXT", "B.TXT", "OLD.BAK", "NOTE-1.BAK"}), "  HH");
    EXPECT_EQ(session.pane1.stats->modes, 2);
    console.push_wait(100000000);  // nobody types during the run
    // The marks are processed by calling the hook directly, after which the attributes can be read
    // back from the disk.
    session.process_marks_hook();
    uint8_t attr = 0;
    ASSERT_EQ(dosfs.get_attributes("C:\\OLD.BAK", attr), platform::DosResult::ok);
    EXPECT_EQ(attr & 0x21, 0x01);  // read-only, archive cleared
    dosfs.get_attributes("C:\\A.TXT", attr);
    // A.TXT was not marked by *.bak, so it must not have become read-only.
    EXPECT_EQ(attr & 0x01, 0);
}

TEST_F(InternalCommands, DirSetsTheMaskAndReadsThePaneAgain) {
    type("dir *.bak");
    EXPECT_EQ(session.dir_mask, "*.BAK");
    EXPECT_EQ(console.video().text_at(4, 41, 12), "*.BAK       ");
    // last_file is the index of the last file, not a count: 1 stands for the two .BAK files, and 3
    // further down for all four.
    EXPECT_EQ(session.pane1.last_file, 1);
    EXPECT_EQ(mark_of("A.TXT"), '?');
    type("DIR");
    EXPECT_EQ(session.dir_mask, "*.*");
    EXPECT_EQ(session.pane1.last_file, 3);
    // The text has 8 + 1 + 4 = 13 characters against a limit of 12 (8 + 1 + 3). It is refused, and
    // the mask set by the DIR before it stays.
    type("DIR ABCDEFGH.IJKL");  // no 8.3 mask is this long
    EXPECT_EQ(session.dir_mask, "*.*");
    EXPECT_TRUE(row_has(22, "at most 12 characters"));
}

TEST_F(InternalCommands, CdFollowsParentsAndRootsAndAsksBeforeCreating) {
    fs::create_directories(c("DOCS/OLD"));
    type("cd docs");
    EXPECT_EQ(session.pane1.path, "C:\\DOCS");
    EXPECT_NE(entry(session.pane1, "OLD"), nullptr);  // read again
    // Resolved from C:\DOCS: up to the root, then down into SUB.
    type("CD ..\\SUB");
    EXPECT_EQ(session.pane1.path, "C:\\SUB");
    // A leading backslash starts at the root of the drive, so being in C:\SUB plays no part.
    type("cd \\docs\\old");
    EXPECT_EQ(session.pane1.path, "C:\\DOCS\\OLD");
    type("cd \\");
    EXPECT_EQ(session.pane1.path, "C:\\");
    // Written after the last read, so the file can appear in the pane only if CD alone reads the
    // directory again.
    write(c("LATE.TXT"));
    type("CD");  // alone: the same directory read again
    EXPECT_EQ(session.pane1.path, "C:\\");
    EXPECT_NE(entry(session.pane1, "LATE.TXT"), nullptr);

    // The 'n' answers the question about creating the directory; the pane then stays where it was.
    type("cd new", {'n'});
    EXPECT_EQ(session.pane1.path, "C:\\");
    EXPECT_FALSE(fs::exists(c("NEW")));
    EXPECT_TRUE(row_has(22, "Directory not created."));
    type("cd new", {'y'});
    EXPECT_EQ(session.pane1.path, "C:\\NEW");
    EXPECT_TRUE(fs::is_directory(c("new")));  // made as typed
    // The '?' makes this a pattern, so even a yes creates nothing and the pane remains in C:\NEW.
    type("cd d:\\x?y", {'y'});  // no name of a directory
    EXPECT_EQ(session.pane1.path, "C:\\NEW");
    EXPECT_TRUE(row_has(22, "Directory not created."));
    EXPECT_TRUE(children.starts.empty());
}

TEST_F(InternalCommands, MdCreatesTheParentsAfterYesAndShowsTheNewDirectory) {
    type("md one\\two\\three", {'Y'});
    EXPECT_TRUE(fs::is_directory(c("one/two/three")));
    // Unlike CD, MD leaves the pane in its directory; the new entry merely appears in the list.
    EXPECT_EQ(session.pane1.path, "C:\\");
    EXPECT_NE(entry(session.pane1, "ONE"), nullptr);
    EXPECT_NE(entry(session.pane2, "ONE"), nullptr);  // the panes share the directory
    type("mkdir other", {'N'});
    EXPECT_FALSE(fs::exists(c("OTHER")));
    type("md a*b", {'Y'});  // a pattern, no name
    EXPECT_TRUE(row_has(22, "Directory not created.")) << row(22);
    EXPECT_FALSE(fs::exists(c("a*b")));
}

TEST_F(InternalCommands, ReservedKeywordsDoNothingAndStillEnterTheHistory) {
    // REN and rename are in the list to show that A.TXT survives them: these words are recognised,
    // so they do not reach the interpreter, but they change nothing.
    for (const char* line : {"VER", "cls", "TYPE A.TXT", "REN A.TXT C.TXT", "rename a b", "DATE", "TIME"}) {
        type(line);
        EXPECT_TRUE(fs::exists(c("A.TXT"))) << line;
    }
    EXPECT_TRUE(children.starts.empty());
    // Seven lines were typed, and each is kept although it had no effect.
    EXPECT_EQ(session.history.count(), 7);
}

TEST_F(InternalCommands, LinesThatAreNoKeywordGoToTheInterpreterAsTyped) {
    // COPYX runs on past the keyword and CD.. has no blank after it, so neither counts as a
    // command although both begin like one.
    for (const char* line : {"COPYX", "CD..", "ls -l *.txt", "echo $(FILE)", "\x01\x02\x04\x05"}) type(line);
    ASSERT_EQ(children.starts.size(), 5u);
    EXPECT_EQ(children.starts[3].args[1], "echo $(FILE)");  // macros belong to the menu alone
    EXPECT_EQ(children.starts[0].args, (std::vector<std::string>{"-c", "COPYX"}));
    EXPECT_EQ(children.starts[1].args, (std::vector<std::string>{"-c", "CD.."}));
    EXPECT_EQ(children.starts[2].args, (std::vector<std::string>{"-c", "ls -l *.txt"}));
    EXPECT_EQ(children.starts[2].program, "/bin/sh");
}

TEST_F(InternalCommands, AnInvalidDriveIsSaidAndTheLineStillGoesToTheInterpreter) {
    bool said = false;  // the screen is cleared for the child afterwards
    // The original hook is kept so that the wrapper can look at the message row first and then
    // still pass the line on; without that call no child would start.
    auto run_line = session.command_line_hook;
    session.command_line_hook = [&](const std::string& line) {
        said = row_has(21, "Invalid Input Drive spec");
        run_line(line);
    };
    type("Q:");
    // Must be checked before the next line is typed, since each call of the wrapper sets the flag
    // anew.
    EXPECT_TRUE(said);
    ASSERT_EQ(children.starts.size(), 1u);
    EXPECT_EQ(children.starts[0].args[1], "Q:");
    type("d:");
    EXPECT_EQ(session.pane1.path, "D:\\");
    // The count is still 1 from Q:, so a drive that exists is switched to without the interpreter.
    EXPECT_EQ(children.starts.size(), 1u);
}


// Names as the host has them: blanks, mixed case, longer than 8.3, two that differ only in case.
class TypedNames : public CommandFixture {
protected:
    // Notes.md and notes.md need a host file system that tells upper case from lower; elsewhere
    // the second write would replace the first.
    TypedNames() {
        fs::create_directories(c("Long Directory Name/Inner Dir"));
        write(c("Long Directory Name/inner.txt"));
        write(c("My File.txt"), "12345");
        write(c("my-notes.txt"), "nn");
        write(c("Notes.md"), "a");
        write(c("notes.md"), "bb");
        write(c("OTHER.TXT"));
        read_panes();
    }
    // Collects the host paths below C: so that a set taken before a command can be compared with
    // one taken after it, which reveals any directory made by mistake.
    std::set<std::string> directories() const {
        std::set<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(c()))
            if (e.is_directory()) out.insert(fs::relative(e.path(), c()).string());
        return out;
    }
    // The host directory the active pane shows is rel below C:.
    bool shows(const std::string& rel) const {
        std::optional<std::string> host = dosfs.host_path(session.active_pane->path);
        // Compares the directories themselves and not their spelling, since the pane's path may
        // use DOS names that differ from rel. A path without a host counterpart gives false.
        return host && fs::equivalent(*host, c(rel));
    }
    // Host name and mark of every marked entry of the active pane.
    std::map<std::string, char> marked() const {
        std::map<std::string, char> out;
        for (const auto& list : {&session.active_pane->dir_list, &session.active_pane->file_list})
            for (const auto& e : *list)
                if (e->mark != ' ') out[e->host()] = e->mark;
        return out;
    }
};

TEST_F(TypedNames, CdFindsADirectoryByItsHostNameInAnyCaseAndMakesNothing) {
    // The variants cover another case, quotes around one part of the path, forward slashes with a
    // final "..", and blanks around the name. All must reach a directory that already exists.
    struct Case {
        const char* line;
        const char* shown;
    } cases[] = {
        {"cd Long Directory Name", "Long Directory Name"},
        {"CD long directory name\\INNER DIR", "Long Directory Name/Inner Dir"},
        {"cd \"Long Directory Name\"\\Inner Dir", "Long Directory Name/Inner Dir"},
        {"cd c:/long directory name/inner dir/..", "Long Directory Name"},
        {"chdir   Long Directory Name  ", "Long Directory Name"},
    };
    std::set<std::string> before = directories();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        // The case before has moved the pane, and these names are relative to the root of C:, so
        // each case starts there again.
        session.pane1.path = "C:\\";
        read_panes();
        type(k.line);
        EXPECT_TRUE(shows(k.shown)) << session.pane1.path;
        EXPECT_FALSE(row_has(22, "does not exist")) << row(22);
        EXPECT_EQ(directories(), before);
    }
    // The last case left the pane in Long Directory Name, which is why the bare name is enough
    // here.
    type("cd inner dir");  // relative to the directory shown
    EXPECT_TRUE(shows("Long Directory Name/Inner Dir"));
    type("cd \\");
    type("cd long directory name");
    ASSERT_TRUE(shows("Long Directory Name"));
    // entry() compares DOS names, so inner.txt is looked up in capitals.
    EXPECT_NE(entry(session.pane1, "INNER.TXT"), nullptr);  // read there
}

TEST_F(TypedNames, WhatMdAndCdMakeTakesTheNameAsTyped) {
    type("md Mixed Case\\Sub Dir", {'y'});
    EXPECT_TRUE(fs::is_directory(c("Mixed Case/Sub Dir")));
    // The directory must not have been made under the upper-case spelling.
    EXPECT_FALSE(fs::exists(c("MIXED CASE")));
    bool listed = false;
    for (const auto& e : session.pane1.dir_list) listed = listed || e->host_name == "Mixed Case";
    EXPECT_TRUE(listed);

    // Neither New Place nor Deeper exists yet; one yes creates both and the pane moves into the
    // inner one.
    type("cd New Place\\Deeper", {'y'});
    EXPECT_TRUE(fs::is_directory(c("New Place/Deeper")));
    EXPECT_TRUE(shows("New Place/Deeper"));

    std::set<std::string> before = directories();
    // The leading backslash is needed because the pane now shows New Place\Deeper.
    type("md \\mixed case");  // there already, in another case: nothing to ask
    EXPECT_FALSE(row_has(22, "does not exist")) << row(22);
    EXPECT_EQ(directories(), before);
}

TEST_F(TypedNames, AMarkingCommandNamesAnEntryByItsHostNameAndAPatternMatchesDosNames) {
    // Names are tried against the host name, patterns against the DOS name. NOTES.MD equals
    // neither Notes.md nor notes.md exactly, so byte order decides: 'N' (0x4E) comes before 'n'
    // (0x6E), and Notes.md is marked. My*.txt also takes my-notes.txt, because a pattern ignores
    // case.
    struct Case {
        const char* line;
        std::map<std::string, char> marked;
    } cases[] = {
        {"del My File.txt", {{"My File.txt", 'D'}}},
        {"copy my file.txt", {{"My File.txt", 'C'}}},
        {"enc \"MY FILE.TXT\"", {{"My File.txt", 'E'}}},
        {"del notes.md", {{"notes.md", 'D'}}},  // the same case first
        {"del NOTES.MD", {{"Notes.md", 'D'}}},  // else the first in byte order
        {"chmod \"my-notes.txt\" +r", {{"my-notes.txt", 'H'}}},
        {"copysub long directory name", {{"Long Directory Name", 'C'}}},
        {"del *.txt", {{"My File.txt", 'D'}, {"my-notes.txt", 'D'}, {"OTHER.TXT", 'D'}}},
        {"del My*.txt", {{"My File.txt", 'D'}, {"my-notes.txt", 'D'}}},
        {"del no such file.txt", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        read_panes();
        type(k.line);
        EXPECT_EQ(marked(), k.marked);
    }
    // The '-' in the quoted my-notes.txt was not taken for a flag, and the cases after chmod left
    // the list as it was.
    EXPECT_EQ(session.attribute_changes, std::vector<std::string>{"+r"});
    read_panes();
    type("del My File.txt");
    EXPECT_EQ(session.pane1.stats->deletes, 1);
    // My File.txt was written with the five characters 12345.
    EXPECT_EQ(session.pane1.stats->delete_bytes, 5u);

    type("dir my file.txt");  // the mask of the DOS name it shows as
    // An index of 0 means that exactly one file is listed. This is an assertion because the next
    // lines read file_list[0].
    ASSERT_EQ(session.pane1.last_file, 0);
    EXPECT_EQ(session.pane1.file_list[0]->host_name, "My File.txt");
    // The mask is compared with the entry's own DOS name, so the test does not depend on how that
    // short name is spelled.
    EXPECT_EQ(session.dir_mask, session.pane1.file_list[0]->name);
}

}  // namespace
}  // namespace kelpo::testing
