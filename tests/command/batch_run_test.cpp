// The program's own arguments: how each is read, and the batch run that marks, carries the marks
// out and ends with its status.
#include "command/batch_run.h"
#include "command/command_fixture.h"
#include "command/keywords.h"

namespace kelpo::testing {
namespace {

// Feeds argument lists to the program and checks how they are read and how the run ends. Some
// tests call parse_arguments directly and look at the parsed result and the session; the others go
// through start(), which runs the whole start and reduces its outcome to one number. Host files
// behind c() and d() are laid out first and read back afterwards. Keys must be queued on the
// console before the run, because nothing can type during it. The session lives for a whole test,
// so loops over several runs reset what an earlier run may have left.
class BatchRun : public CommandFixture {
protected:
    BatchRun() { session.batch_mode = true; }
    // The whole start with these arguments; the exit status it ends with.
    int start(std::vector<std::string> args) {
        // The current directory is the root of C:, so an argument without a path, such as "*.BAK",
        // means files directly under c().
        panes::StartupEnvironment env;
        env.current_dir = c().string();
        env.arguments = std::move(args);
        try {
            // The batch run is handed in as a callback with the fixture's children, so a test can
            // see afterwards whether a program was started.
            panes::start_session(session, env, [this](panes::Session& s, const panes::StartupEnvironment& e) {
                command::run_batch(s, children, e);
            });
        } catch (const panes::SessionEnd& end) {
            return end.status;
        } catch (const platform::ScriptExhausted&) {
            // The run asked for a key after the script was used up, so an unexpected question
            // shows as -100. Both negative values stay clear of the statuses the tests expect (0,
            // 1, 2 and 130).
            return -100;
        }
        return -200;  // went on to the interactive start
    }
};

TEST_F(BatchRun, ArgumentsAreReadByTheirFirstCharacter) {
    fs::create_directories(c("SRC"));
    fs::create_directories(d("DST"));
    // The list mixes cases on purpose. "c:\src\*.txt" is split at its last backslash into the path
    // C:\SRC and the mask *.TXT, both in capitals, while "+r" and the password keep the case they
    // were typed in. "/S" has no "=", so server_name stays empty.
    command::ParsedArguments p = command::parse_arguments(
        session, {"copy", "c:\\src\\*.txt", "D:\\DST", "/a", "!*.bak", "+r", "-A", "/p=secret", "/S", "/Pnone"});
    ASSERT_TRUE(p.valid()) << p.why;
    EXPECT_EQ(p.code, command::kCopy);
    EXPECT_EQ(session.pane1.path, "C:\\SRC");
    EXPECT_EQ(session.dir_mask, "*.TXT");
    EXPECT_EQ(p.line, " *.TXT");
    EXPECT_EQ(session.pane2.path, "D:\\DST");
    EXPECT_TRUE(session.unattended_mode);
    EXPECT_EQ(session.exclude_masks, std::vector<std::string>{"*.BAK"});
    EXPECT_EQ(session.attribute_changes, (std::vector<std::string>{"+r", "-A"}));
    EXPECT_EQ(session.net_password, "secret");  // "/Pnone" has no "=" and changes nothing
    EXPECT_EQ(session.server_name, "");
}

TEST_F(BatchRun, TheSourceGivesPane1ItsPathAndTheMask) {
    struct Case {
        const char* source;
        const char* path;
        const char* mask;
    } cases[] = {
        {"C:\\DOCS\\*.TXT", "C:\\DOCS", "*.TXT"}, {"C:\\*.TXT", "C:\\", "*.TXT"}, {"C:*.TXT", "C:\\", "*.TXT"},
        {"C:\\DOCS\\.", "C:\\DOCS", "*.*"},       {"*.C", "C:\\", "*.C"},         {"D:\\", "D:\\", "*.*"},
        {".", "C:\\", "*.*"},
    };
    for (const Case& c : cases) {
        // Sources such as "D:\" name no mask. Without this reset, the *.C of the case before could
        // still be in the session and blur what the parse itself did.
        session.dir_mask = "*.*";
        command::ParsedArguments p = command::parse_arguments(session, {"DEL", c.source});
        ASSERT_TRUE(p.valid()) << c.source << ": " << p.why;
        EXPECT_EQ(session.pane1.path, c.path) << c.source;
        EXPECT_EQ(session.dir_mask, c.mask) << c.source;
        EXPECT_EQ(session.pane2.path, "C:\\") << c.source;  // without a destination: the current directory
    }
}

TEST_F(BatchRun, InvalidArgumentsAreSaid) {
    // The long argument is 3 + 70 = 73 characters. The last three cases show that a flag is one
    // sign and one known letter: "+Q" has an unknown letter, "-RH" one too many and "+" none.
    struct Case {
        std::vector<std::string> args;
        const char* why;
    } cases[] = {
        {{"COPY", "/Z"}, "Unknown option /Z"},
        {{"/"}, "Unknown option /"},
        {{"COPYX", "*.*"}, "Unknown command COPYX"},
        {{"DEL", "C:\\" + std::string(70, 'A')}, "Argument too long"},
        {{"DEL", "C:\\LONGMASK.EXTENDED"}, "File mask too long"},
        {{"COPY", "*.*", "D:\\NEW"}, "No destination directory D:\\NEW"},
        {{"CHMOD", "*.*", "+Q"}, "Unknown attribute flag +Q"},
        {{"CHMOD", "*.*", "-RH"}, "Unknown attribute flag -RH"},
        {{"CHMOD", "*.*", "+"}, "Unknown attribute flag +"},
    };
    for (const Case& c : cases) {
        console.push_key('n');  // the destination is not created
        command::ParsedArguments p = command::parse_arguments(session, c.args);
        EXPECT_NE(p.why.find(c.why), std::string::npos) << c.args[0] << ": " << p.why;
    }
}

// C.DOC lies outside the mask and must stay behind. A.TXT exists on both sides with different
// text, so "new a" at the destination proves the replacement, and B.TXT proves the plain copy.
TEST_F(BatchRun, CopyMarksTheMaskedFilesCarriesThemOutAndEndsWithStatusZero) {
    write(c("SRC/A.TXT"), "new a");
    write(c("SRC/B.TXT"), "new b");
    write(c("SRC/C.DOC"), "c");
    write(d("DST/A.TXT"), "old a");
    console.push_wait(100000000);  // nobody types: /A replaces without asking
    EXPECT_EQ(start({"COPY", "C:\\SRC\\*.TXT", "D:\\DST", "/A"}), 0);
    EXPECT_EQ(read(d("DST/A.TXT")), "new a");
    EXPECT_EQ(read(d("DST/B.TXT")), "new b");
    EXPECT_FALSE(fs::exists(d("DST/C.DOC")));
    EXPECT_TRUE(session.batch_mode);
    EXPECT_TRUE(session.exit_message.empty());
}

TEST_F(BatchRun, ARunThatLeavesWorkUndoneEndsWithStatusTwoAndSaysWhat) {
    // The line repeats the command and its source, adds "to" and the destination when one was
    // given, and ends with the reason. In the third case *.TXT marks A.TXT and B.TXT, hence 2
    // marked and 2 not done.
    struct Case {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"COPY", "C:\\NOPE\\*.*", "D:\\DST"}, "COPY C:\\NOPE\\*.* to D:\\DST: C:\\NOPE cannot be read"},
        {{"DEL", "Q:\\X\\*.*"}, "DEL Q:\\X\\*.*: Invalid Input Drive spec"},
        // Path 1 and Path 2 on one directory: the copies are refused and stay marked.
        {{"COPY", "C:\\SRC\\*.TXT", "C:\\SRC"}, "COPY C:\\SRC\\*.TXT to C:\\SRC: 2 marked, 2 not done"},
    };
    for (const Case& run : cases) {
        write(c("SRC/A.TXT"), "a");
        write(c("SRC/B.TXT"), "b");
        // D:\DST has to exist, or the first case would stop at the question about a missing
        // destination instead of at the unreadable source.
        fs::create_directories(d("DST"));
        session.exit_message.clear();
        console.push_wait(100000000);
        EXPECT_EQ(start(run.args), command::kBatchIncomplete) << run.said;
        EXPECT_EQ(session.exit_message, run.said);
    }
    EXPECT_TRUE(fs::is_empty(d("DST")));
}

// A marked directory refused with a box, a tree view left without F5, and a command that acts at
// once and fails: each leaves work undone, which the status and the line say.
TEST_F(BatchRun, ARefusedDirectoryOrAFailedCommandEndsWithStatusTwoAndSaysWhich) {
    // The keys answer the boxes of each run. For CS on C:\SRC\*.* the three entries A.TXT, T and E
    // are marked; T and E are directories and are refused, which takes two Enters, and the line
    // quotes just one refusal. Answering 'n' to the offer to create a directory counts as a failed
    // command too.
    struct Case {
        std::vector<std::string> args;
        std::vector<int> keys;
        const char* said;
    } cases[] = {
        {{"COPYSUB", "C:\\SRC\\T", "C:\\SRC\\T\\IN"},
         {keys::Enter},
         "COPYSUB C:\\SRC\\T to C:\\SRC\\T\\IN: 1 marked, 1 not done, 1 directory refused (C:\\SRC\\T holds the "
         "other path.)"},
        {{"CS", "C:\\SRC\\*.*", "C:\\SRC"},
         {keys::Enter, keys::Enter},
         "CS C:\\SRC\\*.* to C:\\SRC: 3 marked, 3 not done, 2 directories refused (C:\\SRC\\E would go onto itself: "
         "both paths show the same directory.)"},
        // The output of the empty E cannot be made: a file stands there.
        {{"CS", "C:\\SRC\\E", "D:\\DST", "/A"},
         {keys::Enter},
         "CS C:\\SRC\\E to D:\\DST: 1 marked, 1 not done, 1 directory refused (Could not Create the Output Path "
         "D:\\DST\\E.)"},
        {{"RD", "C:\\SRC\\T"}, {keys::Esc}, "RD C:\\SRC\\T: 1 marked, 1 not done, stopped before the end"},
        {{"MD", "C:\\SRC\\A.TXT"}, {'y'}, "MD C:\\SRC\\A.TXT: MD failed (Directory not created.)"},
        {{"MKDIR", "C:\\SRC\\NEW"}, {'n'}, "MKDIR C:\\SRC\\NEW: MKDIR failed (Directory not created.)"},
        {{"CD", "C:\\NOPE"}, {'n'}, "CD C:\\NOPE: CD failed (Directory not created.)"},
    };
    for (const Case& run : cases) {
        // Both trees are rebuilt for each case, so the marked counts don't depend on what ran
        // before.
        fs::remove_all(c("SRC"));
        fs::remove_all(d("DST"));
        write(c("SRC/A.TXT"), "a");
        write(c("SRC/T/IN/t.txt"), "t");
        fs::create_directories(c("SRC/E"));
        write(d("DST/E"), "a file");
        session.exit_message.clear();
        for (int k : run.keys) console.push_key(k);
        console.push_wait(100000000);
        EXPECT_EQ(start(run.args), command::kBatchIncomplete) << run.said;
        EXPECT_EQ(session.exit_message, run.said);
        // A refusal must also leave the disk alone: the file deep in T survives RD, and the file E
        // at the destination is not replaced by a directory.
        EXPECT_EQ(read(c("SRC/T/IN/t.txt")), "t") << run.said;
        EXPECT_EQ(read(d("DST/E")), "a file") << run.said;
        EXPECT_FALSE(fs::exists(c("SRC/NEW"))) << run.said;
    }
}

TEST_F(BatchRun, WhatSucceedsStillEndsWithStatusZero) {
    struct Case {
        std::vector<std::string> args;
        std::vector<int> keys;
        // An empty path means that only the status and the empty exit message are checked.
        fs::path made;  // what the run leaves, when it makes something
    } cases[] = {
        {{"MD", "C:\\SRC\\NEW"}, {'y'}, c("SRC/NEW")},
        {{"MD", "C:\\SRC\\T"}, {}, c("SRC/T")},  // there already
        {{"CD", "C:\\SRC\\T"}, {}, {}},
        {{"DIR", "C:\\SRC\\*.TXT"}, {}, {}},
        {{"TOUCH", "C:\\SRC\\*.*"}, {}, {}},
        {{"CS", "C:\\SRC\\T", "D:\\DST", "/A"}, {}, d("DST/T/t.txt")},
        {{"CHMOD", "C:\\SRC\\*.TXT", "+R"}, {}, {}},
    };
    for (const Case& run : cases) {
        fs::remove_all(c("SRC"));
        write(c("SRC/A.TXT"), "a");
        write(c("SRC/T/t.txt"), "t");
        fs::create_directories(d("DST"));
        session.exit_message.clear();
        for (int k : run.keys) console.push_key(k);
        console.push_wait(100000000);
        EXPECT_EQ(start(run.args), 0) << run.args[0] << ": " << session.exit_message;
        EXPECT_TRUE(session.exit_message.empty()) << session.exit_message;
        if (!run.made.empty()) {
            EXPECT_TRUE(fs::exists(run.made)) << run.made;
        }
    }
}

TEST_F(BatchRun, ExcludedFilesStayAndAMissingDestinationIsCreatedAfterYes) {
    write(c("SRC/KEEP.BAK"), "k");
    write(c("SRC/GO.TXT"), "g");
    // Answers the question about D:\out\new; neither of its two levels exists yet.
    console.push_key('y');
    console.push_wait(100000000);
    EXPECT_EQ(start({"move", "c:\\src\\*.*", "d:\\out\\new", "!*.BAK"}), 0);
    EXPECT_EQ(read(d("out/new/GO.TXT")), "g");  // made with the names as typed
    EXPECT_FALSE(fs::exists(c("SRC/GO.TXT")));
    EXPECT_TRUE(fs::exists(c("SRC/KEEP.BAK")));
}

TEST_F(BatchRun, SourceAndDestinationAreMatchedAgainstTheHostNames) {
    write(c("My Notes/a.txt"), "a");
    fs::create_directories(d("Long Target Dir"));
    console.push_wait(100000000);
    EXPECT_EQ(start({"copy", "c:\\my notes\\*.*", "D:\\long target dir"}), 0);
    EXPECT_EQ(read(d("Long Target Dir/a.txt")), "a");
    // Counts the entries in the root of D:. One means the existing directory was found despite the
    // different case; a second would be a new "long target dir" beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(d()), fs::directory_iterator()), 1);  // nothing made
}

TEST_F(BatchRun, AnInvalidOptionEndsWithStatusOneAfterSayingThereIsNoHelp) {
    write(c("SRC/A.TXT"));
    // Status 1 stands for arguments that can't be used, as against 2 for a run that left work
    // undone.
    EXPECT_EQ(start({"COPY", "C:\\SRC\\*.*", "/Q"}), 1);
    EXPECT_NE(session.exit_message.find("Unknown option /Q"), std::string::npos) << session.exit_message;
    EXPECT_TRUE(row_has(22, "No help file to display..."));
    EXPECT_TRUE(children.starts.empty());
}

TEST_F(BatchRun, AServerNameHandsOverToTheServerSetUp) {
    std::string asked;
    // Replaces the real server set-up, but sets the server name and both session flags, which the
    // start relies on to see that a server is running.
    session.netbios_switch_hook = [&](const std::string& argument) {
        asked = argument;
        session.server_name = "HOST";
        session.netbios_session = session.netbios_server = true;
    };
    write(c("A.TXT"));
    console.push_wait(100000000);
    // A server goes on with the interactive start instead of ending.
    EXPECT_EQ(start({"DEL", "*.*", "/s=HOST"}), -200);
    // The hook gets the argument whole, with its "/s=" and in the case it was typed.
    EXPECT_EQ(asked, "/s=HOST");
    EXPECT_EQ(session.server_name, "HOST");
    EXPECT_TRUE(fs::exists(c("A.TXT")));  // no command runs in a session
    EXPECT_FALSE(session.batch_mode);     // so its end asks the quit question
}

TEST_F(BatchRun, ABreakEndsTheRunAtOnceWithTheStatusOfAnInterrupt) {
    write(c("SRC/A.TXT"), "a");
    fs::create_directories(d("DST"));
    console.push_break();
    // 130 is the shell convention for an interrupt: 128 plus signal number 2.
    EXPECT_EQ(start({"COPY", "C:\\SRC\\*.*", "D:\\DST"}), 130);
    EXPECT_FALSE(fs::exists(d("DST/A.TXT")));
}

TEST_F(BatchRun, ChmodTakesItsFlagsFromTheArguments) {
    write(c("A.BAK"));
    write(c("B.TXT"));
    console.push_wait(100000000);
    EXPECT_EQ(start({"CHMOD", "*.BAK", "+R"}), 0);
    uint8_t attr = 0;
    dosfs.get_attributes("C:\\A.BAK", attr);
    EXPECT_EQ(attr & 0x01, 0x01);
    // attr still holds bit 0x01 from A.BAK, so the next check passes only if this call really
    // stores the attributes of B.TXT.
    dosfs.get_attributes("C:\\B.TXT", attr);
    EXPECT_EQ(attr & 0x01, 0);
}

}  // namespace
}  // namespace kelpo::testing
