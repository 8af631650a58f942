#pragma once

// The game tests' base: every type registered, a skin service of its own that fixture documents are
// attached to from text, and sprite prototypes and the game data let go after each test.
// k_game_sprite names a complete plain sprite for sprite values ("x [class tev::Sprite] : gsprite {}").

#include <string>

#include "engine/base/registerall.h"
#include "engine/sprites/sprite.h"
#include "game/data/gamedata.h"
#include "game/data/registergame.h"
#include "tests/engine/skin/skintest.h"

namespace tev::test {

inline constexpr const char* k_game_sprite =
    "gsprite {\n"
    "  state_mask 0\n state_value 0\n momentary 0\n fleeting 0\n position \"(0,0)\"\n pivot \"(0,0)\"\n"
    "  size \"(32,32)\"\n rotation 0\n scale \"(1,1)\"\n depth 0\n color \"(1,1,1)\"\n shape rectangle\n"
    "  blend_type 0\n tex_adress 0\n inherit 96\n"
    "}\n";

class GameDataTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        register_all();
        register_game_types();
        drop_sprite_prototypes();
        attach(k_game_sprite);
    }
    void TearDown() override
    {
        GameData::unload();
        drop_sprite_prototypes();
        SkinTest::TearDown();
    }
};

} // namespace tev::test
