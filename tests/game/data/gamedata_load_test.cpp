// Loading and unloading the game description, what a failed load leaves, the readers' failures,
// and the refusal of skins that break the tables' limits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "game/data/gamedata.h"
#include "tests/support/gamedatatest.h"
#include "tests/support/logcapture.h"
#include "tests/support/thrown.h"

namespace tev::test {
namespace {

using testing::HasSubstr;

using GameDataLoadTest = GameDataTest;

TEST_F(GameDataLoadTest, AFailedLoadLeavesTheHeldDescriptionCurrent)
{
    // With nothing loaded instance() is null, while the accessors that return a reference throw
    // instead of following it.
    EXPECT_EQ(GameData::instance(), nullptr);
    EXPECT_THAT(thrown_text([] { GameData::quest(); }), HasSubstr("No game data loaded."));
    attach("tasks { a { text \"first\" } }\n");
    GameData::load();
    GameData* first = GameData::instance();
    ASSERT_NE(first, nullptr);
    // The static accessor hands out a part of the current description, not a copy.
    EXPECT_EQ(&GameData::quest(), &first->m_quest);

    // Task "b" has no text, so this load fails midway. The same object has to stay current
    // afterwards, with task "a" still readable in it.
    attach("tasks { b { } }\n");
    EXPECT_THAT(thrown_text([] { GameData::load(); }), HasSubstr("node not found [tasks.b.text]"));
    EXPECT_EQ(GameData::instance(), first);
    EXPECT_EQ(*GameData::task(StrCache("a")), "first");

    attach("tasks { b { text \"second\" } }\n");
    GameData::load();
    ASSERT_NE(GameData::instance(), nullptr);
    // A successful load puts a new object in place instead of refilling the old one, so pointers
    // taken before it no longer lead to the current description.
    EXPECT_NE(GameData::instance(), first);
    EXPECT_EQ(*GameData::task(StrCache("b")), "second");

    GameData::unload();
    EXPECT_EQ(GameData::instance(), nullptr);
}

TEST_F(GameDataLoadTest, AbsentSectionsAreEmptyTablesAndTheGuardedLookupsStayHarmless)
{
    // Nothing was attached, so this load meets no section at all and still has to succeed.
    GameData::load();
    GameData& data = *GameData::instance();
    EXPECT_TRUE(data.m_rooms.empty() && data.m_cargo.empty() && data.m_things.empty());
    EXPECT_TRUE(data.m_plates.empty() && data.m_ices.empty() && data.m_gloom.empty());
    EXPECT_TRUE(data.m_kinds.empty() && data.m_scenes.empty() && data.m_roads.empty());
    for (const SpriteList& piece : data.m_borders)
        EXPECT_TRUE(piece.empty());
    // Seven powerups and one spell whatever the skin names.
    EXPECT_EQ(data.m_powerups.size(), 7u);
    EXPECT_EQ(data.m_spells.size(), 1u);
    EXPECT_TRUE(GameData::powerup(pu_frog).m_levels.empty());
    EXPECT_EQ(data.m_spells[0].m_mana, 0);

    // With no roads there is no kind 16 to fall back on, so the result is a null sprite and not an
    // error. kind() and mission() throw instead.
    EXPECT_FALSE(GameData::road(5));
    EXPECT_FALSE(GameData::road(16));
    EXPECT_EQ(thrown_text([] { GameData::kind(0); }), "No kind found: 0");
    EXPECT_EQ(thrown_text([] { GameData::mission(1); }), "No mission found: 1");
}

// A skin with one broken part, and what its load fails with.
struct Broken {
    // The message is matched as a part of the thrown text in the readers' test, but as the whole
    // text in the test of the limits.
    const char* what;
    std::string skin;
    std::string message;
};

// Room 1 with the body's keys, then more children of "map".
std::string with_room(const std::string& body, const std::string& more = "")
{
    // The body lands inside the room right after its id, the extra text after the room but still
    // inside "map". A link passed as extra text therefore finds room 1 already described.
    return "map { r <room> { id 1\n" + body +
           " sprite \"\" desc \"\" ambient \"\" ambient_mutable 0 music \"\" level 0 }\n" + more + "}\n";
}

TEST_F(GameDataLoadTest, ReadersFailWithTheirOwnErrors)
{
    // The message names the first key that is missed in reading order: the first room lacks
    // "ambient" too, but "desc" is read before it. The mission likewise fails at "talk" once its
    // "desc" has been read. In the last case room 1 exists, so the error names the other end, 4.
    const Broken cases[] = {
        {"missing key", "map { r <room> { id 1 sprite \"\" } }\n", "node not found [map.r.desc]"},
        {"missing mission key", with_room(" mission { desc \"\" }"), "node not found [map.r.mission.talk]"},
        {"empty int", "kinds { k { player_health \"\" } }\n", "unexcepted end of file reached."},
        {"cut factors",
         with_room(" mission { desc \"\" talk \"\" factors \"{ lit, 1\" music \"\" rlx_bonus 0 }"),
         "unexcepted end of file reached."},
        {"factors without comma",
         with_room(" mission { desc \"\" talk \"\" factors \"{ lit 1 }\" music \"\" rlx_bonus 0 }"),
         "unexpected symbol '1', must be ','."},
        {"empty bool", "things { t { sprite \"\" desc \"\" components 0 selectable \"\" } }\n",
         "unexcepted end of file reached."},
        {"unknown cargo type", "items { c <cargo> { type silver } }\n", "enum string interpretation"},
        {"unknown powerup", "powerups { wand { hint \"\" } }\n", "enum string interpretation"},
        {"link to a missing room", with_room("", "l <link> \"(1,4)\""), "No room found: 4"},
    };
    // The test framework has already run SetUp once and will run TearDown after the body, so
    // calling them in this order inside the loop keeps the two paired.
    for (const Broken& c : cases) {
        TearDown(); // each case on a skin of its own
        SetUp();
        attach(c.skin);
        EXPECT_THAT(thrown_text([] { GameData::load(); }), HasSubstr(c.message)) << c.what;
        // No description was held before the load, so a failed one has to leave none.
        EXPECT_EQ(GameData::instance(), nullptr) << c.what;
    }
}

TEST_F(GameDataLoadTest, SkinsBreakingTheTablesLimitsAreRefusedNamingTheSection)
{
    const std::string no_icon = "{ shine " GD_SPRITE " }\n";
    // Cuts the text of four records before the last "  s3" and closes the section again, leaving
    // three. It depends on gd_states() writing s3 last and with that indent.
    auto three = [](const char* section) {
        std::string text = gd_states(section);
        return text.substr(0, text.rfind("  s3")) + "}\n";
    };
    // A section that is present but incomplete is refused, though a skin without it loads: "spells
    // { }" fails where no "spells" passes. Each skin is built to reach one check. "none" stands
    // beside a valid "aura", and the border list leaves out just 9. The plate and ice skins with a
    // single record s0 also break the count of four, so their messages show that a record's icons
    // are checked before the records are counted.
    const Broken cases[] = {
        {"spell none", "spells { none { mana 1 param1 1 } aura { mana 1 param1 1 } }\n",
         "Game data section \"spells\": \"none\" is not a spell."},
        {"no aura", "spells { }\n", "Game data section \"spells\": no \"aura\"."},
        {"one kind", "kinds { relaxed " + gd_kind(1) + "}\n",
         "Game data section \"kinds\": 1 records, one per game kind needed (2)."},
        {"no kind 16", "roads { 0 { sprite \"\" } 1 { sprite " GD_SPRITE " } }\n",
         "Game data section \"roads\": no kind 16."},
        {"three plates", three("plates"), "Game data section \"plates\": 3 records, one per cell state needed (4)."},
        {"three ices", three("ices"), "Game data section \"ices\": 3 records, one per cell state needed (4)."},
        {"plate without variants", "plates { s0 " + no_icon + "}\n",
         "Game data section \"plates\": record \"s0\" has no \"icon\"."},
        {"ice without variants", "ices { s0 { } }\n", "Game data section \"ices\": record \"s0\" has no \"icon\"."},
        {"empty gloom", "gloom { g " GD_SPRITE " }\n", "Game data section \"gloom\": no \"icon\"."},
        {"border piece without sprites", "borders { a <0 1 2 3 4 5 6 7 8 10 11> " GD_SPRITE " }\n",
         "Game data section \"borders\": piece 9 has no sprite."},
    };
    for (const Broken& c : cases) {
        TearDown(); // each case on a skin of its own
        SetUp();
        attach(c.skin);
        // Created after the skin is attached and anew for each case, so what it holds comes from
        // this load.
        LogCapture errors("error");
        EXPECT_EQ(thrown_text([] { GameData::load(); }), c.message) << c.what;
        // The refusal is both thrown and written to the error log, in the same words.
        EXPECT_TRUE(errors.contains(c.message)) << c.what;
        EXPECT_EQ(GameData::instance(), nullptr) << c.what;
    }
}

} // namespace
} // namespace tev::test
