/*
 * Checks how a dialog ends, how its modal run returns, and what an exclusive dialog takes from the
 * controls below it. Work for a modal run is scheduled beforehand with at(), because run_modal
 * does not return until the dialog ends, the mainframe stops or a task throws. The counting dialog
 * records ends through both the virtual handler and the signal, so a repeated end would show in
 * either list. The exclusive tests put a captured panel and a focused key listener under the
 * dialog and read from the journal which of them input reaches.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ui/dialog.h"
#include "tests/engine/ui/dialogtest.h"

namespace tev::test {
namespace {

using testing::ElementsAre;

// A dialog without a node that counts its ends.
class CountedDialog : public Dialog {
public:
    CountedDialog() : Dialog(nullptr) { sign_instant(m_ended, this, [this](StrCache r) { emitted.push_back(r.str()); }); }
    // Detaches while this class is still whole; from the base destructor a virtual call would no
    // longer reach on_end here, and the two lists would be gone.
    ~CountedDialog() override { detach_from_parent(); }
    void on_end(StrCache result) override { ended.push_back(result.str()); }

    std::vector<std::string> ended;
    std::vector<std::string> emitted;
};

// A control that notes the keys and characters it is offered and handles none.
class KeyNotes : public Probe {
public:
    using Probe::Probe;
    bool on_button(Key key, KeyState state) override
    {
        // Noted before the base class sees the event, so the journal shows that the key was
        // offered whether or not it is handled.
        note("key " + std::to_string(key) + " " + std::to_string(state));
        return Probe::on_button(key, state);
    }
    bool on_char(char32_t c) override
    {
        note("char " + std::to_string(c));
        return false;
    }
};

// The dialog covers 100 to 299 across and 100 to 199 down once it is on the root. It starts
// detached, because run_modal refuses a dialog that already has a parent.
class DialogRunTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        dialog.set_position({100, 100});
        dialog.set_size({200, 100});
    }

    CountedDialog dialog;
};

TEST_F(DialogRunTest, TheFirstEndHoldsAndRunsItsHandlersOnce)
{
    root().attach(&dialog);
    dialog.end(Dialog::result_none());
    EXPECT_TRUE(dialog.is_attached()) << "\"none\" is no end";
    EXPECT_EQ(dialog.result(), Dialog::result_none());

    dialog.end(Dialog::result_ok());
    // The first result stands: the later "cancel" neither replaces "ok" nor runs the handlers
    // again.
    dialog.end(Dialog::result_cancel());
    EXPECT_EQ(dialog.result(), Dialog::result_ok());
    EXPECT_THAT(dialog.ended, ElementsAre("ok"));
    EXPECT_THAT(dialog.emitted, ElementsAre("ok"));
    EXPECT_FALSE(dialog.is_attached());

    root().attach(&dialog);
    EXPECT_EQ(dialog.result(), Dialog::result_none()) << "a new attach starts over";
}

TEST_F(DialogRunTest, ModalRunEndsWithTheResultItIsGiven)
{
    bool attached_meanwhile = false;
    at(50, [&] {
        attached_meanwhile = dialog.is_attached();
        dialog.end(StrCache("mine"));
    });
    EXPECT_EQ(dialog.run_modal(&root()), StrCache("mine"));
    EXPECT_TRUE(attached_meanwhile);
    EXPECT_FALSE(dialog.is_attached());
}

TEST_F(DialogRunTest, StoppingTheMainframeCancelsTheModalRun)
{
    // Nobody ends the dialog here. The run itself turns the stop into a "cancel" that goes through
    // on_end like any other end.
    at(50, [] { Mainframe::instance()->stop(); });
    EXPECT_EQ(dialog.run_modal(&root()), Dialog::result_cancel());
    EXPECT_FALSE(dialog.is_attached());
    EXPECT_THAT(dialog.ended, ElementsAre("cancel"));
}

TEST_F(DialogRunTest, ModalRunOfAnAttachedDialogOnlyLogs)
{
    Probe other(journal, "other");
    root().attach(&other);
    other.attach(&dialog);
    LogCapture errors("error");
    const std::size_t root_children = root().children().size();
    // Returns at once without running a loop, and leaves the dialog under its present parent.
    EXPECT_EQ(dialog.run_modal(&root()), Dialog::result_none());
    EXPECT_TRUE(errors.contains("Unable to attach modal attached dialog!"));
    EXPECT_EQ(dialog.parent(), &other);
    EXPECT_EQ(root().children().size(), root_children);
    other.detach(&dialog);
}

// Not derived from std::exception, so it only gets through if the modal run passes on exceptions
// of any type.
struct Boom {
    int code;
};

TEST_F(DialogRunTest, ThrowingTaskDetachesTheDialogAndPassesOn)
{
    at(50, [] { throw Boom{42}; });
    try {
        dialog.run_modal(&root());
        ADD_FAILURE() << "no exception";
    } catch (const Boom& e) {
        EXPECT_EQ(e.code, 42);
    }
    // The exception detaches the dialog without ending it: the result stays "none" and no handler
    // runs.
    EXPECT_FALSE(dialog.is_attached());
    EXPECT_EQ(dialog.result(), Dialog::result_none());
    EXPECT_TRUE(dialog.ended.empty());
}

TEST_F(DialogRunTest, NestedModalRunReturnsBeforeTheOuterOne)
{
    CountedDialog inner;
    std::vector<std::string> returns;
    at(50, [&] {
        // These times count from the start of the inner run, at about 50 ms. The outer dialog
        // therefore ends at about 100 and the inner at 150, yet the outer run cannot return until
        // the inner loop, which sits on top of it, has finished.
        at(50, [&] { dialog.end(StrCache("outer")); });
        at(100, [&] { inner.end(StrCache("inner")); });
        returns.push_back(inner.run_modal(&root()).str());
    });
    returns.push_back(dialog.run_modal(&root()).str());
    EXPECT_THAT(returns, ElementsAre("inner", "outer"));
    EXPECT_EQ(dialog.result(), StrCache("outer"));
}

// Below the dialog: a panel holding a mode-0 capture and a key listener with the focus.
class ExclusiveTest : public DialogRunTest {
protected:
    void SetUp() override
    {
        DialogRunTest::SetUp();
        panel.place(0, 0, 640, 480);
        root().attach(&panel);
        below.place(400, 300, 50, 50);
        panel.attach(&below);
        panel.capture_mouse(0);
        below.add_key_listener();
        below.focus();
        inside.place(10, 10, 20, 20);
        dialog.attach(&inside);
        // Setting up the focus and capture may have left notes, so each test starts from an empty
        // journal.
        journal.clear();
    }

    Probe panel{journal, "panel"};
    KeyNotes below{journal, "below"};
    Probe inside{journal, "inside"};
};

TEST_F(ExclusiveTest, ExclusiveDialogHoldsMouseKeysAndFocusUntilItEnds)
{
    dialog.set_exclusive(true);
    root().attach(&dialog);
    journal.clear();
    EXPECT_EQ(ui->focus(), &dialog);
    // This point lies inside "below", which covers 400 to 449 across and 300 to 349 down, so
    // without the dialog's capture another control would be hovered.
    ui->point({420, 320});
    EXPECT_EQ(ui->hovered(), &dialog) << "outside the dialog the dialog is hovered";
    // The child sits at (10, 10) in the dialog, so on screen it covers 110 to 129 both ways; the
    // capture still lets the dialog's own children be hovered.
    ui->point({115, 115});
    EXPECT_EQ(ui->hovered(), &inside);
    ui->on_key(key_a, ks_press);
    ui->on_key(key_a, ks_release);
    ui->on_char(U'a');
    EXPECT_TRUE(journal.empty()) << journal.front();

    dialog.end(Dialog::result_ok());
    // Only the dialog's own capture and key listener are removed, which leaves the panel's capture
    // on top again. The focus is not handed back to "below" but left empty.
    ASSERT_EQ(ui->captures().size(), 1u);
    EXPECT_EQ(ui->capture_top(), &panel);
    EXPECT_THAT(ui->key_listeners(), ElementsAre(&root(), &below));
    EXPECT_EQ(ui->focus(), nullptr);
    journal.clear();
    ui->on_key(key_a, ks_press);
    // The note holds the key and state as numbers: 65 for key_a and 0 for a press.
    EXPECT_THAT(journal, ElementsAre("below key 65 0"));
}

TEST_F(ExclusiveTest, BecomingExclusiveWhileAttachedGrabsAndLeavingReleases)
{
    root().attach(&dialog);
    // Attaching alone takes nothing; the grab comes with the exclusive flag, in whichever order
    // the two happen.
    EXPECT_EQ(ui->focus(), &below);
    dialog.set_exclusive(true);
    EXPECT_EQ(ui->capture_top(), &dialog);
    EXPECT_EQ(ui->key_listeners().back(), &dialog);
    EXPECT_EQ(ui->focus(), &dialog);
    dialog.set_exclusive(false);
    EXPECT_EQ(ui->capture_top(), &panel);
    EXPECT_THAT(ui->key_listeners(), ElementsAre(&root(), &below));
    EXPECT_EQ(ui->focus(), nullptr);
    LogCapture errors("error");
    root().detach(&dialog);
    EXPECT_EQ(errors.text(), "") << "a dialog no longer exclusive releases nothing";
}

TEST_F(ExclusiveTest, NonExclusiveDialogPassesKeysOn)
{
    root().attach(&dialog);
    // The dialog now listens for keys too, but without being exclusive it reports them as
    // unhandled, so they go on to "below".
    dialog.add_key_listener();
    journal.clear();
    ui->on_key(key_a, ks_press);
    ui->on_char(U'a');
    EXPECT_THAT(journal, ElementsAre("below key 65 0", "below char 97"));
    EXPECT_FALSE(dialog.on_button(key_a, ks_press));
    EXPECT_FALSE(dialog.on_char(U'a'));
}

} // namespace
} // namespace tev::test
