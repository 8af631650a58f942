// The level property dialog on the content's "dialogs.properties": what it shows, what "ok" writes
// back and what "cancel" leaves, and the editor's "properties" command running it.
#include "game/editor/propertydialog.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/editortest.h"

namespace tev::test {
namespace {

// Opens the property dialog on a field, changes its controls and ends it, then compares the field
// with what was entered. The dialog takes its values from the field when it is made, so a test
// sets the field before open(). Until the dialog ends with "ok" the field stays as it was. The
// last test goes through the editor's command instead and so edits the board's own field.
class PropertyDialogTest : public EditorTest {
protected:
    // Emplacing destroys an earlier dialog first, so a test may open several in turn. The fixture
    // owns the dialog; the root is only handed its address.
    void open()
    {
        dialog.emplace(&edited, CIIndependent(SkinPath(PropertyDialog::skin_path)));
        ui->root()->attach(&*dialog);
    }
    void TearDown() override
    {
        // The dialog goes first, while the base fixture's interface still stands.
        dialog.reset();
        EditorTest::TearDown();
    }

    // What the item's texts show: every variable answers the caption.
    static std::string caption(const SharedPtr<Sprite>& item)
    {
        std::string out;
        return item && item->query_data("caption", out) ? out : "<none>";
    }

    // Declared before the dialog, which holds its address, so that it is destroyed after it.
    Field edited;
    std::optional<PropertyDialog> dialog;
};

TEST_F(PropertyDialogTest, ANewFieldShowsItsDefaultsAndTheThreeRules)
{
    open();
    EXPECT_EQ(dialog->m_time.text(), "240000");
    EXPECT_EQ(dialog->m_tokens.text(), "5");
    // The items are fetched by index below, so a wrong count ends the test here.
    ASSERT_EQ(dialog->m_rules.count(), 3);
    EXPECT_EQ(caption(dialog->m_rules.item(0)), "Normal");
    EXPECT_EQ(caption(dialog->m_rules.item(1)), "Trail");
    EXPECT_EQ(caption(dialog->m_rules.item(2)), "Fight");
    EXPECT_EQ(dialog->m_rules.selected(), 0);
    // The item's text sprite shows the caption.
    auto* text = dynamic_cast<TextSprite*>(dialog->m_rules.item(1)->find(StrCache("caption"), false));
    ASSERT_NE(text, nullptr);
    std::string shown;
    EXPECT_TRUE(text->query_data("anything", shown));
    EXPECT_EQ(shown, "Trail");
}

TEST_F(PropertyDialogTest, TheFieldsValuesAreShownAsTheyAre)
{
    edited.m_time_limit = 90000;
    edited.m_rules = gr_fight;
    edited.m_kind_count = 7;
    open();
    EXPECT_EQ(dialog->m_time.text(), "90000");
    // The selected index follows the order of the lines: Normal 0, Trail 1, Fight 2.
    EXPECT_EQ(dialog->m_rules.selected(), 2);
    EXPECT_EQ(dialog->m_tokens.text(), "7");
}

TEST_F(PropertyDialogTest, OkReadsTheNumbersAndCapsOnlyTheTime)
{
    struct Case {
        const char* time;
        int stored;
    };
    // A suffix picks the base: 1000h is 4096, 101b is 5 and 17o is 15. Reading stops at a
    // character that does not fit, so 12x gives 12, and empty text gives 0. Values above 600000
    // are cut to it, while -1000 is kept, as there is no lower limit.
    for (const Case& c : {Case{"1000h", 4096}, Case{"700000", 600000}, Case{"600000", 600000}, Case{"600001", 600000},
                          Case{"", 0}, Case{"-1000", -1000}, Case{"101b", 5}, Case{"17o", 15}, Case{"12x", 12}}) {
        // Put back each time, because several cases store the same 600000 and could otherwise pass
        // on an earlier result.
        edited.m_time_limit = 240000;
        open();
        dialog->m_time.set_text(c.time);
        dialog->m_tokens.set_text("9zz");
        dialog->end(Dialog::result_ok());
        EXPECT_EQ(edited.m_time_limit, c.stored) << '"' << c.time << '"';
        EXPECT_EQ(edited.m_kind_count, 9) << "stored as read";
        EXPECT_FALSE(dialog->is_attached());
    }
}

TEST_F(PropertyDialogTest, TrailChosenWithOkSetsTheRules)
{
    open();
    dialog->m_rules.select(1);
    dialog->end(Dialog::result_ok());
    EXPECT_EQ(edited.m_rules, gr_trail);
}

TEST_F(PropertyDialogTest, CancelAfterEditingEverythingChangesNothing)
{
    // Trail differs from both the default and the line chosen below, so either kind of overwrite
    // would show.
    edited.m_rules = gr_trail;
    open();
    dialog->m_time.set_text("1234");
    dialog->m_rules.select(2);
    dialog->m_tokens.set_text("3");
    dialog->end(Dialog::result_cancel());
    EXPECT_EQ(edited.m_time_limit, 240000);
    EXPECT_EQ(edited.m_rules, gr_trail);
    EXPECT_EQ(edited.m_kind_count, 5);
}

TEST_F(PropertyDialogTest, OkWithNoRulesSelectedKeepsTheRules)
{
    edited.m_rules = gr_fight;
    open();
    // An index of -1 clears the selection. The new time shows that "ok" still writes the other
    // values.
    dialog->m_rules.select(-1);
    dialog->m_time.set_text("5000");
    dialog->end(Dialog::result_ok());
    EXPECT_EQ(edited.m_rules, gr_fight);
    EXPECT_EQ(edited.m_time_limit, 5000);
}

TEST_F(PropertyDialogTest, TheButtonsEndOnALaterStepAndTheFirstEndWins)
{
    open();
    dialog->m_time.set_text("30000");
    // Both clicks come before any step, so two ends are waiting; the one from "ok" was asked for
    // first and decides the result.
    dialog->m_ok.m_click.emit();
    dialog->m_cancel.m_click.emit();
    EXPECT_EQ(dialog->result(), Dialog::result_none()) << "not inside the click";
    EXPECT_EQ(edited.m_time_limit, 240000);
    // Stepping goes on until the dialog has left the root, which is the sign that its end has run.
    Mainframe::instance()->run_while([this] { return dialog->is_attached(); });
    EXPECT_EQ(dialog->result(), Dialog::result_ok());
    EXPECT_EQ(edited.m_time_limit, 30000);
}

// The chosen rule's line carries the skin's mark, and only that line: the quads drawn in the mark's
// colour, in screen pixels, against each line's middle.
TEST_F(PropertyDialogTest, TheChosenRuleAloneIsMarked)
{
    open();
    const Sprite* mark_sprite = dialog->m_rules.item(0)->find(StrCache("mark"), false);
    ASSERT_NE(mark_sprite, nullptr);
    // Packed the same way as the vertex colours, so the two can be compared exactly.
    const u32 mark = DXArtist::pack(mark_sprite->color());
    // The order moves the mark both down and up the list, starting from the line selected by
    // default.
    for (int chosen : {0, 2, 1}) {
        SCOPED_TRACE(chosen);
        dialog->m_rules.select(chosen);
        // Without this the quads of the previous choice would be counted again.
        adapter.device->clear_draws();
        ASSERT_TRUE(artist->begin_scene());
        ui->root()->render(*artist);
        artist->end_scene();
        std::vector<int> marked;
        for (int i = 0; i < dialog->m_rules.count(); ++i) {
            // The line's middle on screen.
            const Recti line = dialog->m_rules.item(i)->parent_rect();
            Vector2<int> middle(line.x + line.width / 2, line.y + line.height / 2);
            // The middle was worked out in the list's own coordinates; this turns it into screen
            // pixels in place, to match the vertices.
            dialog->m_rules.to_screen(middle);
            for (const gfx::DrawRecord& d : adapter.device->draws()) {
                const std::vector<gfx::DeviceVertex> v = d.primitive_vertices();
                bool covers = false;
                // Six vertices, two triangles, make one quad, and a shorter rest is passed over.
                for (std::size_t q = 0; q + 6 <= v.size() && !covers; q += 6) {
                    if (v[q].color != mark)
                        continue;
                    // The box around all six vertices is built up from the first, so their order
                    // does not matter.
                    float x0 = v[q].x, y0 = v[q].y, x1 = x0, y1 = y0;
                    for (std::size_t j = q; j < q + 6; ++j) {
                        x0 = std::min(x0, v[j].x), x1 = std::max(x1, v[j].x);
                        y0 = std::min(y0, v[j].y), y1 = std::max(y1, v[j].y);
                    }
                    covers = x0 <= float(middle.x) && float(middle.x) <= x1 && y0 <= float(middle.y) &&
                             float(middle.y) <= y1;
                }
                if (covers) {
                    marked.push_back(i);
                    // One covering draw is enough; going on could list the same line twice.
                    break;
                }
            }
        }
        // Comparing the whole list catches a missing mark, a second one and one on the wrong line.
        EXPECT_EQ(marked, std::vector<int>{chosen});
    }
}

TEST_F(PropertyDialogTest, ThePropertiesCommandRunsTheDialogOverTheEditor)
{
    board(3, 3);
    // Once the dialog is up: a new time and the fight rules, then ok.
    PropertyDialog* seen = nullptr;
    // Added before the command, because the command returns only once the dialog has ended, so the
    // task has to act from within it. It repeats until the dialog appears, and `seen` limits it to
    // acting once.
    Mainframe::instance()->add_task(
        [&] {
            for (Control* c : frame->children())
                if (auto* d = dynamic_cast<PropertyDialog*>(c); d && !seen) {
                    seen = d;
                    // The dialog works on the frame's field itself, not on a copy.
                    EXPECT_EQ(d->m_field, &field());
                    d->m_time.set_text("45000");
                    d->m_rules.select(2);
                    d->m_ok.m_click.emit();
                }
        },
        0, 10, Mainframe::periodic);
    frame->on_command(StrCache("properties"));
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(field().m_time_limit, 45000);
    EXPECT_EQ(field().m_rules, gr_fight);
    for (Control* c : frame->children())
        EXPECT_EQ(dynamic_cast<PropertyDialog*>(c), nullptr) << "gone with the command";
}

} // namespace
} // namespace tev::test
