// Things in the knapsack: gifts into slots, removals that close the gaps, and knapsack clicks.
#include <gtest/gtest.h>

#include "engine/base/exception.h"
#include "engine/sprites/sprite.h"
#include "game/data/gamedata.h"
#include "game/data/quest.h"
#include "tests/support/questharness.h"

namespace tev {
namespace {

using Slots = std::vector<Profile::Slot>;

// An empty name with count 0 stands for a free slot.
Profile::Slot slot(const char* thing, int count) { return Profile::Slot(StrCache(thing), count); }

// Gift codes are written into the same list as the signals, which makes their relative order
// testable; thing clicks go to a list of their own.
class QuestThings : public test::QuestTest {
protected:
    void SetUp() override
    {
        QuestTest::SetUp();
        // The scripts' answer to a gift shows in the signal lines, so the order of the two is seen.
        trace.replace(quest(), {{"watch", [this](Quest*, QuestState*, int code, QuestData* data) {
                                     if (code == qc_thing_give) {
                                         // m_count is the total held after the gift, so two gifts
                                         // of one key report 1 and then 2.
                                         const auto* give = static_cast<QDThingGive*>(data);
                                         signals->lines.push_back("code 12 " + give->m_thing.str() + " " +
                                                                  std::to_string(give->m_count));
                                     } else if (code == qc_click_thing) {
                                         clicked.push_back(static_cast<QDClickThing*>(data)->m_thing.str());
                                     }
                                 }}});
    }

    std::vector<std::string> clicked;
};

TEST_F(QuestThings, AGiftFillsTheThingsSlotOrTheFirstFreeOne)
{
    // The free slot lies in the middle, so filling it can be told from appending at the end.
    profile.m_slots = {slot("rope", 1), slot("", 0), slot("rock", 1)};
    quest().give_thing(StrCache("key"), SharedPtr<Sprite>());
    quest().give_thing(StrCache("key"), SharedPtr<Sprite>());
    EXPECT_EQ(profile.m_slots, (Slots{slot("rope", 1), slot("key", 2), slot("rock", 1)}));
    // The middle value of thing_given is the slot index, 1 both times, while the number after the
    // script code is the new count. The signal goes out before the scripts hear of the gift.
    EXPECT_EQ(signals->lines,
              (std::vector<std::string>{"thing_given(key, 1, -)", "busy(true)", "code 12 key 1", "busy(false)",
                                        "thing_given(key, 1, -)", "busy(true)", "code 12 key 2", "busy(false)"}));

    // Every slot taken: the knapsack grows by one.
    quest().give_thing(StrCache("rock"), SharedPtr<Sprite>());
    // A thing that already has a slot is counted up there, so a full knapsack does not grow for
    // it.
    quest().give_thing(StrCache("rope"), SharedPtr<Sprite>());
    EXPECT_EQ(profile.m_slots, (Slots{slot("rope", 2), slot("key", 2), slot("rock", 2)}));
    // One taken slot and a new thing: the key has nowhere to go and is appended as a second slot.
    profile.m_slots = {slot("rope", 1)};
    quest().give_thing(StrCache("key"), SharedPtr<Sprite>());
    EXPECT_EQ(profile.m_slots, (Slots{slot("rope", 1), slot("key", 1)}));
}

TEST_F(QuestThings, AnUnknownThingIsRefusedBeforeAnythingChanges)
{
    // A free slot is ready, so the refusal comes from the name and not from lack of room.
    profile.m_slots = {slot("", 0)};
    EXPECT_THROW(quest().give_thing(StrCache("ghost"), SharedPtr<Sprite>()), Exception);
    EXPECT_THROW(quest().give_thing(StrCache(), SharedPtr<Sprite>()), Exception);
    EXPECT_EQ(profile.m_slots, (Slots{slot("", 0)}));
    EXPECT_TRUE(signals->lines.empty());
}

TEST_F(QuestThings, AGiftAtAPositionStartsFromAHiddenCopyOfThePicture)
{
    SharedPtr<Sprite> source;
    // The handler writes to a local variable by reference, so it must be disconnected before the
    // test returns.
    quest().m_thing_given.connect([&source](StrCache, unsigned, SharedPtr<Sprite> s) { source = s; }, this);
    const Sprite& picture = *GameData::thing(StrCache("rope")).m_sprite;
    const Vector2<float> where(300.0f, 200.0f);

    // The thing given and the thing pictured differ: the knapsack gains a key while the rope's
    // picture is shown.
    quest().give_thing_at(StrCache("key"), StrCache("rope"), where);
    ASSERT_TRUE(source);
    // Position and visibility are set on a copy. The record's sprite keeps its place at the origin
    // and stays visible for the next gift.
    EXPECT_NE(source.get(), &picture);
    EXPECT_EQ(source->position(), where);
    EXPECT_EQ(source->visibility(), Sprite::hidden);
    EXPECT_EQ(picture.visibility(), Sprite::visible);
    EXPECT_EQ(picture.position(), Vector2<float>(0.0f, 0.0f));
    EXPECT_EQ(profile.m_slots, (Slots{slot("key", 1)}));

    // A dead picture stays dead.
    GameData::thing(StrCache("key")).m_sprite->kill();
    // This variant takes the picture from the given thing itself, which is why the key's sprite
    // was killed. The copy keeps the dead state instead of being set to hidden.
    quest().give_thing_at_position(StrCache("key"), where);
    EXPECT_EQ(source->visibility(), Sprite::dead);
    EXPECT_EQ(profile.m_slots, (Slots{slot("key", 2)}));
    // Without this the connection would outlive the variable its handler writes to.
    quest().m_thing_given.disconnect_owner(this);
}

TEST_F(QuestThings, RemovingAThingClosesTheGapsInTheKnapsack)
{
    struct Case {
        const char* name;
        Slots before;
        const char* thing;
        Slots after;
    };
    // Closing up also drops slots that were free before: key, free, rope, free becomes a single
    // key slot once the rope goes. The order of the remaining things is kept.
    const Case cases[] = {
        {"the first of three",
         {slot("key", 1), slot("rope", 1), slot("rock", 2)},
         "key",
         {slot("rope", 1), slot("rock", 2)}},
        {"with free slots", {slot("key", 1), slot("", 0), slot("rope", 1), slot("", 0)}, "rope", {slot("key", 1)}},
        {"not in the knapsack", {slot("key", 1)}, "rope", {slot("key", 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        profile.m_slots = c.before;
        signals->clear();
        quest().remove_thing(StrCache(c.thing));
        EXPECT_EQ(profile.m_slots, c.after);
        // The removal is announced even when the thing was not there, so listeners cannot take the
        // signal as proof that something was held.
        EXPECT_EQ(signals->lines, (std::vector<std::string>{"thing_removed(" + std::string(c.thing) + ")"}));
    }
}

TEST_F(QuestThings, RemovingTheHeldThingDropsItFirst)
{
    profile.m_slots = {slot("rope", 1)};
    quest().select_thing(StrCache("rope"));
    // Selecting the rope has effects of its own; they are cleared so that the removal is judged
    // alone.
    signals->clear();
    host.calls.clear();
    quest().remove_thing(StrCache("rope"));
    // The hand is emptied before the removal is announced, so listeners to thing_removed no longer
    // find the rope held.
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"held_thing_changed()", "thing_removed(rope)"}));
    EXPECT_TRUE(quest().m_state.m_held_thing.empty());
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(QuestThings, AKnapsackClickOnAnIncompleteThingTalksInstead)
{
    // key has 3 pieces, rope any number.
    struct Case {
        const char* name;
        const char* thing;
        bool complete;
        Slots slots;
        const char* lack; // null: the click is posted
    };
    // The lack is the number of pieces minus the count in the profile: 3 - 1 = 2, or 3 - 0 = 3
    // without a slot. A false flag refuses the click even at 3 - 3 = 0. The empty name passes
    // although its flag is false.
    const Case cases[] = {
        {"complete", "key", true, {slot("key", 3)}, nullptr},
        {"any count", "rope", true, {slot("rope", 1)}, nullptr},
        {"no thing", "", false, {}, nullptr},
        {"the slot says incomplete", "key", false, {slot("key", 3)}, "0"},
        {"the profile says incomplete", "key", true, {slot("rock", 1), slot("key", 1)}, "2"},
        {"not held at all", "key", true, {}, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        profile.m_slots = c.slots;
        host.calls.clear();
        clicked.clear();
        quest().click_thing(StrCache(c.thing), c.complete);
        if (c.lack) {
            EXPECT_TRUE(clicked.empty());
            // The missing count is set as a parameter before the talk that uses it.
            EXPECT_EQ(host.calls,
                      (std::vector<std::string>{"talk_param lack=" + std::string(c.lack), "talk common_not_full"}));
        } else {
            EXPECT_EQ(clicked, (std::vector<std::string>{c.thing}));
        }
    }
}

TEST_F(QuestThings, ALeftClickIsOfferedToTheScripts)
{
    // Starts as true, so the false seen later must have come from the event's data.
    bool kept = true;
    trace.add(quest(), "click", [&kept](Quest*, QuestState*, int code, QuestData* data) {
        if (code == qc_mouse_click)
            kept = static_cast<QDMouseClick*>(data)->m_keep_held;
    });
    quest().mouse_click();
    EXPECT_FALSE(kept);
    // Scripts run in the order they were added, with "watch" from the fixture first.
    EXPECT_EQ(trace.scripts_for(qc_mouse_click), (std::vector<std::string>{"watch", "click"}));
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"busy(true)", "busy(false)"}));
}

} // namespace
} // namespace tev
