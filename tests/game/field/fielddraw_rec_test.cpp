// One frame of the field on the recording device: the order of its passes as the device receives
// them, and the translation they are drawn under.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/class.h"
#include "engine/render/dxdraw.h"
#include "game/data/gamedata.h"
#include "game/field/field.h"
#include "platform/gfx/recdevice.h"
#include "tests/engine/render/rendertest.h"
#include "tests/support/board.h"
#include "tests/support/fieldtest.h"

namespace tev::test {

// A sprite that draws one small quad at its origin whose red channel is its code.
class CodeMark : public Sprite {
public:
    CodeMark() = default;
    CodeMark(const CodeMark&) = default;

    void draw_self(Artist& artist) override
    {
        const Color c(float(m_code) / 255.0f, 0.0f, 0.0f, 1.0f);
        const Vector2<float> p = world_position();
        const Vertex v[4] = {Vertex(p.x, p.y, c, 0, 0), Vertex(p.x + 1, p.y, c, 1, 0),
                             Vertex(p.x + 1, p.y + 1, c, 1, 1), Vertex(p.x, p.y + 1, c, 0, 1)};
        artist.draw_quad(v);
    }

    static SharedPtr<Sprite> make(int code)
    {
        auto* s = new CodeMark;
        s->m_code = code;
        return SharedPtr<Sprite>(s);
    }

    int m_code = 0;
};

} // namespace tev::test

TEV_TYPE_NAME(tev::test::CodeMark, "class tev::test::CodeMark");

namespace tev::test {
namespace {

using testing::ElementsAre;

class ItemOf : public Item {
public:
    ItemOf(int layer, int code, Vector2<float> at) : m_layer(layer)
    {
        m_sprite = CodeMark::make(code);
        m_position = at;
        m_size = {52.0f, 52.0f};
    }
    int layer() const override { return m_layer; }
    int m_layer;
};

// A quad drawn: its code and its top-left corner on the device.
struct Quad {
    int code;
    float x;
    float y;
};

class FieldRecTest : public FieldTest {
protected:
    void SetUp() override
    {
        FieldTest::SetUp();
        rtti::register_class<CodeMark, Sprite>();
        gfx::set_driver_factory([this] { return gfx::create_rec_driver(adapter); });
        Skin::instance()->root().merge(*parse_skin(
            "field_rec_draw { name dxdraw\n default_window { name default_window } }\n"
            "field_rec_win { name win\n fullscreen false\n color_depth 32\n size \"(1024,768)\"\n fixed true }\n"));
        window = SharedPtr<TestWindow>(new TestWindow(SkinPath("field_rec_win"), {1024, 768, 32, 60}));
        window->initialize();
        DXDraw::start_service(SkinPath("field_rec_draw"), window);
        artist = DXDraw::instance()->get_screen(window);
    }

    void TearDown() override
    {
        window = nullptr;
        FieldTest::TearDown();
        gfx::set_driver_factory({});
    }

    // The quads of the kept draws in device order.
    std::vector<Quad> quads() const
    {
        std::vector<Quad> out;
        for (const gfx::DrawRecord& d : adapter.device->draws()) {
            const std::vector<gfx::DeviceVertex> v = d.primitive_vertices();
            for (std::size_t i = 0; i + 6 <= v.size(); i += 6) {
                float x = v[i].x;
                float y = v[i].y;
                for (std::size_t k = i; k < i + 6; ++k) {
                    x = std::min(x, v[k].x);
                    y = std::min(y, v[k].y);
                }
                out.push_back({int((v[i].color >> 16) & 0xFF), x, y});
            }
        }
        return out;
    }

    gfx::RecAdapter adapter;
    SharedPtr<TestWindow> window;
    Artist* artist = nullptr;
};

TEST_F(FieldRecTest, OneFrameReachesTheDeviceInPassOrderUnderTheShakeAndTheRoundedViewPoint)
{
    // Codes: 1 background, 2 layer 0, 3 plate (pass 1), 4 plate 3 (pass 2), 5 road (pass 3),
    // 6 edge, 7 corner, 8..10 layers 6..8, 11 ice (pass 9), 12 layer 10, 13 effect layer 0,
    // 14 effect layer 1, 15 an item of layer 5.
    GameData& data = *GameData::instance();
    data.m_plates[0].m_icons.clear();
    data.m_ices[0].clear();
    data.m_plates[1].m_icons = {CodeMark::make(3)};
    data.m_plates[3].m_icons = {CodeMark::make(4)};
    data.m_roads[16] = CodeMark::make(5);
    data.m_ices[1] = {CodeMark::make(11)};
    SharedPtr<Field> field = build_board({"i1 p3 r p1"});
    Field& f = *field;
    const int item_codes[][2] = {{10, 12}, {8, 10}, {5, 15}, {7, 9}, {6, 8}, {0, 2}};
    for (const auto& [layer, code] : item_codes)
        f.add_item(new ItemOf(layer, code, {0.0f, 0.0f}));
    f.m_border[1].push_back({{-1, -1}, CodeMark::make(7)});
    f.m_border[0].push_back({{-1, 0}, CodeMark::make(6)});
    f.m_border[1][0].sprite->set_position(Vector2<float>(-52.0f, -52.0f));
    f.m_border[0][0].sprite->set_position(Vector2<float>(-52.0f, 0.0f));
    f.add_effect(0, CodeMark::make(13));
    f.add_effect(1, CodeMark::make(14));
    f.m_background = CodeMark::make(1);
    f.m_background->set_position(Vector2<float>(100.0f, 50.0f));
    f.m_shake = {3, -2};
    f.m_view_point = {-512.5f, -383.4f};

    ASSERT_TRUE(artist->begin_scene());
    f.draw(*artist);
    artist->end_scene();

    const std::vector<Quad> drawn = quads();
    std::vector<int> codes;
    for (const Quad& q : drawn)
        codes.push_back(q.code);
    EXPECT_THAT(codes, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13));
    ASSERT_EQ(drawn.size(), 13u);
    // The background in screen space; the rest at field pixel - round(view point) + shake, where
    // round(-512.5) is -513 and round(-383.4) is -383.
    const float dx = drawn[0].x - 100.0f;
    const float dy = drawn[0].y - 50.0f;
    EXPECT_FLOAT_EQ(drawn[1].x - dx, 0.0f + 3.0f + 513.0f);
    EXPECT_FLOAT_EQ(drawn[1].y - dy, 0.0f - 2.0f + 383.0f);
    EXPECT_FLOAT_EQ(drawn[6].x - dx, -52.0f + 516.0f); // the corner piece
    EXPECT_FLOAT_EQ(drawn[6].y - dy, -52.0f + 381.0f);
    EXPECT_FLOAT_EQ(drawn[10].x - dx, 516.0f); // the ice of cell (0, 0)

    // The overlay draws effect layer 1 alone.
    adapter.device->clear_draws();
    ASSERT_TRUE(artist->begin_scene());
    f.draw_overlay(*artist);
    artist->end_scene();
    ASSERT_EQ(quads().size(), 1u);
    EXPECT_EQ(quads()[0].code, 14);
}

} // namespace
} // namespace tev::test
