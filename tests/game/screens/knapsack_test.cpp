// The knapsack alone, from the quest panel's test skin (500 x 70 at (10, 15) on the root): its
// pitch and slot geometry, the clicks, the captions, the gliding and growing of things, the
// tooltip, compaction with a held thing, and what a bad index or thing does.
#include "game/screens/knapsack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/controliniter.h"
#include "game/service/game.h"
#include "tests/engine/render/probeartist.h"
#include "tests/game/screens/questpaneltest.h"
#include "tests/support/logcapture.h"

namespace tev::test {
namespace {

class KnapsackTest : public QuestPanelTest {
protected:
    void TearDown() override
    {
        if (knapsack && knapsack->is_attached())
            knapsack->detach_from_parent();
        knapsack.reset();
        QuestPanelTest::TearDown();
    }

    Knapsack& show(std::vector<const char*> things = {})
    {
        knapsack = std::make_unique<Knapsack>(CIIndependent(SkinPath("panels.quest.knapsack")));
        root().attach(knapsack.get());
        for (std::size_t i = 0; i < things.size(); ++i)
            knapsack->set_slot(int(i), StrCache(things[i]), 1);
        knapsack->layout();
        knapsack->m_clicked.connect([this](StrCache t) { clicked.push_back(t); }, this);
        pump();
        return *knapsack;
    }

    // A screen point over the knapsack's local x, half-way down.
    static Vector2<int> over(int x) { return Vector2<int>(10 + x, 15 + 35); }

    void draw(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            knapsack->render(artist);
    }

    std::unique_ptr<Knapsack> knapsack;
    std::vector<StrCache> clicked;
    ProbeArtist artist;
};

TEST_F(KnapsackTest, ThePitchShrinksSoThatEveryThingFits)
{
    struct Case {
        const char* name;
        Vector2<int> size;
        int things;
        int pitch;
    };
    const Case cases[] = {
        {"empty", {500, 70}, 0, 70},
        {"room to spare", {500, 70}, 3, 70},
        {"eight in 500 x 70", {500, 70}, 8, 61},
        // More things than the row has pixels: the pitch stays 1 rather than reaching 0.
        {"more things than pixels", {10, 70}, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show();
        knapsack->set_size(c.size);
        for (int i = 0; i < c.things; ++i)
            knapsack->set_slot(i, StrCache(i % 2 ? "t4" : "t5"), 1);
        knapsack->layout();
        EXPECT_EQ(knapsack->slot_step(), c.pitch);
        for (int i = 0; i < c.things; ++i) {
            EXPECT_EQ(knapsack->slot_position(i), (Vector2<int>{c.pitch * i + c.pitch / 2, c.size.y / 2}));
            EXPECT_EQ(knapsack->slot_sprite(i)->position(), fv(c.pitch * i + c.pitch / 2, c.size.y / 2));
            EXPECT_FLOAT_EQ(knapsack->slot_sprite(i)->scale().x, float(c.pitch) / 70.0f);
            EXPECT_FLOAT_EQ(knapsack->slot_sprite(i)->scale().y, float(c.pitch) / 70.0f);
        }
        // The mouse over such a row finds a slot and clicks without dividing by nothing.
        press(over(c.size.x - 1));
        release();
        draw();
        knapsack->detach_from_parent();
    }
}

TEST_F(KnapsackTest, APressReportsTheThingUnderTheMouseButNeverTheHeldOne)
{
    show();
    press(over(5));
    press(over(499));
    EXPECT_EQ(clicked, (std::vector<StrCache>{StrCache(), StrCache()})) << "an empty knapsack";
    knapsack->detach_from_parent();

    show({"cup", "map", "amulet"});
    knapsack->set_held(StrCache("map"));
    clicked.clear();
    struct Case {
        int x;
        const char* thing;
    };
    // Pitch 70: the first slot is 0..69, the third 140..209.
    const Case cases[] = {{0, "cup"},      {69, "cup"},     {70, ""},  {139, ""},
                          {140, "amulet"}, {209, "amulet"}, {210, ""}, {499, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        clicked.clear();
        press(over(c.x));
        release();
        EXPECT_EQ(clicked, std::vector<StrCache>{StrCache(c.thing)});
    }
    // The press is the knapsack's: no click of the control follows the release.
    int clicks = 0;
    knapsack->m_click.connect([&clicks] { ++clicks; }, this);
    click(over(5));
    EXPECT_EQ(clicks, 0);
}

TEST_F(KnapsackTest, EachThingIsCaptionedWithItsPieces)
{
    struct Case {
        const char* thing;
        int count;
        std::string caption;
    };
    const Case cases[] = {
        {"cup", 1, ""},
        {"map", 1, "1 {#ui.collect_of} 3"},
        {"map", 2, "2 {#ui.collect_of} 3"},
        {"map", 3, "{#ui.collect}"},
        {"amulet", 5, "{#ui.collect}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.thing) + " " + std::to_string(c.count));
        show();
        knapsack->count_text().set_text("none");
        knapsack->set_slot(0, StrCache(c.thing), c.count);
        knapsack->layout();
        draw();
        EXPECT_EQ(knapsack->count_text().text(), c.caption.empty() ? "none" : c.caption);
        if (!c.caption.empty()) {
            EXPECT_EQ(knapsack->count_text().position(), knapsack->slot_sprite(0)->position());
        }
        knapsack->detach_from_parent();
    }
}

TEST_F(KnapsackTest, ThingsGlideToTheirPlacesAndAPointedCompleteThingGrows)
{
    show({"cup", "map", "amulet"});
    // The middle thing leaves: the third glides left a tenth of the way on every draw.
    knapsack->set_slot(1, StrCache(), 0);
    knapsack->compact();
    Sprite& amulet = *knapsack->slot_sprite(1);
    EXPECT_EQ(amulet.position(), fv(175, 35)) << "no jump while visible";
    draw();
    EXPECT_FLOAT_EQ(amulet.position().x, 175.0f + (105.0f - 175.0f) * 0.1f);
    draw(200);
    EXPECT_NEAR(amulet.position().x, 105.0f, 0.01f);

    // Pointing at a complete thing grows it towards 1.2; pointing at an incomplete one does not.
    knapsack->set_slot(2, StrCache("map"), 3);
    knapsack->set_slot(3, StrCache("t4"), 1);
    knapsack->layout();
    knapsack->set_slot(4, StrCache("t5"), 1);
    knapsack->set_slot(5, StrCache("t6"), 1);
    knapsack->set_slot(6, StrCache("t7"), 1);
    knapsack->set_slot(7, StrCache("t8"), 1);
    // Eight things: pitch 61, scale 61 / 70, the map's slot 122..182.
    knapsack->layout();
    const float small = 61.0f / 70.0f;
    move(over(150));
    EXPECT_EQ(knapsack->hovered(), StrCache("map"));
    Sprite& map = *knapsack->slot_sprite(2);
    draw();
    EXPECT_FLOAT_EQ(map.scale().x, small + (1.2f - small) * 0.15f);
    draw(200);
    EXPECT_NEAR(map.scale().x, 1.2f, 0.001f);

    move(over(61 + 30));
    EXPECT_EQ(knapsack->hovered(), StrCache("amulet"));
    draw(200);
    EXPECT_NEAR(knapsack->slot_sprite(1)->scale().x, small, 0.001f);
    EXPECT_NEAR(map.scale().x, small, 0.001f) << "the map shrinks back once left";
}

TEST_F(KnapsackTest, TheHeldThingIsHalfTransparentAndStaysHeldThroughCompaction)
{
    show({"cup", "map", "amulet"});
    knapsack->set_held(StrCache("amulet"));
    draw();
    EXPECT_FLOAT_EQ(knapsack->slot_sprite(2)->color().a, 0.5f);
    EXPECT_FLOAT_EQ(knapsack->slot_sprite(1)->color().a, 1.0f);

    // The thing before the held one goes: the held thing moves to slot 1 and is still held.
    knapsack->set_slot(0, StrCache(), 0);
    knapsack->compact();
    EXPECT_EQ(knapsack->held(), 1);
    EXPECT_EQ(knapsack->thing_at(1), StrCache("amulet"));
    draw();
    EXPECT_FLOAT_EQ(knapsack->slot_sprite(1)->color().a, 0.5f);
    EXPECT_FLOAT_EQ(knapsack->slot_sprite(0)->color().a, 1.0f);

    // The held thing itself goes: nothing is held.
    knapsack->set_slot(1, StrCache(), 0);
    knapsack->compact();
    EXPECT_EQ(knapsack->held(), -1);
    knapsack->set_held(StrCache("cup"));
    EXPECT_EQ(knapsack->held(), -1) << "a thing the knapsack does not hold";
}

TEST_F(KnapsackTest, PointingShowsTheThingsDescriptionInTheGamesTooltip)
{
    Game game;
    game.tooltip().set_path(SkinPath("controls.tooltip"));
    root().attach(&game.tooltip());
    show({"cup", "amulet"});
    std::vector<StrCache> hovered;
    knapsack->m_hovered_changed.connect([&hovered](StrCache t) { hovered.push_back(t); }, this);

    move(over(30));
    EXPECT_FALSE(game.tooltip().flags() & Control::f_hidden);
    EXPECT_EQ(game.tooltip().owner(), knapsack.get());
    move(over(40));
    // No "desc": the tooltip hides.
    move(over(100));
    EXPECT_TRUE(game.tooltip().flags() & Control::f_hidden);
    move(over(30));
    EXPECT_FALSE(game.tooltip().flags() & Control::f_hidden);
    // Right of the last thing, and off the knapsack.
    move(over(300));
    EXPECT_TRUE(game.tooltip().flags() & Control::f_hidden);
    move(over(30));
    move(Vector2<int>(5, 5));
    EXPECT_TRUE(game.tooltip().flags() & Control::f_hidden);
    EXPECT_EQ(hovered,
              (std::vector<StrCache>{StrCache("cup"), StrCache("amulet"), StrCache("cup"), StrCache(), StrCache("cup"),
                                     StrCache()}));
    knapsack->detach_from_parent();
    game.tooltip().detach_from_parent();
}

TEST_F(KnapsackTest, SetSlotKeepsAHeldThingsCountAndRefusesBadInput)
{
    show({"map"});
    knapsack->add_piece(0);
    knapsack->set_slot(0, StrCache("map"), 1);
    EXPECT_EQ(knapsack->slots()[0].count, 2) << "the slot's own thing keeps its count";
    Sprite* sprite = knapsack->slot_sprite(0);
    knapsack->set_slot(0, StrCache("map"), 1);
    EXPECT_EQ(knapsack->slot_sprite(0), sprite);

    LogCapture errors("error");
    knapsack->set_slot(-1, StrCache("cup"), 1);
    EXPECT_TRUE(errors.contains("Invalid thing number."));
    EXPECT_EQ(knapsack->slots().size(), 1u);

    // A thing the game data does not know leaves its slot empty.
    knapsack->set_slot(2, StrCache("unicorn"), 1);
    EXPECT_TRUE(errors.contains("unicorn"));
    ASSERT_EQ(knapsack->slots().size(), 3u);
    EXPECT_TRUE(knapsack->thing_at(2).empty());
    EXPECT_EQ(knapsack->slot_sprite(2), nullptr);
    EXPECT_FALSE(knapsack->is_complete(2));
    EXPECT_FALSE(knapsack->is_complete(7));
    EXPECT_EQ(knapsack->slot_sprite(-1), nullptr);
    draw();
}

} // namespace
} // namespace tev::test
