// The command history: 20 lines kept, recall wraps both ways, a recalled line run again is not
// stored twice, and the recalled line is shown on row 20.
#include <gtest/gtest.h>

#include "platform/terminal/headless_console.h"
#include "toolkit/command_history.h"
#include "toolkit/ui.h"

using namespace kelpo;
using namespace kelpo::toolkit;

namespace {

struct CommandHistoryTest : ::testing::Test {
    platform::TestClock clock;
    platform::HeadlessConsole con{&clock};
    Ui ui{con, clock};
    CommandHistory h;
    std::string recall(int direction) {
        std::string text;
        h.recall_from_history(ui, direction, text);
        return text;
    }
};

TEST_F(CommandHistoryTest, RecallGoesBackFromTheNewestAndWraps) {
    for (const char* line : {"one", "two", "three"}) h.record_in_history(line);
    EXPECT_EQ(recall(-1), "three");
    EXPECT_EQ(recall(-1), "two");
    EXPECT_EQ(recall(-1), "one");
    EXPECT_EQ(recall(-1), "three");  // past the oldest
    EXPECT_EQ(recall(1), "one");     // past the newest
    EXPECT_EQ(con.video().text_at(20, 3, 4), "one ");
}

TEST_F(CommandHistoryTest, EmptyLinesAndTheLineJustRecalledAreNotStored) {
    h.record_in_history("");
    EXPECT_EQ(h.count(), 0);
    std::string text = "untouched";
    h.recall_from_history(ui, -1, text);  // nothing to recall
    EXPECT_EQ(text, "untouched");
    h.record_in_history("dir");
    h.record_in_history("ls");
    EXPECT_EQ(recall(-1), "ls");
    h.record_in_history("ls");  // run again as recalled
    EXPECT_EQ(h.count(), 2);
}

TEST_F(CommandHistoryTest, TheTwentyFirstLinePushesOutTheOldest) {
    for (int i = 1; i <= CommandHistory::kLines + 1; ++i) h.record_in_history("line " + std::to_string(i));
    EXPECT_EQ(h.count(), CommandHistory::kLines);
    EXPECT_EQ(recall(1), "line 2");  // the oldest kept, reached by wrapping forward
    EXPECT_EQ(recall(-1), "line 21");
}

TEST_F(CommandHistoryTest, ALongerLineIsBlankedBeforeAShorterOneIsShown) {
    h.record_in_history("a much longer line");
    h.record_in_history("short");
    recall(-1);
    recall(-1);
    recall(-1);
    EXPECT_EQ(con.video().text_at(20, 3, 18), "short             ");
}

}  // namespace
