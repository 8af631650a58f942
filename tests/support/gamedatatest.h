#pragma once

// The game tests' base: every type registered, a skin service of its own that fixture documents are
// attached to from text, and sprite prototypes and the game data let go after each test.
// The plain sprite of k_game_sprite is attached, so sprite values may derive from "gsprite".

#include <string>

#include "tests/support/blocks.h"
#include "engine/sprites/sprite.h"
#include "game/data/gamedata.h"
#include "game/data/registergame.h"
#include "tests/engine/skin/skintest.h"
#include "tests/game/data/gamedatafixture.h"

namespace tev::test {

class GameDataTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        register_blocks();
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
