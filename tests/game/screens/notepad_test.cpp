// The notepad alone, from the quest panel's test skin (its sprite 100 high): where the lines
// stand, how a task comes and goes with and without effects, repeated tasks, and what a skin or
// the game data may lack.
#include "game/screens/notepad.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/sprites/textsprite.h"
#include "engine/ui/controliniter.h"
#include "tests/engine/render/probeartist.h"
#include "tests/game/screens/questpaneltest.h"
#include "tests/support/logcapture.h"

namespace tev::test {
namespace {

// Drives a notepad directly, with no quest panel around it, and checks the line sprites it keeps.
// A test fills the profile's task list and loads a notepad through show(), changes it with
// on_task_added() and on_task_removed(), then reads positions and texts back. Timed behaviour
// needs two steps in order: the test clock is advanced, then draw() renders, since it is rendering
// that drops expired lines and moves the others. The fixture owns the notepad while the root gets
// a plain pointer, so it must be detached before it is destroyed or replaced.
class NotepadTest : public QuestPanelTest {
protected:
    void TearDown() override
    {
        // A test may already have detached the notepad, or never have made one.
        if (notepad && notepad->is_attached())
            notepad->detach_from_parent();
        notepad.reset();
        QuestPanelTest::TearDown();
    }

    // The notepad with the profile's tasks, attached to the root and loaded.
    Notepad& show(std::vector<const char*> tasks, const char* node = "panels.quest.notepad")
    {
        // The list has to be filled before load(), which builds one line per known task from it.
        profile.m_tasks.clear();
        for (const char* t : tasks)
            profile.m_tasks.push_back(StrCache(t));
        // The assignment destroys the notepad of an earlier show(), so a test that calls this
        // twice detaches the first one beforehand.
        notepad = std::make_unique<Notepad>(CIIndependent(SkinPath(node)));
        root().attach(notepad.get());
        notepad->load();
        return *notepad;
    }

    // Lines on their way out are included until a draw drops them.
    std::vector<float> ys() const
    {
        std::vector<float> out;
        for (const Notepad::Line& line : notepad->lines())
            out.push_back(line.sprite->position().y);
        return out;
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const Notepad::Line& line : notepad->lines())
            out.push_back(line.sprite->text());
        return out;
    }
    // The line sprites hanging under the notepad's sprite.
    std::size_t children() const { return notepad->sprite()->children().size(); }

    // Renders without touching the clock, so repeated draws advance the glide but not a line's
    // removal time.
    void draw(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            notepad->render(artist);
    }

    std::unique_ptr<Notepad> notepad;
    ProbeArtist artist;
};

// The pitch is 16 until the lines would exceed the height, then the height divided by the number
// of lines, rounded up. Eight lines give 100 / 8 = 12.5, so 13, and the last stands at 7 * 13 =
// 91.
TEST_F(NotepadTest, LinesStandSixteenApartOrCloserWhenTheyWouldNotFit)
{
    struct Case {
        std::vector<const char*> tasks;
        std::vector<float> ys;
    };
    const Case cases[] = {
        {{}, {}},
        {{"find_cup"}, {0}},
        {{"find_cup", "mend_map", "feed_cat", "open_gate", "light_fire"}, {0, 16, 32, 48, 64}},
        // 6 lines need 96 of the 100 pixels; 7 would need 112: ceil(100 / 7) = 15.
        {{"find_cup", "mend_map", "feed_cat", "open_gate", "light_fire", "find_cup"}, {0, 16, 32, 48, 64, 80}},
        {{"find_cup", "mend_map", "feed_cat", "open_gate", "light_fire", "find_cup", "mend_map"},
         {0, 15, 30, 45, 60, 75, 90}},
        {{"find_cup", "mend_map", "feed_cat", "open_gate", "light_fire", "find_cup", "mend_map", "feed_cat"},
         {0, 13, 26, 39, 52, 65, 78, 91}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tasks.size());
        show(c.tasks);
        EXPECT_EQ(ys(), c.ys);
        EXPECT_EQ(children(), c.tasks.size());
        for (const Notepad::Line& line : notepad->lines())
            EXPECT_EQ(line.sprite->position().x, 0.0f);
        notepad->detach_from_parent();
    }
    // The lines outlive detaching, so the last case's eight can still be read here.
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"- Find the cup", "- Mend the map", "- Feed the cat", "- Open the gate",
                                        "- Light the fire", "- Find the cup", "- Mend the map", "- Feed the cat"}));
    // Loading again replaces the lines.
    profile.m_tasks = {StrCache("feed_cat")};
    root().attach(notepad.get());
    notepad->load();
    EXPECT_EQ(texts(), std::vector<std::string>{"- Feed the cat"});
    // The sprites of the eight earlier lines must have left the parent too, not just the list.
    EXPECT_EQ(children(), 1u);
}

// With effects on, a removed line lingers for 1000 on the clock, longer than its effect's period
// of 800, and holds its place until then.
TEST_F(NotepadTest, AFinishedTaskPlaysItsEffectAndGoesASecondLaterThenTheRestGlideUp)
{
    show({"find_cup", "mend_map", "feed_cat", "open_gate", "light_fire"});
    notepad->on_task_added(StrCache("find_cup"));
    ASSERT_EQ(notepad->lines().size(), 6u);
    EXPECT_TRUE(played(notepad->lines()[5].sprite.get(), "task_appear"));
    EXPECT_FALSE(played(notepad->lines()[4].sprite.get(), "task_appear"));
    EXPECT_EQ(ys().back(), 80.0f);

    // This pointer is used only before the draw that drops the line.
    const TextSprite* leaving = notepad->lines()[2].sprite.get();
    notepad->on_task_removed(StrCache("feed_cat"));
    EXPECT_TRUE(played(leaving, "task_disappear"));
    EXPECT_TRUE(leaving->transient());
    ASSERT_NE(leaving->timer(), nullptr);
    EXPECT_EQ(leaving->timer()->period(), 800) << "the line runs on the effect's clock";

    clock_->advance(999);
    draw();
    EXPECT_EQ(notepad->lines().size(), 6u) << "still there, and still counted for the pitch";
    EXPECT_EQ(ys(), (std::vector<float>{0, 16, 32, 48, 64, 80}));
    // 999 + 1 reaches the limit exactly, so the bound is inclusive.
    clock_->advance(1);
    draw();
    ASSERT_EQ(notepad->lines().size(), 5u);
    EXPECT_EQ(texts()[2], "- Open the gate");
    EXPECT_EQ(children(), 5u);
    // The lines below move a tenth of the way up on that draw, and on every draw after it.
    EXPECT_EQ(ys(), (std::vector<float>{0, 16, 48 - 1.6f, 64 - 1.6f, 80 - 1.6f}));
    // The clock stands still here: the glide counts draws, not time. Each step covers a tenth of
    // what remains, so the gap of 16 shrinks to 14.4, then 12.96, and is negligible after 300.
    draw(300);
    const std::vector<float> at = ys();
    for (std::size_t i = 0; i < at.size(); ++i)
        EXPECT_NEAR(at[i], 16.0f * float(i), 0.01f);
}

// No draw and no clock step happen here, so the changes must be complete when the calls return:
// the new line moves from 48 to 32 without gliding.
TEST_F(NotepadTest, WhileHiddenTasksComeAndGoAtOnceWithoutEffects)
{
    show({"find_cup", "mend_map", "feed_cat"});
    notepad->set_hidden(true);
    notepad->on_task_added(StrCache("open_gate"));
    notepad->on_task_removed(StrCache("mend_map"));
    EXPECT_EQ(texts(), (std::vector<std::string>{"- Find the cup", "- Feed the cat", "- Open the gate"}));
    EXPECT_EQ(ys(), (std::vector<float>{0, 16, 32}));
    EXPECT_EQ(children(), 3u);
    for (const Notepad::Line& line : notepad->lines()) {
        EXPECT_EQ(marks(*line.sprite), 0);
        // A remove_time of -1 marks a line that is not leaving.
        EXPECT_EQ(line.remove_time, -1);
    }
}

TEST_F(NotepadTest, ARepeatedTaskHasALineForEachAndGoesFirstFirst)
{
    show({"find_cup", "mend_map", "find_cup"});
    // Finding this same sprite at index 1 afterwards proves that the earlier of the two equal
    // lines went.
    const TextSprite* second = notepad->lines()[2].sprite.get();
    notepad->set_hidden(true);
    notepad->on_task_removed(StrCache("find_cup"));
    ASSERT_EQ(notepad->lines().size(), 2u);
    EXPECT_EQ(notepad->lines()[1].sprite.get(), second);

    // Shown: removing it twice lets both of its lines go, one after the other.
    notepad->set_hidden(false);
    notepad->on_task_added(StrCache("find_cup"));
    notepad->on_task_removed(StrCache("find_cup"));
    // The second call has to pass over the line already leaving and take the next match; otherwise
    // index 2 would keep its -1.
    notepad->on_task_removed(StrCache("find_cup"));
    EXPECT_NE(notepad->lines()[1].remove_time, -1);
    EXPECT_NE(notepad->lines()[2].remove_time, -1);
    EXPECT_EQ(notepad->lines()[0].remove_time, -1);
    clock_->advance(1000);
    draw();
    EXPECT_EQ(texts(), std::vector<std::string>{"- Mend the map"});

    // A task without a line, and an empty list, change nothing.
    notepad->on_task_removed(StrCache("feed_cat"));
    EXPECT_EQ(texts(), std::vector<std::string>{"- Mend the map"});
    notepad->detach_from_parent();
    show({});
    EXPECT_TRUE(notepad->lines().empty());
    EXPECT_EQ(children(), 0u);
    draw();
}

TEST_F(NotepadTest, WhatTheSkinOrTheDataLackGivesNoLines)
{
    // Capturing starts before show(), because the error is logged while the notepad loads.
    LogCapture errors("error");
    show({"find_cup", "slay_dragon", "mend_map"});
    EXPECT_EQ(texts(), (std::vector<std::string>{"- Find the cup", "- Mend the map"}));
    // The unknown task leaves no gap: the third task takes the second place, at 16.
    EXPECT_EQ(ys(), (std::vector<float>{0, 16}));
    EXPECT_TRUE(errors.contains("slay_dragon"));
    notepad->detach_from_parent();

    for (const char* node : {"panels.bare_quest.notepad", "panels.plain_task_quest.notepad"}) {
        SCOPED_TRACE(node);
        show({"find_cup"}, node);
        // The capture spans both rounds, so the bracketed node name ties the error to this one.
        EXPECT_TRUE(errors.contains(std::string("[") + node + "]"));
        EXPECT_TRUE(notepad->lines().empty());
        // Adding and removing must also be harmless when the notepad could not build its lines.
        notepad->on_task_added(StrCache("mend_map"));
        notepad->on_task_removed(StrCache("find_cup"));
        EXPECT_TRUE(notepad->lines().empty());
        draw();
        notepad->detach_from_parent();
    }
}

} // namespace
} // namespace tev::test
