#pragma once

// A skin fixture for sprites read from nodes: every type registered, a "defaults" node giving
// every key of the sprite base and the plain sprite, and the sprite prototype cache emptied before
// and after, so no test sees another's prototypes.

#include "engine/sprites/sprite.h"
#include "tests/engine/skin/skintest.h"
#include "tests/support/blocks.h"

namespace tev::test {

class SpriteDefaultsSkinTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        test::register_blocks();
        drop_sprite_prototypes();
        attach("defaults {\n"
               "  state_mask 0\n state_value 0\n momentary 0\n fleeting 0\n"
               "  position \"(0,0)\"\n pivot \"(0,0)\"\n size \"(32,32)\"\n rotation 0\n"
               "  scale \"(1,1)\"\n depth 0\n color \"(1,1,1)\"\n shape rectangle\n"
               "  blend_type 0\n tex_adress 0\n inherit 96\n"
               "}\n");
    }
    void TearDown() override
    {
        drop_sprite_prototypes();
        SkinTest::TearDown();
    }
};

} // namespace tev::test
