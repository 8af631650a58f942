/*
 * Builds game description text by plain string concatenation, with no shared state: each function
 * returns a fresh piece for its caller to paste into a section. gd_full_skin nests the mission
 * text in rooms and the rooms in the map, then appends the other sections. Tests that need less,
 * such as those for level results and the profile, join a few pieces into a smaller description of
 * their own. Arguments go in unescaped, so a quote or brace in one changes the structure of the
 * text.
 */
#pragma once

// A small game description with every section, and pieces to build broken ones from, shared by
// the game data's tests and its fuzz target. Sprite values derive from k_game_sprite's "gsprite",
// a complete plain sprite that the description's text must hold or be attached beside.

#include <string>

namespace tev::test {

inline constexpr const char* k_game_sprite =
    "gsprite {\n"
    "  state_mask 0\n state_value 0\n momentary 0\n fleeting 0\n position \"(0,0)\"\n pivot \"(0,0)\"\n"
    "  size \"(32,32)\"\n rotation 0\n scale \"(1,1)\"\n depth 0\n color \"(1,1,1)\"\n shape rectangle\n"
    "  blend_type 0\n tex_adress 0\n inherit 96\n"
    "}\n";

// A sprite value on the plain test sprite.
#define GD_SPRITE "[class tev::Sprite] : gsprite {}"

// Returns a block without a name, so the caller writes "mission" or a number with <mission> in
// front of it. The description also names the music: "own1" gives "m/own1.ogg". Prizes must be
// whole records, because they land just before the closing brace.
inline std::string gd_mission(const std::string& desc, const std::string& prizes = "")
{
    return "{ desc \"" + desc + "\" talk t1 factors \"{ lit, 1 open, 10h }\" music \"m/" + desc +
           ".ogg\" rlx_bonus 7\n" + prizes + "}\n";
}

// The id feeds the record name, the level and the file names: 5 gives r5, level 5, "loc/r5.spr"
// and "mu5.ogg". The body goes in right after the id and carries the room's missions.
inline std::string gd_room(int id, const std::string& body)
{
    const std::string n = std::to_string(id);
    return "  r" + n + " <room> { id " + n + "\n" + body + " sprite \"loc/r" + n + ".spr\" desc \"Room " + n +
           "\" ambient \"a" + n + ".ogg\" ambient_mutable 1 music \"mu" + n + ".ogg\" level " + n + " }\n";
}

// p1 is both the record's name and its param1, so two levels of one powerup need different values.
// The level number comes from the position and not from p1: pieces for 0, 5 and 8 in a row make
// levels 0, 1 and 2, and level 2 needs a charge of 8.
inline std::string gd_powerup_level(int p1)
{
    const std::string n = std::to_string(p1);
    return "l" + n + " <level> { param1 " + n + " param2 2 param3 3 sprite " GD_SPRITE " effect " GD_SPRITE
           " back \"\" }\n";
}

// The fixed fields hold the different numbers 2 to 8, so a value read into the wrong field shows
// up unless health repeats one of them. The caller writes the kind's name before the block.
inline std::string gd_kind(int health)
{
    return "{ player_health " + std::to_string(health) +
           " enemy_health 2 enemy_iq 3 liana_growth 4 initial_rate 5 min_rate 6 max_rate 7 norm_timing 8 }\n";
}

inline std::string gd_states(const char* section)
{
    std::string text = std::string(section) + " {\n";
    for (int i = 0; i < 4; ++i)
        text += "  s" + std::to_string(i) + " { v <icon> " GD_SPRITE " shine " GD_SPRITE " }\n";
    return text + "}\n";
}

// Writes b0 to b11, tagged with their own numbers, and then one more record, so borders 3 and 7
// are each named twice among 13 records.
inline std::string gd_borders()
{
    std::string text = "borders {\n";
    for (int i = 0; i < 12; ++i)
        text += "  b" + std::to_string(i) + " <" + std::to_string(i) + "> " GD_SPRITE "\n";
    // One piece of two borders.
    return text + "  both <3 7> " GD_SPRITE "\n}\n";
}

// Every section, each with what the tests look at.
inline std::string gd_full_skin()
{
    std::string text = "map {\n";
    // A further mission's text is named for room * 100 + number, so number 0 in room 1 is "m100".
    // The room's own mission has no number.
    text += gd_room(1, " mission " + gd_mission("own1") + " 0 <mission> " + gd_mission("m100"));
    // Room 7 has no own mission, only a further mission numbered 7 (id 707).
    text += gd_room(7, " 7 <mission> " + gd_mission("m707"));
    // Number 12 in room 5 gives 512. Its two prizes differ in the event, one named and one empty.
    text += gd_room(5, " 12 <mission> " +
                           gd_mission("m512", " p0 <prize> { sprite " GD_SPRITE " event ev0 }\n"
                                              " p1 <prize> { sprite " GD_SPRITE " event \"\" }\n"));
    text += gd_room(12, " 3 <mission> " + gd_mission("m1203"));
    text += gd_room(99, " mission " + gd_mission("own99") + " 99 <mission> " + gd_mission("m9999"));
    // The links hold the pair 1 and 5 in both orders and a link from room 7 to itself; room 99 has
    // none.
    text += "  a <link> \"(1,5)\"\n  b <link> \"(5,1)\"\n  c <link> \"(7,7)\"\n  d <link> \"(1,12)\"\n";
    text += "}\n";
    text += "powerups {\n"
            "  clock { hint h_clock\n" +
            gd_powerup_level(0) + gd_powerup_level(10) +
            "  }\n"
            "  relax_clock { hint h_relax\n" +
            gd_powerup_level(1) +
            "  }\n"
            "}\n";
    text += "spells { aura { mana 12 param1 3 } }\n";
    // The plain item has neither the <cargo> tag nor any field but its type, unlike the two before
    // it.
    text += "items {\n"
            "  gold <cargo> { type gold count 5 color 1 name \"{#cargo.gold}\" desc \"Gold\" sprite " GD_SPRITE " }\n"
            "  heart <cargo> { type heal count 2 color 2h name Heart desc \"\" sprite " GD_SPRITE " }\n"
            "  plain { type mana }\n"
            "}\n";
    // The missions from gd_mission name t1, so it must keep that name. Its "once 1" is what gets
    // it recorded in a profile's shown talks, which the quest host's test checks. The phrases
    // cover a picture alone, a sprite alone and neither, and the flags are written both as words
    // and as digits.
    text += "talks {\n"
            "  t1 { once 1 sound s_talk complete false\n"
            "    a <phrase> { text \"\" picture \"p/a.spr\" sprite \"\" focus \"*door\" align center y 40 sound \"\""
            " mouseprompt true }\n"
            "    b <phrase> { text \"\" picture \"\" sprite " GD_SPRITE " focus \"\" align prev_brother y 0 sound s1"
            " mouseprompt 0 }\n"
            "    c <phrase> { text \"\" picture \"\" sprite \"\" focus \"\" align left y 1 sound \"\" mouseprompt 0 }\n"
            "    yes <reply> { id ok text \"{#talks.yes}\" }\n"
            "  }\n"
            "  t2 { once 0 sound \"\" complete 1\n"
            "    a <phrase> { text \"Hello\" picture \"\" sprite \"\" focus \"\" align right y 0 sound \"\" "
            "mouseprompt 0 }\n"
            "  }\n"
            "}\n";
    text += "tasks { find { text \"{#tasks.find}\" } }\n";
    // Click is the sole sound here, so asking for another id takes the "No sound" path.
    text += "sounds { click { sample \"sounds/click.ogg\" volume 0.5 } }\n";
    text += "things { key { sprite " GD_SPRITE " desc \"A key\" components 3 selectable true } }\n";
    text += gd_states("plates") + gd_states("ices");
    text += "gloom { g1 <icon> " GD_SPRITE " g2 <icon> " GD_SPRITE " note " GD_SPRITE " }\n";
    text += gd_borders();
    // The road numbers are out of order, and road 0 has an empty sprite.
    text += "roads { 0 { sprite \"\" } 16 { sprite " GD_SPRITE " } 3 { sprite " GD_SPRITE " } }\n";
    text += "kinds { relaxed " + gd_kind(50) + " normal " + gd_kind(100) + "}\n";
    // The slides stand in the text against their order values: "one" has order 2 and "two" has
    // order 1.
    text += "scenes {\n"
            "  s0 { one <slide> { order 2 sprite \"story/1.spr\" cap \"story/c1.spr\" text \"{#story.1}\" }\n"
            "       two <slide> { order 1 sprite \"story/2.spr\" cap \"\" text \"\" }\n"
            "       music \"story.ogg\" }\n"
            "}\n";
    return text;
}

} // namespace tev::test
