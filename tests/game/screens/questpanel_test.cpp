// The quest panel on the widget fixture with its test skin: what it takes from the profile when
// attached, how it follows the quest engine's signals (deferred, visible or not), the pickups and
// their effects, the hint filler and its full-charge effect, and the clicks it passes to the quest.
#include "game/screens/questpanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/sprites/imagesprite.h"
#include "engine/ui/controliniter.h"
#include "game/data/questhost.h"
#include "game/screens/playframe.h"
#include "tests/game/screens/questpaneltest.h"
#include "tests/support/logcapture.h"

namespace tev::test {
namespace {

// Notes what the quest engine asks of its host.
class NotingHost : public QuestHost {
public:
    StrCache talk(StrCache id, bool) override
    {
        calls.push_back("talk " + id.str());
        return StrCache();
    }
    void play_sound(StrCache id) override { calls.push_back("sound " + id.str()); }
    void wait(int) override {}
    void set_talk_param(const std::string& key, const std::string& value) override
    {
        calls.push_back("param " + key + "=" + value);
    }
    void set_talk_sprite(const SharedPtr<Sprite>&) override {}

    std::vector<std::string> calls;
};

class QuestPanelScreenTest : public QuestPanelTest {
protected:
    void SetUp() override
    {
        QuestPanelTest::SetUp();
        GameData::quest().set_host(&host);
        // The frame stays out of the tree: its layer takes the effects, and its clock runs no task
        // that would keep the fixture's pump from finishing.
        frame = std::make_unique<PlayFrame>(CIIndependent(SkinPath("frames.quest_test_frame")));
    }
    void TearDown() override
    {
        if (panel && panel->is_attached())
            panel->detach_from_parent();
        panel.reset();
        frame.reset();
        QuestPanelTest::TearDown();
    }

    QuestPanel& show(const char* node = "panels.quest")
    {
        panel = std::make_unique<QuestPanel>(CIIndependent(SkinPath(node)), frame.get());
        root().attach(panel.get());
        pump();
        return *panel;
    }

    Quest& quest() { return GameData::quest(); }
    Knapsack& knapsack() { return panel->knapsack(); }
    int fill()
    {
        ImageSprite& f = *panel->filler();
        const int shown = -int(f.position().y);
        EXPECT_EQ(f.position().x, 0.0f);
        EXPECT_EQ(f.tbegin(), (Vector2<int>{0, QuestPanel::filler_height - shown}));
        return shown;
    }
    std::vector<std::string> things()
    {
        std::vector<std::string> out;
        for (const Knapsack::Slot& s : knapsack().slots())
            out.push_back(s.thing.str() + "x" + std::to_string(s.count));
        return out;
    }

    // The sprites on the frame's effects layer.
    std::vector<Sprite*> layer()
    {
        std::vector<Sprite*> out;
        for (const SharedPtr<Sprite>& c : frame->layer().children())
            if (c)
                out.push_back(c.get());
        return out;
    }

    NotingHost host;
    std::unique_ptr<PlayFrame> frame;
    std::unique_ptr<QuestPanel> panel;
};

TEST_F(QuestPanelScreenTest, AttachingTakesTheKnapsackTasksAndHintChargeFromTheProfile)
{
    profile.m_slots = {{StrCache("cup"), 1}, {StrCache(), 0}, {StrCache("map"), 2}};
    profile.m_tasks = {StrCache("find_cup"), StrCache("mend_map")};
    profile.m_hint_charge = 15000;
    show();
    EXPECT_EQ(things(), (std::vector<std::string>{"cupx1", "x0", "mapx2"}));
    // Two things: the full pitch; placed at once.
    EXPECT_EQ(knapsack().slot_sprite(2)->position(), fv(175, 35));
    EXPECT_EQ(panel->notepad().lines().size(), 2u);
    EXPECT_EQ(fill(), 36);
    EXPECT_EQ(left_level(), 0.0);

    // The children are the panel's, in their order, from the panel's node.
    std::vector<Control*> children;
    panel->for_each_child([&children](Control* c) { children.push_back(c); });
    EXPECT_EQ(children, (std::vector<Control*>{&knapsack(), &panel->hint_button(), &panel->notepad()}));
    EXPECT_EQ(knapsack().position(), (Vector2<int>{10, 15}));
    EXPECT_EQ(panel->hint_button().position(), (Vector2<int>{520, 10}));

    // Attached again, a slot that holds the same thing keeps its count.
    panel->detach_from_parent();
    profile.m_slots = {{StrCache("cup"), 1}, {StrCache(), 0}, {StrCache("map"), 3}};
    profile.m_tasks.clear();
    root().attach(panel.get());
    EXPECT_EQ(things(), (std::vector<std::string>{"cupx1", "x0", "mapx2"}));
    EXPECT_TRUE(panel->notepad().lines().empty());
}

TEST_F(QuestPanelScreenTest, TheHintFillerFollowsTheCharge)
{
    struct Case {
        int charge;
        int fill;
    };
    const Case cases[] = {{0, 0}, {15000, 36}, {416, 0}, {417, 1}, {29999, 71}, {30000, 72}, {45000, 72}, {-500, 0}};
    show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charge);
        quest().m_hint_charge_changed.emit(c.charge);
        pump();
        EXPECT_EQ(fill(), c.fill);
        EXPECT_EQ(QuestPanel::fill_of(c.charge), c.fill);
    }
    // Attaching with a charge shows it without effects.
    panel->detach_from_parent();
    profile.m_hint_charge = 30000;
    drain();
    root().attach(panel.get());
    EXPECT_EQ(fill(), 72);
    EXPECT_EQ(left_level(), 0.0);
}

TEST_F(QuestPanelScreenTest, ThingsComeAndGoWithTheQuestsSignals)
{
    show();
    quest().m_thing_given.emit(StrCache("cup"), 0, SharedPtr<Sprite>());
    EXPECT_TRUE(knapsack().slots().empty()) << "deferred";
    pump();
    EXPECT_EQ(things(), std::vector<std::string>{"cupx1"});
    EXPECT_TRUE(played(knapsack().slot_sprite(0), "appear"));

    // The second piece of the map does not complete it; the third does, with its sound.
    quest().m_thing_given.emit(StrCache("map"), 1, SharedPtr<Sprite>());
    quest().m_thing_given.emit(StrCache("map"), 1, SharedPtr<Sprite>());
    pump();
    EXPECT_EQ(things(), (std::vector<std::string>{"cupx1", "mapx2"}));
    Sprite* map = knapsack().slot_sprite(1);
    EXPECT_TRUE(played(map, "appear"));
    EXPECT_TRUE(played(map, "add"));
    EXPECT_FALSE(played(map, "complete"));
    EXPECT_EQ(left_level(), 0.0);
    quest().m_thing_given.emit(StrCache("map"), 1, SharedPtr<Sprite>());
    pump();
    EXPECT_TRUE(played(map, "complete"));
    EXPECT_GT(left_level(), 0.0) << "collect_thing";
    drain();

    // Held, then the thing before it removed: the same thing stays held.
    quest().m_held_thing_changed.emit(StrCache("map"));
    pump();
    EXPECT_EQ(knapsack().held(), 1);
    quest().m_thing_removed.emit(StrCache("cup"));
    pump();
    EXPECT_EQ(things(), std::vector<std::string>{"mapx3"});
    EXPECT_EQ(knapsack().held(), 0);
    quest().m_held_thing_changed.emit(StrCache());
    pump();
    EXPECT_EQ(knapsack().held(), -1);

    // A thing the knapsack does not hold: one log line, nothing changed.
    LogCapture errors("error");
    quest().m_thing_removed.emit(StrCache("cup"));
    pump();
    EXPECT_TRUE(errors.contains("Thing cup not found in knapsack."));
    EXPECT_EQ(things(), std::vector<std::string>{"mapx3"});
}

TEST_F(QuestPanelScreenTest, WhileHiddenThePanelFollowsAtOnceWithoutEffects)
{
    show();
    panel->set_hidden(true);
    quest().m_thing_given.emit(StrCache("cup"), 0, SharedPtr<Sprite>());
    quest().m_thing_given.emit(StrCache("amulet"), 1, SharedPtr<Sprite>());
    quest().m_thing_given.emit(StrCache("amulet"), 1, SharedPtr<Sprite>());
    quest().m_task_added.emit(StrCache("feed_cat"));
    pump();
    EXPECT_EQ(things(), (std::vector<std::string>{"cupx1", "amuletx2"}));
    for (int i : {0, 1}) {
        EXPECT_EQ(marks(*knapsack().slot_sprite(i)), 0);
        EXPECT_EQ(knapsack().slot_sprite(i)->position(), fv(35 + 70 * i, 35));
    }
    EXPECT_EQ(left_level(), 0.0);
    ASSERT_EQ(panel->notepad().lines().size(), 1u);
    EXPECT_EQ(marks(*panel->notepad().lines()[0].sprite), 0);

    // Removed while hidden: the rest is laid out at once.
    quest().m_thing_removed.emit(StrCache("cup"));
    quest().m_task_removed.emit(StrCache("feed_cat"));
    pump();
    EXPECT_EQ(things(), std::vector<std::string>{"amuletx2"});
    EXPECT_EQ(knapsack().slot_sprite(0)->position(), fv(35, 35));
    EXPECT_TRUE(panel->notepad().lines().empty());

    // Detached, the panel follows nothing.
    panel->detach_from_parent();
    quest().m_thing_given.emit(StrCache("map"), 1, SharedPtr<Sprite>());
    pump();
    EXPECT_EQ(things(), std::vector<std::string>{"amuletx2"});
}

// A thing picked from the scene: a copy of its sprite plays the disappear effect on the frame's
// layer where the sprite stood, free of the scene's transform, its own state test and animations,
// showing the look the scene's state chose; the thing appears in its slot.
TEST_F(QuestPanelScreenTest, AThingGivenFromTheSceneLeavesItThroughTheFramesLayer)
{
    show();
    SharedPtr<Sprite> scene(new Sprite);
    scene->set_position(Vector2<float>(100, 50));
    SharedPtr<Sprite> source(new Sprite);
    source->set_name(StrCache("lamp"));
    source->set_inherit_bits(IF_TRANSFORMATION, IF_TRANSFORMATION);
    source->set_position(Vector2<float>(20, 10));
    source->set_state_condition(4, 4);
    source->set_hidden(true);
    source->add_controller(SharedPtr<SpriteBase>(new SpriteController));
    SharedPtr<Sprite> wick(new Sprite);
    wick->add_controller(SharedPtr<SpriteBase>(new SpriteController));
    wick->set_state_condition(0x300, 0x100);
    source->add_child(wick);
    scene->add_child(source);
    scene->set_state_word(0x100);

    quest().m_thing_given.emit(StrCache("cup"), 0, source);
    EXPECT_TRUE(layer().empty()) << "deferred";
    pump();
    ASSERT_EQ(layer().size(), 1u);
    Sprite& copy = *layer()[0];
    EXPECT_NE(&copy, source.get());
    EXPECT_EQ(copy.name(), StrCache("lamp"));
    EXPECT_EQ(copy.parent(), &frame->layer());
    EXPECT_EQ(copy.world_position(), fv(120, 60));
    EXPECT_EQ(copy.inherit() & IF_TRANSFORMATION, 0u);
    EXPECT_EQ(copy.state_mask(), 0u);
    EXPECT_EQ(copy.visibility(), Sprite::visible);
    EXPECT_TRUE(copy.controllers().empty());
    Sprite* copied_wick = copy.first_child();
    ASSERT_NE(copied_wick, nullptr);
    EXPECT_TRUE(copied_wick->controllers().empty());
    EXPECT_TRUE(copied_wick->is_active(true)) << "the look the scene's state chose";
    EXPECT_TRUE(played(&copy, "disappear"));
    // It runs on the effect's clock and goes when that has run out.
    EXPECT_TRUE(copy.transient());
    ASSERT_NE(copy.timer(), nullptr);
    EXPECT_EQ(copy.timer()->period(), 600);
    // The scene keeps its sprite as it was.
    EXPECT_EQ(source->controllers().size(), 1u);
    EXPECT_EQ(source->visibility(), Sprite::hidden);
    EXPECT_EQ(scene->children().size(), 1u);

    EXPECT_EQ(things(), std::vector<std::string>{"cupx1"});
    EXPECT_TRUE(played(knapsack().slot_sprite(0), "appear"));

    // Covered, the panel makes no copy and plays nothing; the slot is filled and laid out.
    panel->set_hidden(true);
    quest().m_thing_given.emit(StrCache("amulet"), 1, source);
    pump();
    EXPECT_EQ(layer().size(), 1u);
    EXPECT_EQ(things(), (std::vector<std::string>{"cupx1", "amuletx1"}));
    EXPECT_EQ(marks(*knapsack().slot_sprite(1)), 0);
    EXPECT_EQ(knapsack().slot_sprite(1)->position(), fv(105, 35));
}

// A full charge while shown: the sound, and the ready effect at the hint button's centre on the
// screen ((520, 10) in the panel at (0, 380), 60 x 80: (549, 429)).
TEST_F(QuestPanelScreenTest, AFullChargeShowsTheReadyEffectAtTheHintButton)
{
    show();
    quest().m_hint_charge_changed.emit(30000);
    EXPECT_TRUE(layer().empty()) << "deferred";
    EXPECT_EQ(left_level(), 0.0);
    pump();
    ASSERT_EQ(layer().size(), 1u);
    EXPECT_TRUE(played(layer()[0], "hint_ready"));
    EXPECT_EQ(layer()[0]->position(), fv(549, 429));
    EXPECT_TRUE(layer()[0]->transient());
    EXPECT_GT(left_level(), 0.0);
    drain();

    // Below full, or hidden, nothing more.
    quest().m_hint_charge_changed.emit(29999);
    panel->set_hidden(true);
    quest().m_hint_charge_changed.emit(30000);
    pump();
    EXPECT_EQ(layer().size(), 1u);
    EXPECT_EQ(left_level(), 0.0);
}

TEST_F(QuestPanelScreenTest, ClicksGoToTheQuestAfterTheInput)
{
    profile.m_slots = {{StrCache("map"), 1}};
    show();
    std::size_t at_click = 99;
    panel->hint_button().m_click.connect([&] { at_click = host.calls.size(); }, this);
    // The hint button is at (520, 390) on the screen; the charge is not full.
    click(Vector2<int>(540, 420));
    EXPECT_EQ(at_click, 0u);
    EXPECT_EQ(host.calls, std::vector<std::string>{"sound hint_unready"});

    // One piece of three: the quest tells the player what is lacking.
    host.calls.clear();
    click(Vector2<int>(10 + 35, 395 + 35));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"param lack=2", "talk common_not_full"}));

    // Complete, it is the quest's to take: the thing is held, and the knapsack follows.
    host.calls.clear();
    profile.m_slots[0].second = 3;
    quest().m_thing_given.emit(StrCache("map"), 0, SharedPtr<Sprite>());
    quest().m_thing_given.emit(StrCache("map"), 0, SharedPtr<Sprite>());
    pump();
    click(Vector2<int>(10 + 35, 395 + 35));
    EXPECT_EQ(host.calls, std::vector<std::string>{"sound select_thing"});
    EXPECT_EQ(knapsack().held(), 0);
    // A press on the held thing, or beside the things, lets go of it.
    click(Vector2<int>(10 + 35, 395 + 35));
    EXPECT_EQ(knapsack().held(), -1);
}

TEST_F(QuestPanelScreenTest, WhatTheSkinLacksIsLoggedAndSkipped)
{
    LogCapture errors("error");
    profile.m_tasks = {StrCache("find_cup")};
    show("panels.bare_quest");
    EXPECT_TRUE(errors.contains("[panels.bare_quest.hint]"));
    EXPECT_TRUE(errors.contains("[panels.bare_quest.notepad]"));
    EXPECT_EQ(panel->filler(), nullptr);
    quest().m_hint_charge_changed.emit(30000);
    quest().m_task_added.emit(StrCache("feed_cat"));
    pump();
    EXPECT_TRUE(panel->notepad().lines().empty());
}

} // namespace
} // namespace tev::test
