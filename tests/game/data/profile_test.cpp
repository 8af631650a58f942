// The profile's own bookkeeping: defaults, copies, the current profile, tags, rooms, tasks, the
// knapsack, the counters and wiping the progress.
#include <gtest/gtest.h>

#include <string>

#include "game/data/profile.h"
#include "tests/support/logcapture.h"

namespace tev {
namespace {

// These values also stand as bytes in new_record() of the record test, so a default that changes
// has to change in both places.
TEST(Profile, NewProfileHasItsDefaults)
{
    const Profile p;
    EXPECT_EQ(p.audio.volumes, (std::map<int, float>{{0, 0.8f}, {1, 0.35f}, {2, 0.5f}}));
    EXPECT_TRUE(p.window.fullscreen);
    EXPECT_FALSE(p.ui.hardware_cursor);
    EXPECT_EQ(p.m_game_kind, gk_normal);
    EXPECT_FALSE(p.game_started());
    EXPECT_EQ(p.m_rate, 100);
    EXPECT_EQ(p.m_health_rate, 100);
    EXPECT_EQ(p.m_hint_charge, 0);
    EXPECT_EQ(p.m_gold[0], 0);
    for (const Profile::PowerupState& s : p.m_powerups)
        EXPECT_EQ(s, Profile::PowerupState());
}

// The inner block is there for its end: p is destroyed at the closing brace, and both current()
// pointers have to be null after it, not left on a dead object.
TEST(Profile, ActivateMakesItCurrentUntilDestroyed)
{
    EXPECT_EQ(Profile::current(), nullptr);
    {
        Profile p;
        p.activate();
        EXPECT_EQ(Profile::current(), &p);
        EXPECT_EQ(ShellProfile::current(), &p);

        // A copy holds the values, is not current, and its signals have no connections.
        p.m_charge_changed.connect([](Powerup, float) {}, &p);
        p.m_gold[0] = 5;
        // The copy is made while p is current and has one connection, so a copy that took over
        // either of them would show in the checks below.
        const Profile copy = p;
        EXPECT_EQ(copy.m_gold[0], 5);
        EXPECT_EQ(Profile::current(), &p);
        EXPECT_EQ(copy.m_charge_changed.connection_count(), 0u);
        EXPECT_EQ(p.m_charge_changed.connection_count(), 1u);
    }
    EXPECT_EQ(Profile::current(), nullptr);
    EXPECT_EQ(ShellProfile::current(), nullptr);
}

// Reading a tag that is not there stores the default passed with the call. The first read stores
// 4, so the second returns 4 although it passes 9.
TEST(Profile, TagsAndRoomsInsertTheirDefaults)
{
    Profile p;
    EXPECT_EQ(p.tag("quest.a", 4), 4);
    EXPECT_EQ(p.m_tags.at("quest.a"), 4); // written to the file from now on
    EXPECT_EQ(p.tag("quest.a", 9), 4);
    p.set_tag("quest.b", -1);
    EXPECT_EQ(p.tag("quest.b", 0), -1);

    // room_opened() gives access to the map's own entry: the read adds room 3 as false, and the
    // assignment below writes through to m_rooms.
    EXPECT_FALSE(p.room_opened(3));
    EXPECT_EQ(p.m_rooms.count(3), 1u);
    p.room_opened(3) = true;
    EXPECT_TRUE(p.m_rooms.at(3));
}

TEST(Profile, TasksAreHeldOnceInTheOrderAdded)
{
    Profile p;
    p.add_task(StrCache("b"));
    p.add_task(StrCache("a"));
    // The repeated "b" is dropped and does not move the first one, so the list stays b, a.
    p.add_task(StrCache("b"));
    EXPECT_EQ(p.m_tasks, (std::vector<StrCache>{StrCache("b"), StrCache("a")}));
    EXPECT_TRUE(p.has_task(StrCache("a")));
    EXPECT_FALSE(p.has_task(StrCache("c")));
}

TEST(Profile, KnapsackSlots)
{
    Profile p;
    EXPECT_EQ(p.free_slot(), 0);
    // Asking for slot 5 of an empty list grows it to six entries, each with an empty name and
    // count 0. The result refers into the vector, so a later call that grows the list can leave it
    // dangling.
    Profile::Slot& last = p.slot(5);
    EXPECT_EQ(p.m_slots.size(), 6u);
    EXPECT_EQ(&last, &p.m_slots[5]);
    for (const Profile::Slot& s : p.m_slots)
        EXPECT_EQ(s, Profile::Slot(StrCache(), 0));

    p.slot(0) = {StrCache("key"), 1};
    p.slot(2) = {StrCache("key"), 2};
    // Slots 0 and 2 are taken, so the first free one is 1. The search for "key" gives the lower of
    // its two slots, and -1 stands for a name that is not held.
    EXPECT_EQ(p.free_slot(), 1);
    EXPECT_EQ(p.find_slot(StrCache("key")), 0);
    EXPECT_EQ(p.find_slot(StrCache("rope")), -1);
    p.slot(3).second = 4; // an index inside the list does not grow it
    EXPECT_EQ(p.m_slots.size(), 6u);

    // Setting the names alone fills the slots, though some counts are still 0. With no free slot
    // among six the answer is 6, one past the end, an index slot() can grow the list to.
    for (int i = 0; i < 6; ++i)
        p.slot(i).first = StrCache("rope");
    EXPECT_EQ(p.free_slot(), 6);
}

TEST(Profile, OnlyGoldHasACounter)
{
    Profile p;
    p.add_counter(ct_gold, 30);
    p.add_counter(ct_gold, -5);
    EXPECT_EQ(p.m_gold[0], 25);

    // The capture starts after the gold calls, so the message it finds comes from the two other
    // types.
    test::LogCapture errors("error");
    p.add_counter(ct_powerup, 7);
    p.add_counter(ct_mana, 7);
    EXPECT_EQ(p.m_gold[0], 25);
    EXPECT_TRUE(errors.contains("Invalid Cargo Type"));
}

TEST(Profile, CargoOfOtherTypesIsLoggedAndIgnored)
{
    Profile p;
    p.add_cargo(ct_gold, 12);
    EXPECT_EQ(p.m_gold[0], 12);
    test::LogCapture errors("error");
    p.add_cargo(ct_attack, 3);
    EXPECT_EQ(p.m_gold[0], 12);
    // The text is compared with its line break and line number as they stand, so the logged
    // message must keep exactly this wording.
    EXPECT_TRUE(errors.contains("Invalid Cargo Type\r\n  File profile, line 152."));
}

TEST(Profile, ClearItemsWipesTheProgressOnly)
{
    // Each field checked below first gets a value other than its default, so a field that is wiped
    // by mistake shows as clearly as one that is forgotten.
    Profile p;
    p.set_name("keep");
    p.audio.volumes[1] = 0.9f;
    p.m_game_kind = gk_relaxed;
    p.m_hint_charge = 700;
    p.m_rooms = {{8, true}};
    p.m_current_room = 9;
    p.m_rate = 80;
    p.m_health_rate = 120;
    p.m_started = true;
    p.m_powerups[2] = {2, 4.0f};
    p.m_gold[0] = 50;
    p.m_known_tokens = {StrCache("coin")};
    p.slot(1) = {StrCache("key"), 1};
    p.m_saved_level = {1};
    p.m_talks_shown = {StrCache("intro")};
    p.m_tasks = {StrCache("task")};
    p.m_tags = {{"quest.a", 1}};
    int emitted = 0;
    // Counts the signal: clear_items() resets the powerups without telling the listeners, so the
    // count has to stay 0.
    p.m_charge_changed.connect([&](Powerup, float) { ++emitted; }, &p);

    p.clear_items();

    EXPECT_FALSE(p.m_started);
    for (const Profile::PowerupState& s : p.m_powerups)
        EXPECT_EQ(s, Profile::PowerupState());
    EXPECT_EQ(p.m_gold[0], 0);
    EXPECT_TRUE(p.m_known_tokens.empty());
    EXPECT_TRUE(p.m_slots.empty());
    EXPECT_TRUE(p.m_saved_level.empty());
    EXPECT_TRUE(p.m_talks_shown.empty());
    EXPECT_TRUE(p.m_tasks.empty());
    EXPECT_TRUE(p.m_tags.empty());
    EXPECT_EQ(emitted, 0);

    // From here on come the values that survive the wipe. The opened rooms and the current room
    // are among them, while the started flag and the saved level are not.
    EXPECT_EQ(p.name(), "keep");
    EXPECT_EQ(p.audio.volumes[1], 0.9f);
    EXPECT_EQ(p.m_game_kind, gk_relaxed);
    EXPECT_EQ(p.m_hint_charge, 700);
    EXPECT_EQ(p.m_rooms, (std::map<int, bool>{{8, true}}));
    EXPECT_EQ(p.m_current_room, 9);
    EXPECT_EQ(p.m_rate, 80);
    EXPECT_EQ(p.m_health_rate, 120);
}

} // namespace
} // namespace tev
