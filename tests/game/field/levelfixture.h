/*
 * Gives the level map tests their skin text and a fixture that puts it in force. SetUp merges the
 * text into the shared skin tree and reloads the game data from it, so a field finds a mission by
 * setting m_level and calling load_rules. The decorations take another way: make_decor builds one
 * straight from the skin tree by its kind, and add_decor also positions it and hands it to a
 * field.
 */
#pragma once

// Level maps for the field's tests: missions 7, 105 and 106 deriving from the content's
// "level_rules", decorations of the test kinds, and the test program folder their maps live in.

#include <filesystem>
#include <string>

#include "engine/base/rtti.h"
#include "engine/skin/createfromskin.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinnode.h"
#include "game/data/gamedata.h"
#include "game/field/decor.h"
#include "game/field/field.h"
#include "tests/engine/skin/skintest.h"
#include "tests/game/field/tokenfixture.h"
#include "tests/support/board.h"

namespace tev::test {

// A mission is reached by a level number made from its room and its own name: mission 5 in the
// room with id 1 is level 105, mission 6 is level 106, and the single unnamed mission of room 7 is
// level 7. Mission 6 allows 2 demons but 0 on the screen, a pair that load_rules refuses.
inline constexpr const char* k_level_skin =
    "map {\n"
    "  level_room_7 <room> { id 7\n"
    "    mission : level_rules { desc \"Seven\" talk \"\" factors \"{}\" music \"\" rlx_bonus 0\n"
    "      growing_share 30 growing_limit 4\n"
    "      player { health 100 iq 10 spell aura sprite [class tev::test::MarkSprite] : sprite {} }\n"
    "      enemy { health 80 iq 55 spell none sprite [class tev::test::MarkSprite] : sprite {} }\n"
    "      explode_tones { a \"sounds/tone_a.ogg\" b \"sounds/tone_b.ogg\" }\n"
    "      explode_token_samples { 3 { a \"sounds/three.ogg\" } 4 {} 5 {}\n"
    "        6 { a \"sounds/six.ogg\" b \"sounds/six_b.ogg\" } }\n"
    "      win_sample \"sounds/win.ogg\"\n"
    "      pedestal [class tev::test::MarkSprite] : sprite {}\n"
    "    }\n"
    "    sprite \"\" desc \"\" ambient \"\" ambient_mutable 0 music \"\" level 0\n"
    "  }\n"
    "  level_room_1 <room> { id 1\n"
    "    5 <mission> : level_rules { desc \"Five\" talk \"\" factors \"{}\" music \"\" rlx_bonus 0 }\n"
    "    6 <mission> : level_rules { desc \"Six\" talk \"\" factors \"{}\" music \"\" rlx_bonus 0\n"
    "      demons_limit 2 demons_on_screen 0 }\n"
    "    sprite \"\" desc \"\" ambient \"\" ambient_mutable 0 music \"\" level 0\n"
    "  }\n"
    "}\n"
    "level_test_items {\n"
    "  plain [class tev::Decor] : decor { size \"(40,20)\"\n"
    "    sprite [class tev::test::MarkSprite] : sprite {} }\n"
    "  bottom [class tev::Decor] : decor { size \"(40,20)\" bottom true\n"
    "    sprite [class tev::test::MarkSprite] : sprite {} }\n"
    "  sized [class tev::Decor] : decor {\n"
    "    sprite [class tev::test::MarkSprite] : sprite { size \"(30,10)\" } }\n"
    "}\n";

class LevelTest : public TokenTest {
protected:
    void SetUp() override
    {
        TokenTest::SetUp();
        // The data is dropped and loaded again around the merge, because load takes the missions
        // from the skin tree as it stands at that moment.
        GameData::unload();
        Skin::instance()->root().merge(*parse_skin(k_level_skin));
        GameData::load();
        // Must follow the load, which brings back the content's own decorations in place of marked
        // ones.
        use_marked_decorations(*GameData::instance());
    }

    std::filesystem::path bin() const { return tmp.path() / "bin"; }

    // A decoration of the test kind, not on a field.
    SharedPtr<Decor> make_decor(const char* kind)
    {
        // The path is the kind's name under level_test_items, so "sized" gives
        // level_test_items.sized. An item of another class turns into null in the cast and is
        // reported with its kind.
        Item* item = rtti::create_from_skin<Item>(SkinPath(std::string("level_test_items.") + kind));
        SharedPtr<Decor> decor(dynamic_cast<Decor*>(item));
        EXPECT_NE(decor, nullptr) << kind;
        return decor;
    }

    SharedPtr<Decor> add_decor(Field& field, const char* kind, const Vector2<float>& at)
    {
        SharedPtr<Decor> decor = make_decor(kind);
        // The position is written straight to the member, in pixels and not in cells, before the
        // field gets the item.
        decor->m_position = at;
        field.add_item(decor.get());
        return decor;
    }
};

} // namespace tev::test
