// Drawing the field: the order of one frame's passes, the transform they run under, the layer
// index kept up to date, the border pieces near the screen, and the fight level's sprites.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/base/class.h"
#include "engine/ui/ui.h"
#include "game/data/gamedata.h"
#include "game/field/field.h"
#include "game/service/game.h"
#include "tests/support/board.h"
#include "tests/support/fieldtest.h"
#include "tests/support/testwindow.h"

namespace tev::test {

// A marked sprite that also notes the translation it is drawn under.
class PlaceMark : public MarkSprite {
public:
    PlaceMark() = default;
    PlaceMark(const PlaceMark&) = default;

    void draw_self(Artist& artist) override
    {
        MarkSprite::draw_self(artist);
        const Matrix3& m = artist.transform();
        std::ostringstream at;
        at << m.m[6] << "," << m.m[7];
        places().push_back(at.str());
    }

    static std::vector<std::string>& places()
    {
        static std::vector<std::string> seen;
        return seen;
    }

    static SharedPtr<Sprite> make(const std::string& name)
    {
        auto* s = new PlaceMark;
        s->set_name(StrCache(name));
        return SharedPtr<Sprite>(s);
    }
};

} // namespace tev::test

TEV_TYPE_NAME(tev::test::PlaceMark, "class tev::test::PlaceMark");

namespace tev::test {
namespace {

using testing::ElementsAre;
using testing::Each;

// An item of one layer that the test may move to another.
class LayerItem : public Item {
public:
    explicit LayerItem(int layer) : m_layer(layer)
    {
        m_sprite = PlaceMark::make("item" + std::to_string(layer));
        m_size = {52.0f, 52.0f};
    }
    int layer() const override { return m_layer; }
    int m_layer;
};

class FieldDrawTest : public FieldTest {
protected:
    void SetUp() override
    {
        FieldTest::SetUp();
        rtti::register_class<PlaceMark, MarkSprite>();
        PlaceMark::places().clear();
        // Decorations that note their translation too; states 0 show nothing.
        GameData& data = *GameData::instance();
        data.m_plates[0].m_icons.clear();
        data.m_ices[0].clear();
        for (int s = 1; s < 4; ++s) {
            data.m_plates[s].m_icons = {PlaceMark::make("plate" + std::to_string(s))};
            data.m_ices[s] = {PlaceMark::make("ice" + std::to_string(s))};
        }
        data.m_gloom = {PlaceMark::make("gloom")};
        data.m_roads[16] = PlaceMark::make("road");
    }

    LayerItem* add_item(Field& field, int layer, Vector2<int> at)
    {
        auto* item = new LayerItem(layer);
        item->m_position = Field::cell_to_pixel(at);
        field.add_item(item);
        return item;
    }

    std::vector<std::string>& drawn() { return MarkSprite::journal(); }
    void clear_journal()
    {
        MarkSprite::journal().clear();
        PlaceMark::places().clear();
    }

    NullArtist artist;
};

TEST_F(FieldDrawTest, OneFrameDrawsItsPassesInOrderUnderTheShakeAndTheRoundedViewPoint)
{
    SharedPtr<Field> field = build_board({"p1 p3 r i1g"});
    Field& f = *field;
    for (int layer : {10, 8, 7, 6, 5, 1, 0})
        add_item(f, layer, {layer % 4, 0});
    f.m_border[1].push_back({{-1, -1}, PlaceMark::make("corner")});
    f.m_border[0].push_back({{-1, 0}, PlaceMark::make("edge")});
    f.m_border[0][0].sprite->set_position(Vector2<float>(-52.0f, 0.0f));
    f.m_border[1][0].sprite->set_position(Vector2<float>(-52.0f, -52.0f));
    f.add_effect(0, PlaceMark::make("effect0"));
    f.add_effect(1, PlaceMark::make("effect1"));
    f.m_background = PlaceMark::make("background");
    f.m_shake = {3, -2};
    f.m_view_point = {-512.5f, -383.4f};

    f.draw(artist);
    EXPECT_THAT(drawn(), ElementsAre("background", "item0", "plate1", "plate3", "road", "edge", "corner", "item6",
                                     "item7", "item8", "ice1", "gloom", "item10", "effect0"));
    // Screen = field pixel - view point (rounded half away from zero) + shake; the background in
    // screen space. The transform is restored after the frame.
    ASSERT_EQ(PlaceMark::places().size(), drawn().size());
    EXPECT_EQ(PlaceMark::places()[0], "0,0");
    const std::vector<std::string> board(PlaceMark::places().begin() + 1, PlaceMark::places().end());
    EXPECT_THAT(board, Each(std::string("516,381")));
    EXPECT_EQ(artist.transform(), Matrix3::identity());

    clear_journal();
    f.draw_overlay(artist);
    EXPECT_THAT(drawn(), ElementsAre("effect1"));
}

TEST_F(FieldDrawTest, EachCellPassGoesRowByRowOverThePartOfTheViewOnTheTable)
{
    // 24 columns, 2 rows: the 22-wide view leaves out a column on a side it does not reach, and
    // a column's order differs from a row's.
    std::string top = "p3";
    std::string bottom = "p3";
    for (int x = 1; x <= 22; ++x) {
        top += x == 22 ? " p2" : " p1";
        bottom += x == 22 ? " p1" : " p2";
    }
    top += " p3";
    bottom += " p3";
    SharedPtr<Field> field = build_board({top, bottom});
    Field& f = *field;

    // The view's columns 1..22 and rows 0..16, past the table's bottom edge.
    f.m_view_point = {112.0f, 32.0f};
    f.draw(artist);
    std::vector<std::string> expected(21, "plate1");
    expected.push_back("plate2");
    expected.insert(expected.end(), 21, "plate2");
    expected.push_back("plate1");
    EXPECT_EQ(drawn(), expected);

    // Columns -11..10 and rows -8..8, past the top and left edges: column 0's plates draw in the
    // second pass, after the first pass's rows.
    clear_journal();
    f.m_view_point = {-512.0f, -384.0f};
    f.draw(artist);
    expected.assign(10, "plate1");
    expected.insert(expected.end(), 10, "plate2");
    expected.insert(expected.end(), 2, "plate3");
    EXPECT_EQ(drawn(), expected);
}

TEST_F(FieldDrawTest, AnItemThatChangesLayerIsDrawnInItsNewLayerFromTheNextFrame)
{
    Field field;
    LayerItem* moving = add_item(field, 6, {0, 0});
    add_item(field, 8, {1, 0});
    field.draw(artist);
    EXPECT_THAT(drawn(), ElementsAre("item6", "item8"));

    moving->m_layer = 10;
    clear_journal();
    field.draw(artist);
    EXPECT_THAT(drawn(), ElementsAre("item8", "item6"));
    EXPECT_THAT(field.m_by_layer[6], testing::IsEmpty());
}

TEST_F(FieldDrawTest, OnlyItemsOnTheScreenAreDrawn)
{
    Field field;
    add_item(field, 7, {0, 0});
    LayerItem* away = add_item(field, 7, {30, 0});
    away->m_sprite = PlaceMark::make("away");
    field.draw(artist);
    EXPECT_THAT(drawn(), ElementsAre("item7"));
}

TEST_F(FieldDrawTest, BorderPiecesAreDrawnOnTheScreenPlusAMargin)
{
    Field field;
    field.m_view_point = {100.0f, 200.0f};
    struct Case {
        const char* name;
        Vector2<float> at;
    };
    const Case pieces[] = {
        {"left_in", {36.0f, 300.0f}},   {"left_out", {35.9f, 300.0f}},  {"right_in", {1187.9f, 300.0f}},
        {"right_out", {1188.0f, 300.0f}}, {"top_in", {500.0f, 136.0f}}, {"top_out", {500.0f, 135.0f}},
        {"bottom_in", {500.0f, 1031.0f}}, {"bottom_out", {500.0f, 1032.0f}},
    };
    std::vector<Field::Piece> list;
    for (const Case& c : pieces) {
        list.push_back({{0, 0}, PlaceMark::make(c.name)});
        list.back().sprite->set_position(c.at);
    }
    field.m_time = 250;
    field.draw_pieces(artist, list);
    EXPECT_THAT(drawn(), ElementsAre("left_in", "right_in", "top_in", "bottom_in"));
    // Ticked to the field clock before drawing.
    EXPECT_TRUE(list[0].sprite->is_started());
    EXPECT_FALSE(list[1].sprite->is_started());
}

TEST_F(FieldDrawTest, FightLevelsDrawThePedestalAndThenThePortraitsInScreenSpace)
{
    Field field;
    field.m_rules = gr_fight;
    field.m_view_point = {40.0f, 40.0f};
    field.m_fighters[1].sprite = PlaceMark::make("opponent");
    field.m_fighters[0].sprite = PlaceMark::make("player");
    field.m_pedestal = PlaceMark::make("pedestal");
    field.draw(artist);
    EXPECT_THAT(drawn(), ElementsAre("pedestal", "player", "opponent"));
    EXPECT_THAT(PlaceMark::places(), Each(std::string("0,0")));

    // Without a pedestal, or a portrait, the rest is still drawn.
    clear_journal();
    field.m_pedestal = nullptr;
    field.m_fighters[0].sprite = nullptr;
    field.draw(artist);
    EXPECT_THAT(drawn(), ElementsAre("opponent"));

    // Outside fight levels none of them.
    clear_journal();
    field.m_pedestal = PlaceMark::make("pedestal");
    field.m_rules = gr_normal;
    field.draw(artist);
    EXPECT_THAT(drawn(), testing::IsEmpty());
}

// A dialog that hides the board hides its items too; the cells and effects stay.
TEST_F(FieldDrawTest, ItemsAreNotDrawnWhileTheGamesHiderIsShown)
{
    Skin::instance()->root().merge(*parse_skin(
        "fd_window { name fd_window\n fullscreen false\n color_depth 32\n size \"(1024,768)\"\n fixed true }\n"
        "fd_ui { name fd_ui\n hw_cursor false\n dblclick_time 400\n root_control : control { } }\n"));
    SharedPtr<TestWindow> window(new TestWindow(SkinPath("fd_window"), {1024, 768, 32, 60}));
    window->initialize();
    SharedPtr<UI> ui(new UI(SkinPath("fd_ui"), window, nullptr));
    Game game(SkinPath("brindlewood.game"), ui);

    SharedPtr<Field> field = build_board({"p1 ."});
    add_item(*field, 7, {0, 0});
    add_item(*field, 10, {1, 0});
    field->add_effect(0, PlaceMark::make("effect0"));
    const auto frame = [&] {
        clear_journal();
        field->draw(artist);
        return drawn();
    };
    EXPECT_THAT(frame(), ElementsAre("plate1", "item7", "item10", "effect0"));

    // Requests nest: the items come back when the last one goes.
    game.show_hider();
    game.show_hider();
    EXPECT_THAT(frame(), ElementsAre("plate1", "effect0"));
    game.hide_hider();
    EXPECT_THAT(frame(), ElementsAre("plate1", "effect0"));
    game.hide_hider();
    EXPECT_THAT(frame(), ElementsAre("plate1", "item7", "item10", "effect0"));
}

TEST_F(FieldDrawTest, CellsGoBackToTheirHomes)
{
    SharedPtr<Field> field = build_board({". # .", ". . ."});
    field->cell({2, 1})->set_position({7.0f, 9.0f});
    field->cell({0, 0})->set_position({-3.0f, 1.0f});
    field->reset_cell_positions();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            if (SharedPtr<Cell> c = field->cell({x, y})) {
                EXPECT_EQ(c->m_position, Field::cell_to_pixel({x, y}));
            }
}

} // namespace
} // namespace tev::test
