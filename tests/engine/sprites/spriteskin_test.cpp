// Sprite-tree objects read from skin nodes.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "tests/engine/skin/skintest.h"
#include "tests/engine/sprites/spritetest.h"
#include "tests/support/blocks.h"
#include "tests/support/thrown.h"

namespace tev::test {
namespace {

using testing::HasSubstr;

class SpriteSkinTest : public SkinTest {
protected:
    void SetUp() override
    {
        // The base fixture's setup runs first, then the block registration that the loads in these
        // tests follow.
        SkinTest::SetUp();
        test::register_blocks();
    }
};

TEST_F(SpriteSkinTest, ControllerWithTimer)
{
    // Numbers ending in h are hexadecimal, so 0f0h loads as 0xF0 and 20h as 0x20. blink leaves out
    // fleeting and gets false from defaults. Its timer node has no delay, which loads as 0 where
    // the other timer keys are required.
    attach("defaults { state_mask 0\n state_value 0\n momentary false\n fleeting false }\n"
           "fx {\n"
           "  blink : defaults {\n"
           "    state_mask 0f0h\n state_value 20h\n momentary true\n"
           "    timer { period 750\n cyclic pingpong\n coeff_law linear_swing\n random_start 1\n period_spread 100 }\n"
           "  }\n"
           "  plain : defaults { fleeting 1 }\n"
           "}\n");

    SpriteController c;
    c.load(SkinPath("fx.blink"));
    EXPECT_EQ(c.state_mask(), 0xF0u);
    EXPECT_EQ(c.state_value(), 0x20u);
    EXPECT_TRUE(c.momentary());
    EXPECT_FALSE(c.fleeting()); // inherited
    ASSERT_NE(c.timer(), nullptr);
    EXPECT_EQ(c.timer()->period(), 750);
    EXPECT_EQ(c.timer()->cyclic(), SpriteTimer::pingpong);
    EXPECT_EQ(c.timer()->coeff_law(), SpriteTimer::linear_swing);
    EXPECT_TRUE(c.timer()->random_start());
    EXPECT_EQ(c.timer()->period_spread(), 100);
    EXPECT_EQ(c.timer()->delay(), 0);

    // Without a timer node the object keeps the timer it has.
    SpriteController d;
    // Comparing the pointer afterwards shows that the load left this very object in place, not an
    // equal copy.
    SpriteTimer* mine = make_timer(10);
    d.set_timer(mine);
    d.load(SkinPath("fx.plain"));
    EXPECT_EQ(d.timer(), mine);
    EXPECT_TRUE(d.fleeting());
    EXPECT_FALSE(d.momentary());

    // A timer node replaces it with a new one.
    d.load(SkinPath("fx.blink"));
    // The period tells the two timers apart: 750 from the node against the 10 of the timer set by
    // hand.
    EXPECT_NE(d.timer(), nullptr);
    EXPECT_EQ(d.timer()->period(), 750);
}

// The node has neither momentary nor fleeting. A controller would fail on it, while a deformer
// asks only for the state test and an optional timer.
TEST_F(SpriteSkinTest, DeformerReadsTheBaseKeysOnly)
{
    attach("warp { state_mask 3\n state_value 1 }\n");
    SpriteDeformer d;
    d.load(SkinPath("warp"));
    EXPECT_EQ(d.state_mask(), 3u);
    EXPECT_EQ(d.state_value(), 1u);
    EXPECT_EQ(d.timer(), nullptr);
}

TEST_F(SpriteSkinTest, MissingKeysFail)
{
    // Each node breaks at one point: a lacks state_value, b lacks fleeting, c has a timer without
    // period_spread, and d has every timer key but a cyclic name outside the enumeration.
    attach("a { state_mask 1 }\n"
           "b { state_mask 1\n state_value 1\n momentary 1 }\n"
           "c { state_mask 1\n state_value 1\n timer { period 5\n cyclic loop\n coeff_law sin\n random_start 0 } }\n"
           "d { state_mask 1\n state_value 1\n timer { period 5\n cyclic sideways\n coeff_law sin\n random_start 0\n period_spread 0 } }\n");
    SpriteBase base;
    EXPECT_THAT(thrown_text([&] { base.load(SkinPath("a")); }), HasSubstr("node not found [a.state_value]"));
    SpriteController ctrl;
    EXPECT_THAT(thrown_text([&] { ctrl.load(SkinPath("b")); }), HasSubstr("node not found [b.fleeting]"));
    EXPECT_THAT(thrown_text([&] { base.load(SkinPath("c")); }), HasSubstr("node not found [c.timer.period_spread]"));
    EXPECT_THAT(thrown_text([&] { base.load(SkinPath("d")); }), HasSubstr("enum string interpretation"));
    // A node that does not exist is reported through the first key read from it, state_mask.
    EXPECT_THAT(thrown_text([&] { base.load(SkinPath("nowhere")); }), HasSubstr("node not found [nowhere.state_mask]"));
}

} // namespace
} // namespace tev::test
