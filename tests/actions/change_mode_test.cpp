// The attribute changes of CHMOD applied to files marked H.
#include "actions/actions_fixture.h"
#include "actions/passes.h"

namespace kelpo::testing {
namespace {

// The changes are applied in order to before and must give after.
struct LetterCase {
    std::vector<std::string> changes;
    uint8_t before, after;
};

TEST(ChangedAttributes, LettersSignsAndOrder) {
    // The first two cases differ just in order: the last change to a letter wins, so 0x20 stays
    // 0x20 or becomes 0x21. Lower case counts as upper case, and the last case clears 0xA7, the
    // five bits 0x80, 0x20, 0x04, 0x02 and 0x01 together.
    const LetterCase cases[] = {
        {{"+R", "-R"}, 0x20, 0x20},
        {{"-R", "+R"}, 0x20, 0x21},
        {{"+Y"}, 0x00, 0x04},
        {{"+S"}, 0x00, 0x80},
        {{"+H", "-A"}, 0x20, 0x02},
        {{"+r", "+a"}, 0x00, 0x21},
        {{"+Q", "R", "*A", ""}, 0x20, 0x20},  // unknown letters and items without a sign change nothing
        {{"-S", "-Y", "-H", "-R", "-A"}, 0xA7, 0x00},
    };
    for (const auto& c : cases) EXPECT_EQ(actions::changed_attributes(c.before, c.changes), c.after);
}

using ChangeMode = ActionsFixture;

// Runs the pass directly on one marked and one unmarked file.
TEST_F(ChangeMode, MarkedFilesTakeTheChangesAndKeepTheirMarks) {
    write_file(src("A.TXT"), "a");
    write_file(src("B.TXT"), "b");
    load_both();
    mark(session.pane1, "A.TXT", 'H');
    session.attribute_changes = {"+R", "+H"};
    idle();
    actions::MarkProcessor mp(session, printer);
    actions::change_mode_pass(mp, session.pane1, session.pane1.file_list);
    uint8_t a = 0, b = 0;
    dosfs.get_attributes("C:\\SRC\\A.TXT", a);
    dosfs.get_attributes("C:\\SRC\\B.TXT", b);
    // Masked to the two bits under change, as the files may carry others.
    EXPECT_EQ(a & 0x03, 0x03);
    EXPECT_EQ(b & 0x03, 0x00);
    // The pane's entry must follow the file, or the display would show old attributes.
    EXPECT_EQ(entry(session.pane1, "A.TXT")->attr & 0x03, 0x03);
    EXPECT_EQ(entry(session.pane1, "A.TXT")->mark, 'H');
    EXPECT_EQ(mp.state.progress_row, 8);
    // The pane's entry colours are back.
    EXPECT_EQ(ui.colors[config::scrn_oldinfo_for], config::kColorSlots[config::scrn_oldinfo_for].default_color);
}

}  // namespace
}  // namespace kelpo::testing
