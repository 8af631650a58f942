// The field's effect layers, its view point and the background that scrolls with it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/field/field.h"
#include "tests/support/fieldtest.h"

namespace tev::test {
namespace {

using FieldViewTest = FieldTest;

TEST_F(FieldViewTest, EffectsAreFleetingChildrenOfTheirLayerUntilTakenOut)
{
    Field field;
    SharedPtr<Sprite> first = MarkSprite::make("first");
    SharedPtr<Sprite> second = MarkSprite::make("second");
    SharedPtr<Sprite> over = MarkSprite::make("over");
    field.add_effect(0, first);
    field.add_effect(0, second);
    field.add_effect(1, over);
    EXPECT_TRUE(first->transient());
    EXPECT_EQ(field.m_layers[0].first_child(), first.get());
    EXPECT_EQ(field.m_layers[0].next_child(first.get()), second.get());
    EXPECT_EQ(over->parent_sprite(), &field.m_layers[1]);

    // Prepared once drawn; taking it out leaves it unprepared and without a parent.
    NullArtist artist;
    field.m_layers[0].draw(artist);
    ASSERT_TRUE(first->is_prepared());
    field.remove_effect(first.get());
    EXPECT_FALSE(first->is_prepared());
    EXPECT_EQ(first->parent_sprite(), nullptr);
    EXPECT_EQ(field.m_layers[0].first_child(), second.get());

    // Only layer 0 is searched; a stranger or null is left alone.
    field.remove_effect(over.get());
    EXPECT_EQ(over->parent_sprite(), &field.m_layers[1]);
    field.remove_effect(first.get());
    field.remove_effect(nullptr);
    EXPECT_EQ(field.m_layers[0].children().size(), 1u);
}

class BackgroundTest : public FieldTest {
protected:
    void SetUp() override
    {
        FieldTest::SetUp();
        field.m_rules = gr_trail;
        field.m_size = {40, 20};
        field.m_background = MarkSprite::make("background");
        layer = MarkSprite::make("layer");
        layer->set_size(Vector2<float>(2048.0f, 1024.0f));
        layer->set_pivot(Vector2<float>(10.0f, 20.0f));
        layer->add_inherit_flags(IF_TRANSFORMATION);
        field.m_background->add_child(layer);
        deep = MarkSprite::make("deep");
        layer->add_child(deep);
    }

    Field field;
    SharedPtr<Sprite> layer;
    SharedPtr<Sprite> deep;
};

TEST_F(BackgroundTest, TheViewPointScrollsTheBackgroundsLayersInTrailLevels)
{
    // The screen's centre at field pixel (1040, 520): half way across a 40 x 20 board.
    field.set_view_point({1040.0f - 512.0f, 520.0f - 384.0f});
    EXPECT_EQ(field.m_view_point, Vector2<float>(528.0f, 136.0f));
    EXPECT_EQ(field.m_background_scroll, Vector2<float>(0.5f, 0.5f));
    // pivot + scroll * (screen - size); the layer leaves its parent's transformation.
    EXPECT_EQ(layer->position(), Vector2<float>(10.0f + 0.5f * (1024.0f - 2048.0f), 20.0f + 0.5f * (768.0f - 1024.0f)));
    EXPECT_EQ(layer->inherit() & IF_TRANSFORMATION, 0u);
    // Only the direct children.
    EXPECT_EQ(deep->position(), Vector2<float>(0.0f, 0.0f));
}

TEST_F(BackgroundTest, UnchangedValuesChangeNothing)
{
    field.set_view_point({-512.0f, -384.0f}); // the initial point
    EXPECT_EQ(field.m_background_scroll, Vector2<float>(-1.0f, -1.0f));
    field.set_background_scroll({-1.0f, -1.0f}); // the initial scroll
    EXPECT_NE(layer->inherit() & IF_TRANSFORMATION, 0u);
    EXPECT_EQ(layer->position(), Vector2<float>(0.0f, 0.0f));

    field.set_background_scroll({0.0f, 1.0f});
    NullArtist artist;
    field.m_background->draw(artist);
    ASSERT_TRUE(layer->is_prepared());
    field.set_background_scroll({0.0f, 1.0f});
    EXPECT_TRUE(layer->is_prepared());
}

TEST_F(BackgroundTest, OtherRulesKeepTheScrollButMoveNothing)
{
    field.m_rules = gr_normal;
    field.set_background_scroll({0.25f, 0.75f});
    EXPECT_EQ(field.m_background_scroll, Vector2<float>(0.25f, 0.75f));
    EXPECT_EQ(layer->position(), Vector2<float>(0.0f, 0.0f));
}

TEST_F(BackgroundTest, ABoardWithoutCellsScrollsToZeroInsteadOfDividingByZero)
{
    field.m_size = {0, 20};
    field.set_view_point({0.0f, 136.0f});
    EXPECT_EQ(field.m_background_scroll, Vector2<float>(0.0f, 0.5f));
}

} // namespace
} // namespace tev::test
