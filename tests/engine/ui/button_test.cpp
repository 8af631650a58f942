/*
 * Drives Button and CheckBox through the test dialog's UI with simulated mouse moves, keys and
 * clicks, then checks the signals and state that result. The button cases build their controls
 * from skin nodes set up by the fixture, while the check box cases use boxes made without a skin.
 * A button's click is counted during the input call itself, but a check box only posts its toggle,
 * which lands when the posted tasks run or when the box is detached or destroyed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "engine/sprites/sprite.h"
#include "engine/ui/button.h"
#include "engine/ui/checkbox.h"
#include "engine/ui/controliniter.h"
#include "tests/engine/render/probeartist.h"
#include "tests/engine/ui/dialogtest.h"

namespace tev::test {
namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

// A button that notes its help requests instead of running the help dialog.
class HelpNotes : public Button {
public:
    explicit HelpNotes(ControlIniter* initer) : Button(initer) {}
    // Some tests end with the button still attached to the root. Detaching in this body takes it
    // out while it is still a complete HelpNotes.
    ~HelpNotes() override { detach_from_parent(); }
    void show_help() override { ++helps; }
    int helps = 0;
};

class ButtonTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The first three nodes cover x 100 to 160 and y 100 to 120, so (110,110) hits them and
        // (5,5) misses.
        attach("escape_button : button { x 100\n y 100\n sx 60\n sy 20\n keys \"{ key_escape }\" }\n"
               "press_button : button { x 100\n y 100\n sx 60\n sy 20\n keys \"{ key_mouse_left }\" }\n"
               "plain_button : button { x 100\n y 100\n sx 60\n sy 20\n help \"Read me\" }\n"
               "two_keys : button { keys \"{ key_enter key_space }\" }\n"
               "bare_keys : button { keys \"\" }\n"
               "open_keys : button { keys \"{ key_enter\" }\n"
               "odd_keys : button { keys \"{ key_enter key_nowhere }\" }\n");
    }

    // Clicks counted on the button's signal.
    int& count_clicks(Button& b)
    {
        sign_instant(b.m_click, this, [this] { ++clicks; });
        return clicks;
    }

    int clicks = 0;
};

TEST_F(ButtonTest, HotKeyClicksOnThePressWithTheMouseElsewhere)
{
    HelpNotes b{CIIndependent("escape_button")};
    count_clicks(b);
    root().attach(&b);
    EXPECT_THAT(ui->key_listeners(), Contains(&b));
    // (5,5) lies outside the button, so the click that follows can only come through the key
    // listener.
    ui->on_mouse_move({5, 5});
    ui->on_key(key_escape, ks_press);
    EXPECT_EQ(clicks, 1);
    ui->on_key(key_escape, ks_release);
    EXPECT_EQ(clicks, 1);
    root().detach(&b);
    EXPECT_THAT(ui->key_listeners(), Not(Contains(&b)));
}

TEST_F(ButtonTest, MouseKeyAsHotKeyClicksOnThePressOnly)
{
    HelpNotes b{CIIndependent("press_button")};
    count_clicks(b);
    root().attach(&b);
    // With the mouse over the button, the left press could count both as hot key and as ordinary
    // click; the total must still be 1.
    ui->on_mouse_move({110, 110});
    ui->on_key(key_mouse_left, ks_press);
    EXPECT_EQ(clicks, 1);
    ui->on_key(key_mouse_left, ks_release);
    EXPECT_EQ(clicks, 1) << "the press never set the pressed state";
}

TEST_F(ButtonTest, KeyListsAsTheSkinGivesThem)
{
    HelpNotes plain{CIIndependent("plain_button")};
    EXPECT_TRUE(plain.keys().empty());
    EXPECT_EQ(plain.help(), "Read me");
    root().attach(&plain);
    EXPECT_THAT(ui->key_listeners(), Not(Contains(&plain))) << "no hot keys, no listener";

    HelpNotes two{CIIndependent("two_keys")};
    EXPECT_EQ(two.keys(), (std::set<Key>{key_enter, key_space}));
    EXPECT_EQ(two.help(), "");

    const char* const bad[] = {"bare_keys", "open_keys"};
    for (const char* node : bad) {
        EXPECT_THAT(making_error<HelpNotes>(SkinPath(node)), HasSubstr("unexcepted end of file reached.")) << node;
    }
    // An unknown key name only has to fail; the message is left open.
    EXPECT_NE(making_error<HelpNotes>(SkinPath("odd_keys")), "");
}

TEST_F(ButtonTest, OnlyARightPressAsksForHelp)
{
    HelpNotes b{CIIndependent("plain_button")};
    count_clicks(b);
    root().attach(&b);
    click({110, 110});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b.helps, 0);
    click({110, 110}, key_mouse_right);
    EXPECT_EQ(b.helps, 1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, RightPressWithoutHelpTextShowsNothing)
{
    // A plain Button keeps the real show_help, so a dialog opened by mistake would show up in the
    // child or task counts taken after the attach.
    Button b{CIIndependent("escape_button")};
    root().attach(&b);
    const std::size_t children = root().children().size();
    const std::size_t tasks = mainframe().task_count();
    click({110, 110}, key_mouse_right);
    EXPECT_EQ(root().children().size(), children);
    EXPECT_EQ(mainframe().task_count(), tasks);
    root().detach(&b);
}

class CheckBoxTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        box.set_position({100, 100});
        box.set_size({20, 20});
        box.set_sprite(new Sprite);
        root().attach(&box);
        sign_instant(box.m_changed, this, [this] { ++changes; });
    }
    void TearDown() override
    {
        // The box is a fixture member and is destroyed only after TearDown, so it leaves the root
        // before the base fixture is taken down.
        root().detach(&box);
        DialogTest::TearDown();
    }

    // The state word the box's sprite shows after a draw.
    unsigned shown_state()
    {
        ProbeArtist artist;
        // Drawing carries the checked flag into the sprite, so the state is read only afterwards.
        box.draw(artist);
        return box.sprite()->state();
    }

    CheckBox box{nullptr};
    int changes = 0;
};

TEST_F(CheckBoxTest, ClickTogglesOnTheNextStep)
{
    click({105, 105});
    EXPECT_FALSE(box.m_checked) << "the old state right after the click";
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(shown_state() & Control::vf_checked, 0u);
    // The click has only queued the toggle; running the queue flips m_checked and emits m_changed
    // once.
    run_posted();
    EXPECT_TRUE(box.m_checked);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(shown_state() & Control::vf_checked, unsigned(Control::vf_checked));

    click({105, 105});
    run_posted();
    EXPECT_FALSE(box.m_checked);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(shown_state() & Control::vf_checked, 0u);
}

TEST_F(CheckBoxTest, OwnerWritesShowWithoutASignal)
{
    // Writing the field directly bypasses the posted toggle, so the next draw shows the flag while
    // the change count stays 0.
    box.m_checked = true;
    EXPECT_EQ(shown_state() & Control::vf_checked, unsigned(Control::vf_checked));
    EXPECT_EQ(changes, 0);
}

// A box destroyed with its toggle still posted runs it while it is whole; nothing is left for the
// scheduler to call on it later.
TEST_F(CheckBoxTest, DestroyedBoxLeavesNoPostedToggle)
{
    auto doomed = std::make_unique<CheckBox>(nullptr);
    doomed->set_position({300, 300});
    doomed->set_size({20, 20});
    root().attach(doomed.get());
    bool changed = false;
    sign_instant(doomed->m_changed, this, [&] { changed = true; });
    click({305, 305});
    // Kept as a number because it is looked up again after the box is gone.
    const std::uintptr_t id = owner_id(doomed.get());
    ASSERT_THAT(mainframe().task_ids(), Contains(id));
    root().detach(doomed.get());
    EXPECT_TRUE(changed) << "the detach runs it";

    changed = false;
    // The box is off the root and out of reach of the mouse, so the signal is emitted by hand to
    // post a second toggle, which the destruction must run.
    doomed->m_click.emit();
    doomed.reset();
    EXPECT_TRUE(changed);
    EXPECT_THAT(mainframe().task_ids(), Not(Contains(id)));
}

} // namespace
} // namespace tev::test
