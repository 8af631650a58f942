/*
 * Pins down when a control reads its skin node, under which path, and whether it then sits in its
 * parent's child list or is attached as well. Each kind of initer (independent, child, dependent)
 * gets its own cases. The probes write their reads and attachments into one shared journal, so the
 * tests can compare the order of events across several controls. Later cases change a path after
 * construction and let a read fail.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/uitest.h"

namespace tev::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class IniterTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The legends of dialog and second differ in x, 7 against 9, so a repeated read shows in
        // the value. The legend in lacking has no base node and holds x alone, which makes its
        // read fail on another key.
        attach("dialog : control { sx 200\n legend : control { x 7 }\n other : control { } }\n"
                    "second : control { legend : control { x 9 } }\n"
                    "holder : control { pane : control { } }\n"
                    "lacking : control { legend { x 1 } }\n");
    }
};

// A dialog whose constructor makes its child member.
class ProbeDialog : public Probe {
public:
    // The Probe base is constructed before the legend member, so CIChild is handed a parent whose
    // base part already exists.
    ProbeDialog(Journal& journal, ControlIniter* initer, const char* child = "legend")
        : Probe(journal, "dialog", initer), legend(journal, "legend", CIChild(this, StrCache(child)))
    {
    }
    Probe legend;
};

TEST_F(IniterTest, OwnerReadsBeforeItsChildAndTheChildIsListedNotAttached)
{
    ProbeDialog dialog(journal, CIIndependent(SkinPath("dialog")));
    // The child's path is the owner's path with the child's name appended.
    EXPECT_THAT(journal, ElementsAre("dialog read dialog", "legend read dialog.legend"));
    EXPECT_THAT(dialog.children(), ElementsAre(&dialog.legend));
    EXPECT_FALSE(dialog.legend.is_attached());
    EXPECT_EQ(dialog.legend.position().x, 7);
    EXPECT_EQ(dialog.size().x, 200);

    journal.clear();
    // Attaching the dialog takes the already listed legend along, with no separate attach call for
    // it.
    root().attach(&dialog);
    EXPECT_TRUE(dialog.legend.is_attached());
}

TEST_F(IniterTest, ChildOfAResolvedParentReadsAtOnce)
{
    Probe dialog(journal, "dialog", CIIndependent(SkinPath("dialog")));
    // Drops the dialog's own read, so what remains in the journal is caused by the child alone.
    journal.clear();
    Probe other(journal, "other", CIChild(&dialog, StrCache("other")));
    EXPECT_THAT(journal, ElementsAre("other read dialog.other"));
    EXPECT_THAT(dialog.children(), ElementsAre(&other));
}

TEST_F(IniterTest, EmptyNameAttachesWithoutReading)
{
    Probe dialog(journal, "dialog", CIIndependent(SkinPath("dialog")));
    root().attach(&dialog);
    journal.clear();
    // Without a name there is no path and nothing to read. The dialog is already under the root,
    // so all the attach notes arrive during construction.
    Probe plain(journal, "plain", CIChild(&dialog, StrCache()));
    EXPECT_THAT(journal, ElementsAre("plain attach", "ui plain", "plain attached"));
    EXPECT_TRUE(plain.path().empty());
    EXPECT_TRUE(plain.is_attached());
}

TEST_F(IniterTest, DependentReadsUnderTheParentWithoutBeingListed)
{
    Probe dialog(journal, "dialog", CIIndependent(SkinPath("dialog")));
    journal.clear();
    // A dependent uses the parent for its path only: the parent does not list it, and its own
    // parent() stays null.
    Probe legend(journal, "legend", CIDependent(&dialog, StrCache("legend")));
    EXPECT_THAT(journal, ElementsAre("legend read dialog.legend"));
    EXPECT_TRUE(dialog.children().empty());
    EXPECT_EQ(legend.parent(), nullptr);
}

TEST_F(IniterTest, NewAbsolutePathReresolvesTheRelativeChildren)
{
    ProbeDialog dialog(journal, CIIndependent(SkinPath("dialog")));
    // This child is attached to the dialog but was given a full path of its own, so a new path for
    // the dialog must not touch it.
    Probe fixed(journal, "fixed", CIIndependent(SkinPath("holder.pane")));
    dialog.attach(&fixed);
    journal.clear();
    // The legend keeps its name relative to the dialog: dialog.legend becomes second.legend, and
    // its x goes from 7 to 9.
    dialog.set_path(SkinPath("second"));
    EXPECT_THAT(journal, ElementsAre("dialog read second", "legend read second.legend"))
        << "a child with its own absolute path is left alone";
    EXPECT_EQ(dialog.legend.x(), 9);
    EXPECT_EQ(fixed.path().str(), "holder.pane");
}

TEST_F(IniterTest, SkinErrorOfTheCompletionReachesTheOwner)
{
    const std::string error = making_error<ProbeDialog>(SkinPath("lacking"), journal);
    EXPECT_THAT(error, HasSubstr("node not found [lacking.legend."));
    // Both notes are present although the second read fails, so a note in the journal does not
    // mean that the read succeeded.
    EXPECT_THAT(journal, ElementsAre("dialog read lacking", "legend read lacking.legend"));

    // A child whose parent's node lacks it fails at once, inside the owner's constructor.
    Probe parent(journal, "parent", CIIndependent(SkinPath("holder")));
    // The dot at the end of the expected text matches an error about a key below holder.lost,
    // whichever key is asked for first.
    EXPECT_THAT(thrown_text([&] { Probe lost(journal, "lost", CIChild(&parent, StrCache("lost"))); }),
                HasSubstr("node not found [holder.lost."));
    EXPECT_TRUE(parent.children().empty()) << "a child that failed to read is not attached";
}

} // namespace
} // namespace tev::test
