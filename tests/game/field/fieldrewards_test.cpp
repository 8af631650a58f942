// The prize a token carries: its mark, its collection with the leaving effect, and the quest's
// record taken at the next scheduler step or when the field goes first; the field's effects.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/app/mainframe.h"
#include "game/data/gamedata.h"
#include "game/data/gamerecords.h"
#include "game/data/quest.h"
#include "tests/game/field/tokenfixture.h"

namespace tev::test {
namespace {

using testing::ElementsAre;

// Fixture for the tests below: a field of 3 by 2 cells on level 97, where the first prize has a
// picture and the second has none. A test puts a carrier on the field, kills or draws it, then
// reads three places: the field's layers for what is shown, the scheduler's task count for pending
// work, and the quest for what is recorded.
class PrizeTest : public TokenTest {
protected:
    void SetUp() override
    {
        TokenTest::SetUp();
        GameData::mission(97).m_prizes[0].m_sprite = MarkSprite::make("prize_picture");
        field = build_board({". . .", ". . ."});
        field->m_level = 97;
    }

    void TearDown() override
    {
        // The field goes before the base fixture is taken down, because its destruction can still
        // write a pending prize to the quest.
        field = nullptr;
        TokenTest::TearDown();
    }

    // The prize is set before the token is added, so the field files it under the mark's layer at
    // once. The returned reference keeps the token readable after its kill.
    SharedPtr<Token> carrier(int prize, Vector2<int> cell = {1, 1})
    {
        SharedPtr<Token> t = make("plain");
        t->set_cell(cell);
        t->set_prize(prize);
        field->add_item(t.get());
        return t;
    }

    SharedPtr<Field> field;
};

TEST_F(PrizeTest, ACarrierShowsItsMarkOnLayerTen)
{
    SharedPtr<Token> t = carrier(0);
    ASSERT_NE(t->m_prize_mark, nullptr);
    ASSERT_NE(t->m_prize_mark->first_child(), nullptr);
    // The flag is checked here and again after drawing, so it must come from setting the prize and
    // not from the first draw.
    EXPECT_EQ(t->m_prize_mark->first_child()->state() & 1u, 1u) << "before drawing";
    EXPECT_EQ(t->layer(), 6);
    EXPECT_TRUE(t->in_several_layers());
    std::set<int> layers;
    t->layers(layers);
    EXPECT_THAT(layers, ElementsAre(6, 10));
    const std::vector<Item*>& top = field->m_by_layer[10];
    EXPECT_NE(std::find(top.begin(), top.end(), t.get()), top.end());

    NullArtist artist;
    t->draw(artist, 10);
    EXPECT_THAT(MarkSprite::journal(), ElementsAre("prize_picture"));
    EXPECT_EQ(t->m_prize_mark->position(), t->sprite_position());
    // Emptied so that the next check sees only what the draw of layer 6 wrote.
    MarkSprite::journal().clear();
    t->draw(artist, 6);
    EXPECT_THAT(MarkSprite::journal(), ElementsAre("sprite"));

    // The picture's first state flag is set; a prize without a picture has no mark.
    EXPECT_EQ(t->m_prize_mark->first_child()->state() & 1u, 1u);
    t->set_prize(1);
    EXPECT_EQ(t->m_prize_mark, nullptr);
    // Minus one means no prize: the token is back on a single layer, 7 instead of the carrier's 6.
    t->set_prize(-1);
    EXPECT_EQ(t->layer(), 7);
    EXPECT_FALSE(t->in_several_layers());
}

TEST_F(PrizeTest, ADestroyedCarrierIsCollectedOnceAndTheQuestTakesItAtTheNextStep)
{
    SharedPtr<Token> t = carrier(0);
    t->kill(3);
    // The second kill must change nothing, hence the single child expected below.
    t->kill(3);
    EXPECT_TRUE(t->m_removed);
    Sprite& layer = field->m_layers[0];
    ASSERT_EQ(layer.children().size(), 1u);
    Sprite* leaving = layer.first_child();
    EXPECT_EQ(leaving->name().str(), "prize_picture");
    // Cells are 52 pixels apart, so cell (1, 1) lies at (52, 52).
    EXPECT_EQ(leaving->position(), Vector2<float>(52.0f, 52.0f));
    EXPECT_TRUE(leaving->transient());
    EXPECT_FALSE(leaving->controllers().empty()); // the effect's, merged in
    ASSERT_NE(leaving->timer(), nullptr);
    EXPECT_EQ(leaving->timer()->period(), 800);

    // It runs out on the layer's clock and goes.
    SpriteBase::tick(layer, 0);
    // 900 is past the effect's period of 800. The check below accepts a sprite already dropped or
    // one only marked dead.
    SpriteBase::tick(layer, 900);
    EXPECT_TRUE(layer.first_child() == nullptr || layer.first_child()->is_dead());

    EXPECT_FALSE(Quest::prize_taken(97, 0));
    // The kill only queued the record; this one step writes it and leaves the queue empty.
    Mainframe::instance()->step();
    EXPECT_TRUE(Quest::prize_taken(97, 0));
    EXPECT_EQ(Mainframe::instance()->task_count(), 0u);

    // Taken prizes are not collected again.
    SharedPtr<Token> again = carrier(0, {0, 0});
    again->kill(3);
    EXPECT_EQ(layer.children().size(), 1u);
    EXPECT_EQ(Mainframe::instance()->task_count(), 0u);
}

TEST_F(PrizeTest, TheQuestTakesThePrizeAtOnceWhenTheFieldGoesFirst)
{
    // The second prize has no picture: nothing is shown, the quest still takes it.
    SharedPtr<Token> t = carrier(1);
    t->kill(1);
    EXPECT_EQ(field->m_layers[0].children().size(), 0u);
    EXPECT_FALSE(Quest::prize_taken(97, 1));
    // No scheduler step runs in this test. The purge and the two resets let go of token and field,
    // and the dying field itself must hand the prize over and leave no task behind.
    field->purge_items();
    t = nullptr;
    field = nullptr;
    EXPECT_TRUE(Quest::prize_taken(97, 1));
    EXPECT_EQ(Mainframe::instance()->task_count(), 0u);
}

TEST_F(PrizeTest, AnUnknownPrizeIsNotCollected)
{
    field->collect_prize({0.0f, 0.0f}, 7);
    EXPECT_EQ(field->m_layers[0].children().size(), 0u);
    EXPECT_EQ(Mainframe::instance()->task_count(), 0u);
}

TEST_F(PrizeTest, EffectsArePlacedFleetingOnTheirLayer)
{
    field->play_effect(SkinPath("effects.gloom_disappear"), {10.0f, 20.0f}, 1);
    ASSERT_EQ(field->m_layers[1].children().size(), 1u);
    Sprite* effect = field->m_layers[1].first_child();
    EXPECT_EQ(effect->position(), Vector2<float>(10.0f, 20.0f));
    EXPECT_TRUE(effect->transient());
    field->floating_text({0.0f, 0.0f}, "", Color(1, 1, 1, 1));
    EXPECT_EQ(field->m_layers[1].children().size(), 1u);
}

} // namespace
} // namespace tev::test
