// The game description read from a fixture skin with every section, and the lookups over it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "tests/support/gamedatatest.h"
#include "tests/support/logcapture.h"
#include "tests/support/thrown.h"

namespace tev::test {
namespace {

using testing::ElementsAre;
using testing::Pair;

class GameDataReadTest : public GameDataTest {
protected:
    // The skin has to be attached before load(), which reads it. A fatal failure here keeps the
    // test body from running, so the tests can use data without checking it.
    void SetUp() override
    {
        GameDataTest::SetUp();
        attach(gd_full_skin());
        GameData::load();
        ASSERT_NE(GameData::instance(), nullptr);
        data = GameData::instance();
    }

    // Belongs to the load in SetUp. A test that loads again has to ask GameData::instance() for
    // the new description.
    GameData* data = nullptr;
};

TEST_F(GameDataReadTest, RoomsAndTheirMissions)
{
    // The rooms are ordered by id, whatever their order in the skin, and this list must match
    // completely.
    EXPECT_THAT(data->m_rooms, ElementsAre(Pair(1, testing::_), Pair(5, testing::_), Pair(7, testing::_),
                                           Pair(12, testing::_), Pair(99, testing::_)));
    const RoomData& r1 = data->room(1);
    EXPECT_EQ(r1.m_id, 1);
    EXPECT_EQ(r1.m_desc, "Room 1");
    EXPECT_EQ(r1.m_level, 1);
    EXPECT_TRUE(r1.m_ambient_mutable);
    EXPECT_EQ(r1.m_sprite.name(), FilePath("loc/r1.spr"));
    EXPECT_EQ(r1.m_ambient.name(), FilePath("a1.ogg"));
    EXPECT_EQ(r1.m_ambient.number(), 1);
    EXPECT_EQ(r1.m_music.number(), 1);
    EXPECT_FALSE(r1.m_ambient.is_loaded()); // files load on first use

    ASSERT_TRUE(r1.m_mission);
    const MissionData& own = *r1.m_mission;
    // A mission remembers the skin node it was read from, which for a further mission ends in its
    // number, as in map.r7.7 below.
    EXPECT_EQ(own.m_path, SkinPath("map.r1.mission"));
    EXPECT_EQ(own.m_desc, "own1");
    EXPECT_EQ(own.m_talk, StrCache("t1"));
    EXPECT_THAT(own.m_factors, ElementsAre(Pair(StrCache("lit"), 1), Pair(StrCache("open"), 16)));
    EXPECT_EQ(own.m_music.name(), FilePath("m/own1.ogg"));
    EXPECT_EQ(own.m_music.number(), 1);
    EXPECT_EQ(own.m_rlx_bonus, 7);
    EXPECT_TRUE(own.m_prizes.empty());

    // A room without "mission" still has its further missions.
    const RoomData& r7 = data->room(7);
    EXPECT_FALSE(r7.m_mission);
    ASSERT_EQ(r7.m_missions.size(), 1u);
    EXPECT_EQ(r7.m_missions.at(7).m_path, SkinPath("map.r7.7"));

    // Room 5 and key 12 together are the mission that mission() finds as 512.
    const MissionData& m512 = data->room(5).m_missions.at(12);
    ASSERT_EQ(m512.m_prizes.size(), 2u);
    EXPECT_TRUE(m512.m_prizes[0].m_sprite);
    EXPECT_EQ(m512.m_prizes[0].m_event, StrCache("ev0"));
    EXPECT_TRUE(m512.m_prizes[1].m_event.empty());
    // Each prize has a sprite object of its own.
    EXPECT_NE(m512.m_prizes[0].m_sprite.get(), m512.m_prizes[1].m_sprite.get());
}

TEST_F(GameDataReadTest, MissionIdsNameOwnMissionsBelow100AndRoomMissionsFrom100)
{
    // From 100 on, the id is room * 100 + mission: 1203 is mission 3 of room 12, 9999 is mission
    // 99 of room 99, and 100 is mission 0 of room 1. Below 100 it is the room's own mission. In
    // the failing list, 5 is a room without an own mission, 2 is no room, 101 and 150 ask room 1
    // for missions it lacks, and 1300 and 10000 lead to rooms 13 and 100, which do not exist.
    const std::pair<int, const char*> found[] = {{1, "own1"},     {99, "own99"},    {100, "m100"}, {512, "m512"},
                                                 {1203, "m1203"}, {9999, "m9999"}, {707, "m707"}};
    for (const auto& [id, desc] : found)
        EXPECT_EQ(GameData::mission(id).m_desc, desc) << id;
    // 7 is only room 7's own mission, which it has not; 707 is its mission 7.
    for (int id : {7, 5, 2, 0, -1, -100, 101, 150, 1300, 10000})
        EXPECT_EQ(thrown_text([&] { GameData::mission(id); }), "No mission found: " + std::to_string(id)) << id;
}

TEST_F(GameDataReadTest, LinksGoBothWaysOnce)
{
    // A link is entered at both of its ends, so 5 and 12 here are answered by a 1 in each of those
    // rooms.
    EXPECT_THAT(data->room(1).m_links, ElementsAre(5, 12));
    EXPECT_THAT(data->room(5).m_links, ElementsAre(1));
    // A room linked to itself is listed once, not once for each end.
    EXPECT_THAT(data->room(7).m_links, ElementsAre(7));
    EXPECT_THAT(data->room(12).m_links, ElementsAre(1));
    EXPECT_TRUE(data->room(99).m_links.empty());
}

TEST_F(GameDataReadTest, PowerupsAndSpellsBySlot)
{
    const PowerupData& clock = data->m_powerups[pu_clock];
    EXPECT_EQ(clock.m_hint, StrCache("h_clock"));
    ASSERT_EQ(clock.m_levels.size(), 2u);
    // Level 0 is the powerup before its first upgrade and has no parameter; the skin's numbers are
    // seen from level 1 on.
    EXPECT_EQ(clock.m_levels[0].m_param1, 0);
    EXPECT_EQ(clock.m_levels[1].m_param1, 10);
    EXPECT_EQ(clock.m_levels[1].m_param2, 2);
    EXPECT_EQ(clock.m_levels[1].m_param3, 3);
    EXPECT_TRUE(clock.m_levels[1].m_sprite && clock.m_levels[1].m_effect);
    // The back sprite may be missing from a level without failing the load.
    EXPECT_FALSE(clock.m_levels[1].m_back);
    EXPECT_EQ(data->m_powerups[pu_relax_clock].m_hint, StrCache("h_relax"));
    // Slots the skin does not name keep their defaults.
    for (Powerup p : {pu_hammer, pu_bomb, pu_nippers, pu_shocker, pu_frog}) {
        // The table is indexed by the enumeration, so a slot exists even when the skin has no
        // record for it. Code that reads a level has to check for an empty list first.
        EXPECT_TRUE(data->m_powerups[p].m_levels.empty());
        EXPECT_TRUE(data->m_powerups[p].m_hint.empty());
    }
    EXPECT_EQ(data->m_spells[st_aura].m_mana, 12);
    EXPECT_EQ(data->m_spells[st_aura].m_param1, 3);
}

TEST_F(GameDataReadTest, TheClockIsTheRelaxClockOnlyWhileTheCurrentProfilePlaysRelaxed)
{
    // Addresses are compared because the question is which record is returned, not what it
    // contains.
    const PowerupData* clock = &data->m_powerups[pu_clock];
    const PowerupData* relax = &data->m_powerups[pu_relax_clock];
    EXPECT_EQ(&GameData::powerup(pu_clock), clock); // no current profile
    Profile profile;
    profile.m_game_kind = gk_relaxed;
    profile.activate();
    // Only the plain clock is redirected. Other powerups, and the relax clock asked for by its own
    // name, come from their own slots.
    EXPECT_EQ(&GameData::powerup(pu_clock), relax);
    EXPECT_EQ(&GameData::powerup(pu_bomb), &data->m_powerups[pu_bomb]);
    EXPECT_EQ(&GameData::powerup(pu_relax_clock), relax);
    // The kind is read from the current profile at each lookup, so changing it takes effect
    // without another activate().
    profile.m_game_kind = gk_normal;
    EXPECT_EQ(&GameData::powerup(pu_clock), clock);
}

TEST_F(GameDataReadTest, CargoThingsTasksAndSounds)
{
    ASSERT_EQ(data->m_cargo.size(), 2u); // unmarked children of "items" are no cargo
    const CargoData& gold = GameData::cargo(StrCache("gold"));
    EXPECT_EQ(gold.m_type, ct_gold);
    EXPECT_EQ(gold.m_count, 5);
    EXPECT_EQ(gold.m_name, "{#cargo.gold}"); // macros stay for the screens
    EXPECT_TRUE(gold.m_sprite);
    const CargoData& heart = GameData::cargo(StrCache("heart"));
    EXPECT_EQ(heart.m_type, ct_heal);
    EXPECT_EQ(heart.m_color, 2);

    const ThingData& key = GameData::thing(StrCache("key"));
    EXPECT_EQ(key.m_desc, "A key");
    EXPECT_EQ(key.m_components, 3);
    EXPECT_TRUE(key.m_selectable);
    EXPECT_TRUE(key.m_sprite);

    // A task is returned as a pointer to its text, null when there is none, so it is checked
    // before it is read.
    ASSERT_NE(GameData::task(StrCache("find")), nullptr);
    EXPECT_EQ(*GameData::task(StrCache("find")), "{#tasks.find}");
    const SoundData* click = GameData::sound(StrCache("click"));
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->m_sample.name(), FilePath("sounds/click.ogg"));
    EXPECT_EQ(click->m_sample.number(), 0);
    EXPECT_FLOAT_EQ(click->m_volume, 0.5f);
}

TEST_F(GameDataReadTest, TalksWithTheirPhrasesAndReplies)
{
    const TalkData* t1 = GameData::talk(StrCache("t1"));
    ASSERT_NE(t1, nullptr);
    EXPECT_TRUE(t1->m_once);
    EXPECT_FALSE(t1->m_complete);
    EXPECT_EQ(t1->m_sound, StrCache("s_talk"));
    ASSERT_EQ(t1->m_phrases.size(), 3u);
    // Empty texts become the macros of talks.t1, talks.t1.p1, talks.t1.p2.
    EXPECT_EQ(t1->m_phrases[0].m_text, "{#talks.t1}");
    EXPECT_EQ(t1->m_phrases[1].m_text, "{#talks.t1.p1}");
    EXPECT_EQ(t1->m_phrases[2].m_text, "{#talks.t1.p2}");
    const TalkPhrase& a = t1->m_phrases[0];
    EXPECT_EQ(a.m_picture.name(), FilePath("p/a.spr"));
    // This phrase names a picture file and has no sprite object, while the next one does carry a
    // sprite.
    EXPECT_FALSE(a.m_sprite);
    EXPECT_EQ(a.m_focus, "*door");
    EXPECT_EQ(a.m_align, xs_center);
    EXPECT_EQ(a.m_y, 40);
    EXPECT_TRUE(a.m_mouseprompt);
    EXPECT_TRUE(t1->m_phrases[1].m_sprite);
    EXPECT_EQ(t1->m_phrases[1].m_align, xs_prev_brother);
    EXPECT_EQ(t1->m_phrases[1].m_sound, StrCache("s1"));
    ASSERT_EQ(t1->m_replies.size(), 1u);
    EXPECT_EQ(t1->m_replies[0].m_id, StrCache("ok"));
    EXPECT_EQ(t1->m_replies[0].m_text, "{#talks.yes}");

    const TalkData* t2 = GameData::talk(StrCache("t2"));
    ASSERT_NE(t2, nullptr);
    EXPECT_TRUE(t2->m_complete);
    // A text written in the skin is kept as it is; only an empty one is replaced by a macro.
    EXPECT_EQ(t2->m_phrases[0].m_text, "Hello");
    EXPECT_EQ(t2->m_phrases[0].m_align, xs_right);
}

TEST_F(GameDataReadTest, DecorationsRoadsKindsAndScenes)
{
    // One plate record for each of the four cell states; the ices below follow the same count.
    ASSERT_EQ(data->m_plates.size(), 4u);
    for (const PlateData& plate : data->m_plates) {
        EXPECT_EQ(plate.m_icons.size(), 1u);
        EXPECT_TRUE(plate.m_shine);
        EXPECT_TRUE(plate.m_destroy.empty());
    }
    ASSERT_EQ(data->m_ices.size(), 4u);
    EXPECT_EQ(data->m_ices[3].size(), 1u);
    EXPECT_EQ(data->m_gloom.size(), 2u); // "note" carries no "icon" mark
    // Pieces 3 and 7 have two sprites to choose from, the others one.
    for (int n = 0; n < GameData::border_count; ++n)
        EXPECT_EQ(data->m_borders[n].size(), n == 3 || n == 7 ? 2u : 1u) << n;

    // Mask 0 has no road. Mask 5 has no record of its own and falls back to the sprite of 16,
    // while 3 has its own.
    EXPECT_FALSE(GameData::road(0));
    ASSERT_TRUE(GameData::road(16));
    EXPECT_EQ(GameData::road(5).get(), GameData::road(16).get());
    EXPECT_NE(GameData::road(3).get(), GameData::road(16).get());

    ASSERT_EQ(data->m_kinds.size(), 2u);
    EXPECT_EQ(GameData::kind(gk_relaxed).m_player_health, 50);
    const GameKindData& normal = GameData::kind(gk_normal);
    EXPECT_EQ(normal.m_player_health, 100);
    EXPECT_EQ(normal.m_enemy_health, 2);
    EXPECT_EQ(normal.m_norm_timing, 8);
    // The kind is a plain index, so it is refused on both sides: 2 is one past the last of the two
    // records, and -1 lies before the first.
    EXPECT_EQ(thrown_text([] { GameData::kind(2); }), "No kind found: 2");
    EXPECT_EQ(thrown_text([] { GameData::kind(-1); }), "No kind found: -1");

    ASSERT_EQ(data->m_scenes.size(), 1u);
    const SceneData& scene = data->m_scenes[0];
    EXPECT_EQ(scene.m_music.name(), FilePath("story.ogg"));
    EXPECT_EQ(scene.m_music.number(), 1);
    ASSERT_EQ(scene.m_slides.size(), 2u);
    // Slides are not sorted on loading: the one with order 2 stands before the one with order 1,
    // so whoever shows them has to go by m_order.
    EXPECT_EQ(scene.m_slides[0].m_order, 2);
    EXPECT_EQ(scene.m_slides[0].m_cap.name(), FilePath("story/c1.spr"));
    EXPECT_EQ(scene.m_slides[0].m_text, "{#story.1}");
    EXPECT_EQ(scene.m_slides[1].m_order, 1);
}

TEST_F(GameDataReadTest, LookupFailuresAreExact)
{
    // There are two ways to fail. Rooms, cargo and things are returned by reference and throw;
    // sounds, tasks and talks are returned by pointer, log an error and give null.
    EXPECT_EQ(thrown_text([&] { data->room(4); }), "No room found: 4");
    // Quotes and backslashes in the id are escaped in the message: a"b\c is shown as "a\"b\\c".
    EXPECT_EQ(thrown_text([] { GameData::cargo(StrCache("a\"b\\c")); }), "No cargo found: \"a\\\"b\\\\c\"");
    EXPECT_EQ(thrown_text([] { GameData::thing(StrCache("lamp")); }), "No thing found: \"lamp\"");
    EXPECT_EQ(thrown_text([] { GameData::cargo(StrCache()); }), "No cargo found: \"\"");

    LogCapture errors("error");
    EXPECT_EQ(GameData::sound(StrCache("boom")), nullptr);
    EXPECT_EQ(GameData::task(StrCache("x\"y")), nullptr);
    EXPECT_EQ(GameData::talk(StrCache("hush")), nullptr);
    // The match stops before the line number, so moving code in the source does not break the
    // test.
    EXPECT_TRUE(errors.contains("No sound \"boom\"\r\n  File gamedata, line ")) << errors.text();
    EXPECT_TRUE(errors.contains("No task \"x\\\"y\"\r\n  File gamedata, line ")) << errors.text();
    EXPECT_TRUE(errors.contains("No talk \"hush\"\r\n  File gamedata, line ")) << errors.text();
}

TEST_F(GameDataReadTest, ALaterRoomWithTheSameIdReplacesTheEarlierOne)
{
    // The new node has another name, so it does not merge with the fixture's room in the skin. The
    // two meet only through the id 5.
    attach("map { again <room> { id 5 sprite \"\" desc \"Again\" ambient \"\" ambient_mutable 0 music \"\" level 9 } }\n");
    GameData::load();
    EXPECT_EQ(GameData::instance()->room(5).m_desc, "Again");
    // The earlier room is replaced as a whole, not filled up, so its further missions are gone
    // with it.
    EXPECT_TRUE(GameData::instance()->room(5).m_missions.empty());
}

} // namespace
} // namespace tev::test
