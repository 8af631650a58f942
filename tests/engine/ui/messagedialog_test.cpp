/*
 * Runs message and help dialogs on the test UI and checks how a run ends, what the dialogs read
 * from their content nodes and where the help is placed. A test schedules input with at() and then
 * calls run_modal, which does not return until the dialog has ended, so the scheduled actions work
 * inside that run. A button's click only posts the end; the result comes back from run_modal and
 * through m_ended. The help tests build on the message fixture and its content.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/res/res.h"
#include "engine/res/filesource.h"
#include "engine/sprites/art.h"
#include "engine/sprites/textsprite.h"
#include "engine/ui/button.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/helpdialog.h"
#include "engine/ui/messagedialog.h"
#include "tests/engine/render/probeartist.h"
#include "tests/engine/ui/dialogtest.h"

namespace tev::test {
namespace {

using testing::ElementsAre;

class MessageTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Two buttons at (110, 160) and (210, 160) on the screen; the note is no button.
        attach("question : dialog { x 100\n y 100\n sx 300\n sy 100\n"
               "  legend : control { sx 300\n sy 50 }\n"
               "  yes <button> : button { x 10\n y 60\n sx 60\n sy 20 }\n"
               "  note : control { }\n"
               "  no <button> : button { x 110\n y 60\n sx 60\n sy 20 }\n"
               "}\n"
               "notice : dialog { legend : control { } }\n"
               "hinted : ui.help_dialog { reference : text_sprite { text \"See: \" } }\n");
    }

    // The ends of a dialog, in order.
    std::vector<std::string>& note_ends(Dialog& d)
    {
        sign_instant(d.m_ended, this, [this](StrCache r) { ends.push_back(r.str()); });
        return ends;
    }

    std::vector<std::string> ends;
};

TEST_F(MessageTest, ButtonsComeFromTheChildrenMarkedButton)
{
    MessageDialog d{CIIndependent("question")};
    ASSERT_EQ(d.buttons().size(), 2u);
    EXPECT_EQ(d.buttons()[0]->path().str(), "question.yes");
    EXPECT_EQ(d.buttons()[1]->path().str(), "question.no");
    EXPECT_EQ(d.legend().path().str(), "question.legend");
    EXPECT_EQ(d.legend().size(), (Vector2<int>{300, 50}));

    // A second read replaces the buttons instead of adding a second row.
    d.set_path(SkinPath("question"));
    EXPECT_EQ(d.buttons().size(), 2u);
    // The legend and the two buttons make 3; "note" is neither, so no child is made for it.
    EXPECT_EQ(d.children().size(), 3u);
}

TEST_F(MessageTest, ClickedButtonEndsTheRunOnTheNextStep)
{
    MessageDialog d{CIIndependent("question")};
    note_ends(d);
    // Starts true, so the test also fails if the scheduled click never runs.
    bool ended_during_click = true;
    at(50, [&] {
        // x 215 lies in "no", which covers x 210..269. Inside the action the dialog must still be
        // attached and without a result.
        click({215, 165});
        ended_during_click = d.result() != Dialog::result_none() || !d.is_attached();
    });
    EXPECT_EQ(d.run_modal(&root()), StrCache("no"));
    EXPECT_FALSE(ended_during_click);
    EXPECT_THAT(ends, ElementsAre("no"));
}

TEST_F(MessageTest, WithoutButtonsOnlyTheOwnerOrAStopEndsTheRun)
{
    MessageDialog d{CIIndependent("notice")};
    EXPECT_TRUE(d.buttons().empty());
    const int start = clock_->now();
    at(300, [&] { d.end(StrCache("later")); });
    EXPECT_EQ(d.run_modal(&root()), StrCache("later"));
    EXPECT_GE(clock_->now() - start, 300);

    // The same dialog runs again, and the result of the first run does not carry over.
    at(100, [] { Mainframe::instance()->stop(); });
    EXPECT_EQ(d.run_modal(&root()), Dialog::result_cancel());
}

// The click's end is still posted when the owner detaches the dialog: it ends the dialog once,
// during the detach, and nothing is logged.
TEST_F(MessageTest, PendingButtonEndRunsOnceWhenTheDialogIsDetached)
{
    MessageDialog d{CIIndependent("question")};
    note_ends(d);
    root().attach(&d);
    LogCapture errors("error");
    click({115, 165});
    // The first click's end is still waiting, so the second must not lead to another entry in
    // ends.
    click({115, 165});
    EXPECT_TRUE(ends.empty());
    root().detach(&d);
    EXPECT_THAT(ends, ElementsAre("yes"));
    EXPECT_EQ(d.result(), StrCache("yes"));
    EXPECT_EQ(errors.text(), "");
}

// The usual question: an exclusive dialog whose buttons answer to keys. Its buttons listen above
// it; a hot key of the same name below the dialog never hears the key.
TEST_F(MessageTest, ExclusiveDialogsHotKeysAnswerAndNothingBelowDoes)
{
    attach("confirm : dialog { exclusive true\n sx 300\n sy 100\n legend : control { }\n"
           "  ok <button> : button { keys \"{ key_enter }\" }\n"
           "  cancel <button> : button { x 100\n keys \"{ key_escape }\" }\n"
           "}\n"
           "back : button { x 400\n y 400\n keys \"{ key_escape }\" }\n");
    Button back{CIIndependent("back")};
    int backs = 0;
    sign_instant(back.m_click, this, [&] { ++backs; });
    // Attached before the dialog, so the listener of "back" lies below those the dialog's buttons
    // add.
    root().attach(&back);
    MessageDialog d{CIIndependent("confirm")};
    at(50, [&] { ui->on_key(key_escape, ks_press); });
    EXPECT_EQ(d.run_modal(&root()), StrCache("cancel"));
    EXPECT_EQ(backs, 0);
    EXPECT_EQ(ui->key_listeners().back(), &back) << "the dialog's listeners are gone with it";
    root().detach(&back);
}

TEST_F(MessageTest, FadeMessageDialogFadesInOnEveryAttach)
{
    FadeMessageDialog d{CIIndependent("notice")};
    // The second round shows that attaching starts the fade at 0 again, although the first round
    // left the dialog at full alpha. tick_timers follows each advance so that the fade takes up
    // the new time.
    for (int round = 0; round < 2; ++round) {
        root().attach(&d);
        EXPECT_EQ(d.color(), Color(1, 1, 1, 0)) << round;
        clock_->advance(500);
        ui->tick_timers();
        EXPECT_GT(d.color().a, 0.5f);
        EXPECT_LT(d.color().a, 1.0f);
        clock_->advance(500);
        ui->tick_timers();
        EXPECT_EQ(d.color(), Color(1, 1, 1, 1)) << round;
        root().detach(&d);
    }
}

class HelpTest : public MessageTest {
protected:
    // The quads of one frame of the control's tree.
    static std::size_t drawn_quads(Control& c)
    {
        ProbeArtist artist;
        artist.begin_scene();
        c.render(artist);
        artist.end_scene();
        std::size_t vertices = 0;
        for (const ProbeArtist::Batch& b : artist.batches)
            vertices += b.vertices.size();
        // A quad has four vertices, so the result does not depend on how the quads were split into
        // batches.
        return vertices / 4;
    }
};

TEST_F(HelpTest, KeyPressLeavesItOpenAndItsReleaseEndsIt)
{
    HelpDialog h{CIIndependent("ui.help_dialog")};
    bool open_after_press = false;
    at(50, [&] {
        ui->on_key(key_a, ks_press);
        // Read inside the action, because the dialog is closed by the time run_modal returns.
        open_after_press = h.is_attached();
        ui->on_key(key_a, ks_release);
    });
    EXPECT_EQ(h.run_modal(&root()), Dialog::result_ok());
    EXPECT_TRUE(open_after_press);
}

// The right press runs the help modally and returns only when that button is released.
TEST_F(HelpTest, RightPressHoldsTheHelpOpenUntilTheRelease)
{
    attach("helpful : button { x 100\n y 100\n sx 60\n sy 20\n help \"Saves the game.\" }\n");
    Button b{CIIndependent("helpful")};
    int clicks = 0;
    sign_instant(b.m_click, this, [&] { ++clicks; });
    root().attach(&b);
    ui->on_mouse_move({110, 110});
    const std::size_t children = root().children().size();

    std::vector<std::string> seen;
    // Fires while the help is still running inside the press: it looks at the focused dialog, then
    // sends the release that lets the press return.
    at(200, [&] {
        auto* help = dynamic_cast<HelpDialog*>(ui->focus());
        seen.push_back(help ? "help: " + help->text().text() : "no help");
        window->key_signal.emit(key_mouse_right, ks_release);
    });
    window->key_signal.emit(key_mouse_right, ks_press);
    const int start = clock_->now();
    // The press waits in the queue until here; handling it runs the help modally, so this call
    // comes back only after the release at 200.
    run_posted();
    EXPECT_GE(clock_->now() - start, 200) << "the press returned only after the release";
    EXPECT_THAT(seen, ElementsAre("help: Saves the game."));
    EXPECT_EQ(root().children().size(), children);
    EXPECT_EQ(ui->focus(), nullptr);
    EXPECT_EQ(clicks, 0);
    root().detach(&b);
}

struct DialogPlaceCase {
    Vector2<int> mouse;
    Vector2<int> at;
};

TEST_F(HelpTest, PlacedNearTheMouseInsideTheParent)
{
    // The root is 640 × 480; the box is 280 × 72.
    const DialogPlaceCase cases[] = {
        {{5, 5}, {10, 10}},
        {{200, 100}, {180, 80}},
        {{635, 475}, {350, 398}},
    };
    // The corner goes 20 left of and above the mouse, then is held 10 away from the parent's
    // edges: 200, 100 gives 180, 80; 5, 5 would give -15, -15 and is held at 10, 10; 635, 475 is
    // held at 640 - 280 - 10 = 350 and 480 - 72 - 10 = 398.
    for (const DialogPlaceCase& c : cases) {
        HelpDialog h{CIIndependent("ui.help_dialog")};
        ui->on_mouse_move(c.mouse);
        root().attach(&h);
        EXPECT_EQ(h.position(), c.at) << c.mouse.x << "," << c.mouse.y;
        EXPECT_EQ(h.text().position(), (Vector2<float>{2, 2}));
        // The text keeps 2 free on every side: 280 - 4 = 276 and 72 - 4 = 68.
        EXPECT_EQ(h.text().size(), (Vector2<float>{276, 68}));
        root().detach(&h);
    }
}

TEST_F(HelpTest, ReferenceTextAndHelpTextJoinWithoutSeparator)
{
    HelpDialog h{CIIndependent("hinted")};
    h.set_text("Saves the game.");
    // The space between the two parts belongs to the reference text from the node, which set_text
    // leaves in front.
    EXPECT_EQ(h.text().text(), "See: Saves the game.");
}

// The program's help node: exclusive, its text in a generated font from the program folder.
TEST_F(HelpTest, ProgramsHelpNodeReadsWhole)
{
    // Comes before the dialog is made, since the dialog reads its font and frame while it is
    // built.
    use_program_art();
    HelpDialog h{CIIndependent("ui.help_dialog")};
    EXPECT_TRUE(h.exclusive());
    EXPECT_EQ(h.text().font_handle().name().str(), "data/fonts/sans_12.fnt");
    EXPECT_NE(h.text().font(), nullptr);
    ASSERT_NE(h.sprite(), nullptr);
    root().attach(&h);
    EXPECT_EQ(h.sprite()->size(), (Vector2<float>{280, 72})) << "the frame stretches over the box";
    // The text is drawn over the frame, one quad per glyph.
    const std::size_t frame_only = drawn_quads(h);
    // Two glyphs add two quads, as the count before was taken with no text set.
    h.set_text("Hi");
    EXPECT_EQ(drawn_quads(h), frame_only + 2);
    root().detach(&h);
}

} // namespace
} // namespace tev::test
