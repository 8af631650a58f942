// The profile's binary record: byte for byte, ids shared across the records of one stream, the
// versions it refuses, short and damaged records, and a full round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/storage.h"
#include "game/data/profile.h"
#include "tests/support/records.h"

namespace tev {
namespace {

using test::Bytes;
using test::read_bytes;
using test::read_error;
using test::write_bytes;

// The record of a new profile with the name, as the first record of a stream.
Bytes new_record(const std::string& name)
{
    Bytes b;
    b.u8v(10).u8v(0).u8v(0).str(name);
    b.u8v(0).u8v(0).u32v(3).i32v(0).f32v(0.8f).i32v(1).f32v(0.35f).i32v(2).f32v(0.5f);
    b.u8v(0).u8v(0).u8v(1);        // window: full screen
    b.u8v(0).u8v(0).u8v(0);        // UI: no hardware cursor
    b.u32v(0);                     // talks shown
    b.i32v(1).u8v(0);              // game kind normal, not started
    b.u32v(0);                     // tags
    b.i32v(8).i32v(0);             // current room, hint charge
    b.u32v(0).u8v(0);              // saved level, in location
    b.u32v(0);                     // rooms
    for (int p = 0; p < 6; ++p)
        b.i32v(0).f32v(0.0f);      // powerups
    b.i32v(0);                     // gold
    b.u32v(0).u32v(0).u32v(0);     // known tokens, knapsack, tasks
    b.i32v(100).i32v(100);         // rate, health rate
    return b;
}

Profile named(const std::string& name)
{
    Profile p;
    p.set_name(name);
    return p;
}

TEST(ProfileRecord, NewProfileWritesTheDefaultRecord)
{
    const Profile p = named("default");
    EXPECT_EQ(write_bytes([&](BStream& s) { p.write(s); }), new_record("default").data);
}

TEST(ProfileRecord, AThingIsWrittenInFullOnceAcrossRecords)
{
    Profile first = named("a");
    Profile second = named("b");
    first.slot(0) = {StrCache("scissors"), 1};
    second.slot(0) = {StrCache("scissors"), 2};
    second.slot(1) = {StrCache("scissors"), 3};
    const std::vector<u8> data = write_bytes([&](BStream& s) {
        first.write(s);
        second.write(s);
    });

    const std::string text(data.begin(), data.end());
    Bytes full;
    full.u32v(0).u8v(0).str("scissors");
    const std::string full_text(full.data.begin(), full.data.end());
    EXPECT_EQ(text.find(full_text), text.rfind(full_text)); // once
    ASSERT_NE(text.find(full_text), std::string::npos);

    // The second profile's knapsack: count 2, then stream number 0 alone for each occurrence.
    Bytes later;
    later.u32v(2).u32v(0).i32v(2).u32v(0).i32v(3);
    const std::string later_text(later.data.begin(), later.data.end());
    EXPECT_NE(text.find(later_text, text.size() / 2), std::string::npos);

    Profile a, b;
    read_bytes(data, [&](BStream& s) {
        a.read(s);
        b.read(s);
    });
    EXPECT_EQ(a.m_slots, first.m_slots);
    EXPECT_EQ(b.m_slots, second.m_slots);
}

TEST(ProfileRecord, RefusesOtherVersions)
{
    const struct {
        std::size_t at;
        u8 value;
    } cases[] = {{0, 9}, {0, 11}, {0, 0}, {1, 1}, {2, 1}, {14, 1}, {15, 1}, {44, 1}, {48, 1}};
    for (const auto& c : cases) {
        std::vector<u8> data = new_record("default").data;
        data[c.at] = c.value;
        Profile p;
        EXPECT_EQ(read_error(data, [&](BStream& s) { p.read(s); }), "Stream [memory buffer]: unsupported version.")
            << "byte " << c.at << " = " << int(c.value);
    }
}

TEST(ProfileRecord, EveryCutFailsAsShort)
{
    Profile p = named("default");
    p.m_talks_shown = {StrCache("hello")};
    p.m_tags = {{"quest.a", 1}};
    p.m_saved_level = {1, 2, 3};
    p.m_rooms = {{8, true}};
    p.slot(0) = {StrCache("scissors"), 1};
    p.m_tasks = {StrCache("task")};
    const std::vector<u8> record = write_bytes([&](BStream& s) { p.write(s); });
    test::expect_every_cut_fails(record, [] {
        return [](BStream& s) {
            Profile q;
            q.read(s);
        };
    });
}

TEST(ProfileRecord, CountsPastTheEndFailBeforeAllocating)
{
    // The talks-shown count of a new record claims four billion ids.
    std::vector<u8> data = new_record("x").data;
    const std::size_t talks = 3 + 4 + 1 + 2 + 4 + 3 * 8 + 3 + 3;
    for (std::size_t i = 0; i < 4; ++i)
        data[talks + i] = 0xFF;
    Profile p;
    EXPECT_EQ(read_error(data, [&](BStream& s) { p.read(s); }), "Stream [memory buffer]: unexpected end of buffer.");
}

TEST(ProfileRecord, AnIdOfAnotherKindIsRefused)
{
    // Id 0 of the stream already stands for an object; the talks shown name it as a text.
    Bytes b;
    b.u8v(10).u8v(0).u8v(0).str("x");
    b.u8v(0).u8v(0).u32v(0).u8v(0).u8v(0).u8v(1).u8v(0).u8v(0).u8v(0);
    b.u32v(1).u32v(0);
    int object = 0;
    Profile p;
    EXPECT_EQ(read_error(b.data,
                         [&](BStream& s) {
                             s.bind(&object, s.take_id(), AutoStream::IdKind::object);
                             p.read(s);
                         }),
              "Stream [memory buffer]: bad object reference.");
}

TEST(ProfileRecord, ReadsBackEveryField)
{
    Profile p = named("J\xC3\xB6rg");
    p.audio.volumes = {{0, 0.1f}, {1, 0.2f}, {2, 0.3f}};
    p.window.fullscreen = false;
    p.ui.hardware_cursor = true;
    p.m_talks_shown = {StrCache("intro"), StrCache("shop")};
    p.m_game_kind = gk_relaxed;
    p.m_started = true;
    p.m_tags = {{"quest.b", -3}, {"quest.a", 7}};
    p.m_current_room = 22;
    p.m_in_location = true;
    p.m_hint_charge = 12345;
    p.m_rate = 87;
    p.m_health_rate = 140;
    p.m_saved_level = {0, 255, 7};
    p.m_rooms = {{8, true}, {9, false}};
    for (int i = 0; i < Profile::owned_powerups; ++i)
        p.m_powerups[static_cast<std::size_t>(i)] = {i, 1.5f * static_cast<float>(i)};
    p.m_gold[0] = 999;
    p.m_known_tokens = {StrCache("grass"), StrCache("coin")};
    p.m_slots = {{StrCache("scissors"), 2}, {StrCache(), 0}, {StrCache("key"), 1}};
    p.m_tasks = {StrCache("t2"), StrCache("t1")};

    Profile q;
    q.m_tags = {{"stale", 1}};
    q.m_rooms = {{1, true}};
    read_bytes(write_bytes([&](BStream& s) { p.write(s); }), [&](BStream& s) { q.read(s); });

    EXPECT_EQ(q.name(), p.name());
    EXPECT_EQ(q.audio.volumes, p.audio.volumes);
    EXPECT_EQ(q.window.fullscreen, p.window.fullscreen);
    EXPECT_EQ(q.ui.hardware_cursor, p.ui.hardware_cursor);
    EXPECT_EQ(q.m_talks_shown, p.m_talks_shown);
    EXPECT_EQ(q.m_game_kind, p.m_game_kind);
    EXPECT_EQ(q.m_started, p.m_started);
    EXPECT_EQ(q.m_tags, p.m_tags);
    EXPECT_EQ(q.m_current_room, p.m_current_room);
    EXPECT_EQ(q.m_in_location, p.m_in_location);
    EXPECT_EQ(q.m_hint_charge, p.m_hint_charge);
    EXPECT_EQ(q.m_rate, p.m_rate);
    EXPECT_EQ(q.m_health_rate, p.m_health_rate);
    EXPECT_EQ(q.m_saved_level, p.m_saved_level);
    EXPECT_EQ(q.m_rooms, p.m_rooms);
    EXPECT_EQ(q.m_powerups, p.m_powerups);
    EXPECT_EQ(q.m_gold, p.m_gold);
    EXPECT_EQ(q.m_known_tokens, p.m_known_tokens);
    EXPECT_EQ(q.m_slots, p.m_slots);
    EXPECT_EQ(q.m_tasks, p.m_tasks);
}

TEST(ProfileRecord, AKeyThatComesTwiceKeepsTheLaterValue)
{
    std::vector<u8> data = new_record("x").data;
    // Replace the empty tag map by two entries of one key, and the rooms by a repeated room.
    const std::size_t tags = 3 + 4 + 1 + 2 + 4 + 3 * 8 + 3 + 3 + 4 + 5;
    Bytes tag_map;
    tag_map.u32v(2).str("k").i32v(1).str("k").i32v(2);
    data.erase(data.begin() + static_cast<std::ptrdiff_t>(tags), data.begin() + static_cast<std::ptrdiff_t>(tags) + 4);
    data.insert(data.begin() + static_cast<std::ptrdiff_t>(tags), tag_map.data.begin(), tag_map.data.end());
    Profile p;
    read_bytes(data, [&](BStream& s) { p.read(s); });
    EXPECT_EQ(p.m_tags, (std::map<std::string, int>{{"k", 2}}));
}

} // namespace
} // namespace tev
