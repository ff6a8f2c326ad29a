// Printing: page layout, line cutting and the print pass, with the test printer.
#include "actions/actions_fixture.h"
#include "actions/passes.h"
#include "toolkit/text.h"

namespace kelpo::testing {
namespace {

using Print = ActionsFixture;

// Splits a job at each CR LF and keeps whatever follows the last one as a final element, so the
// result is never empty. A job that ends in a form feed therefore gives "\f" as its last line, and
// the line counts below include it.
std::vector<std::string> lines_of(const std::string& job) {
    std::vector<std::string> out;
    size_t at = 0;
    while (true) {
        size_t end = job.find("\r\n", at);
        if (end == std::string::npos) {
            out.push_back(job.substr(at));  // what follows the last line end
            return out;
        }
        out.push_back(job.substr(at, end - at));
        at = end + 2;
    }
}

// Ends lines with a bare LF, so the CR LF pairs found in the job come from the printing. The size
// for n = 100 is 9 × 12 + 90 × 13 + 14 = 1292 bytes, the figure checked in the header.
std::string numbered_lines(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "text line " + std::to_string(i) + "\n";
    return s;
}

TEST_F(Print, AHundredLineFilePrintsOnTwoPages) {
    write_file(src("R.TXT"), numbered_lines(100));
    ASSERT_EQ(actions::print_file(session, printer, "C:\\SRC\\R.TXT"), 0);
    ASSERT_EQ(printer.jobs.size(), 1u);
    auto l = lines_of(printer.jobs[0]);
    // Page 1 fills 66 lines: 4 of header, 58 of text and 4 blank. Page 2 has 4 of header and the
    // remaining 42 of text, and the last 1 is the form feed.
    ASSERT_EQ(l.size(), 66u + 4u + 42u + 1u);
    EXPECT_EQ(l[0].size(), 80u);
    EXPECT_EQ(l[0].substr(0, 15), "File    : R.TXT");
    EXPECT_EQ(l[0].substr(69), "Page : 1   ");
    EXPECT_EQ(l[1].substr(0, 20), "Size    : " + toolkit::format_figure(1292, 10));
    EXPECT_EQ(l[2].substr(63, 17), "03/05/92 14:07:09");
    EXPECT_EQ(l[3], "");
    EXPECT_EQ(l[4], "text line 1");
    EXPECT_EQ(l[61], "text line 58");
    // The blank lines fill page 1 up to its 66 lines; the next header follows them with no form
    // feed between.
    for (int i = 62; i < 66; ++i) EXPECT_EQ(l[static_cast<size_t>(i)], "") << i;
    EXPECT_EQ(l[66].substr(69, 8), "Page : 2");
    EXPECT_EQ(l[70], "text line 59");
    EXPECT_EQ(l[111], "text line 100");
    EXPECT_EQ(l[112], "\f");
}

TEST_F(Print, LongLinesAreCutAt80AndLineEndsDropped) {
    std::string a(200, 'a');
    std::string b(80, 'b');
    write_file(src("L.TXT"), a + "\n" + b + "\r\n" + "dos line\r\n" + "last without end");
    ASSERT_EQ(actions::print_file(session, printer, "C:\\SRC\\L.TXT"), 0);
    auto l = lines_of(printer.jobs.at(0));
    // After the 4 header lines, the 200 characters take three lines (80 + 80 + 40), the other
    // three texts one each, and the form feed the last.
    ASSERT_EQ(l.size(), 4u + 3u + 1u + 1u + 1u + 1u);
    EXPECT_EQ(l[4], std::string(80, 'a'));
    EXPECT_EQ(l[5], std::string(80, 'a'));
    EXPECT_EQ(l[6], std::string(40, 'a'));
    EXPECT_EQ(l[7], b);  // no empty line after a line of exactly 80
    EXPECT_EQ(l[8], "dos line");
    EXPECT_EQ(l[9], "last without end");
    EXPECT_EQ(l[10], "\f");
}

TEST_F(Print, AnEmptyFilePrintsOneHeaderAndAFormFeed) {
    write_file(src("E.TXT"), "");
    ASSERT_EQ(actions::print_file(session, printer, "C:\\SRC\\E.TXT"), 0);
    auto l = lines_of(printer.jobs.at(0));
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[4], "\f");
    // A file that cannot be opened adds no job, so the count stays at the one from the empty file.
    EXPECT_EQ(actions::print_file(session, printer, "C:\\SRC\\NONE.TXT"), actions::kPrintCannotOpen);
    EXPECT_EQ(printer.jobs.size(), 1u);
}

TEST_F(Print, ThePassPrintsEachMarkedFileAsOneJobAndUnmarksIt) {
    write_file(src("A.TXT"), "a\n");
    write_file(src("B.TXT"), "b\n");
    write_file(src("C.TXT"), "c\n");
    load_both();
    mark(session.pane1, "A.TXT", 'P');
    mark(session.pane1, "C.TXT", 'P');
    idle();
    actions::MarkProcessor mp(session, printer);
    // The pass is called directly because a whole run reads the directories again, and the mark
    // check below would then see fresh entries.
    EXPECT_EQ(actions::print_pass(mp, session.pane1, session.pane1.file_list, session.pane1.path),
              actions::PassResult::done);
    ASSERT_EQ(printer.jobs.size(), 2u);
    // B.TXT is unmarked, so the second job is C.TXT.
    EXPECT_NE(printer.jobs[1].find("\r\nc\r\n\f"), std::string::npos);
    EXPECT_EQ(entry(session.pane1, "A.TXT")->mark, ' ');
    // The total counts marked files, not the three listed.
    EXPECT_EQ(RecordingConsole::text_at(console.between_files, 9, 3, 30), "Printing     2 of     2 :C.TXT");
}

TEST_F(Print, APrinterFaultIsShownInTheProgressWindow) {
    write_file(src("A.TXT"), "a\n");
    load_both();
    mark(session.pane1, "A.TXT", 'P');
    printer.fail_start = true;
    // A failed start goes straight to this box, with no offer to print again before it.
    answer('\r');  // the Processing Error box
    run();
    EXPECT_TRUE(seen("Printer error."));
    EXPECT_TRUE(seen("A processing error has occured"));
}

// A printer command that ran and failed is a device error in kelpo: the window offers only to
// continue, and Enter prints the file again; Esc gives up with the pass's own message. A command
// that cannot be started never opens it (a retry could not mend it).
TEST_F(Print, APrinterThatRanAndFailedOffersToPrintAgain) {
    write_file(src("A.TXT"), "a\n");
    struct Case {
        const char* name;
        bool fail_start;
        // How many attempts fail at their end before one succeeds; with 2, two Enters lead to the
        // third attempt, which leaves the single job expected.
        int fail_ends;
        // Keys for the retry window come first, then one for the Processing Error box where the
        // case ends in an error.
        std::vector<int> keys;
        size_t jobs;
        bool window, error;
    } cases[] = {
        {"Enter prints again", false, 1, {'\r'}, 1, true, false},
        {"failing again asks again", false, 2, {'\r', '\r'}, 1, true, false},
        {"Esc gives up", false, 1, {27, '\r'}, 0, true, true},
        {"not started: no window", true, 0, {'\r'}, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The screens and jobs gather across cases, so without clearing them an earlier case's
        // window or job would count for this one.
        console.screens.clear();
        printer.jobs.clear();
        printer.fail_start = c.fail_start;
        printer.fail_ends = c.fail_ends;
        load_both();
        mark(session.pane1, "A.TXT", 'P');
        for (int k : c.keys) answer(k);
        console.push_wait(10);  // then nothing more is typed
        actions::MarkProcessor mp(session, printer);
        actions::print_pass(mp, session.pane1, session.pane1.file_list, session.pane1.path);
        EXPECT_EQ(printer.jobs.size(), c.jobs);
        EXPECT_EQ(seen("Printer out of paper"), c.window);
        EXPECT_EQ(seen("Hit <RETURN> to continue"), c.window);
        EXPECT_EQ(seen("Printer error."), c.error);
        EXPECT_FALSE(seen("Abort the program"));
    }
}

}  // namespace
}  // namespace kelpo::testing
