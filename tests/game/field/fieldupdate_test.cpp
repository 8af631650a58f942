// The field's frame: the step limits, what runs while paused, the fly-in, the light sweep and the
// fall-out through to the board's end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/base/crtrand.h"
#include "engine/skin/skinreader.h"
#include "game/field/field.h"
#include "tests/support/board.h"
#include "tests/support/fieldtest.h"

namespace tev::test {
namespace {

// An item that notes its updates.
class Ticker : public Item {
public:
    void update(int dt) override { steps.push_back(dt); }
    std::vector<int> steps;
};

class FieldUpdateTest : public FieldTest {
protected:
    void SetUp() override
    {
        FieldTest::SetUp();
        crt_srand(7);
    }

    // Every state the field emits, in order.
    void listen(Field& field)
    {
        field.m_state_changed.connect([this](GameState s) { emitted.push_back(s); }, this);
    }

    // Steps of dt until the state is reached or the time runs out; the field time it was reached.
    static int run_until(Field& field, GameState state, int dt, int limit_ms)
    {
        for (int spent = 0; spent < limit_ms && field.m_state != state; spent += dt)
            field.update(dt, false);
        return field.m_time;
    }

    static FakeClock& clock() { return static_cast<FakeClock&>(Mainframe::instance()->clock()); }

    std::vector<int> emitted;
};

TEST_F(FieldUpdateTest, StepsOfZeroOrLessChangeNothingAndLongStepsAreCutTo40)
{
    SharedPtr<Field> field = build_board({". p1", ". ."});
    auto* ticker = new Ticker;
    field->add_item(ticker);
    field->m_state = gs_border_in;
    field->m_time = 500;
    field->m_state_time = 400;
    const std::vector<float> light = field->m_light;
    for (int dt : {0, -1, -1000}) {
        field->update(dt, false);
        EXPECT_EQ(field->m_time, 500) << dt;
        EXPECT_EQ(field->m_light, light) << dt;
        EXPECT_TRUE(ticker->steps.empty()) << dt;
    }
    field->update(100, false);
    EXPECT_EQ(field->m_time, 540);
    EXPECT_EQ(ticker->steps, std::vector<int>{40});
    EXPECT_NE(field->m_light, light);
}

TEST_F(FieldUpdateTest, WhilePausedTheClockMotionSweepAndLayersRunButNoRule)
{
    // No goals at all: the first outcome check would win the level.
    SharedPtr<Field> field = build_board({". .", ". ."});
    auto* ticker = new Ticker;
    field->add_item(ticker);
    field->set_state(gs_fly_in);
    ASSERT_EQ(field->m_state, 0);
    SharedPtr<Cell> cell = field->cell({0, 0});
    const Vector2<float> start = cell->m_position;

    static const SkinPath k_effect("effects.gloom_disappear");
    field->add_effect(0, SharedPtr<Sprite>(create_sprite<Sprite>(k_effect)));
    field->add_effect(1, SharedPtr<Sprite>(create_sprite<Sprite>(k_effect)));
    field->update(20, true);
    EXPECT_EQ(field->m_time, 20);
    EXPECT_NE(cell->m_position, start);
    EXPECT_TRUE(ticker->steps.empty());

    // Layer 0 follows the field clock, layer 1 the real clock: each effect (500 ms) runs out on
    // its own clock, and its layer lets it go at the next tick.
    for (int i = 0; i < 14; ++i)
        field->update(40, true);
    EXPECT_TRUE(field->m_layers[0].children().empty());
    EXPECT_EQ(field->m_layers[1].children().size(), 1u);
    clock().advance(600);
    field->update(40, true);
    clock().advance(40);
    field->update(40, true);
    EXPECT_TRUE(field->m_layers[1].children().empty());

    // The fly-in ends and the sweep runs to play, paused throughout; nothing ever checks the goals.
    for (int spent = 0; spent < 5000 && field->m_state != gs_play; spent += 40)
        field->update(40, true);
    EXPECT_EQ(field->m_state, gs_play);
    EXPECT_TRUE(ticker->steps.empty());
    field->update(40, false);
    EXPECT_EQ(field->m_state, gs_win);
}

TEST_F(FieldUpdateTest, FlyInBringsEveryCellHomeThenTheBorderAndTheSweepLeadToPlay)
{
    SharedPtr<Field> field = build_board({"p1 . .", ". . .", ". . p1"});
    field->m_time_limit = 600000;
    listen(*field);
    field->set_state(gs_fly_in);
    for (int k = 0; k < 9; ++k) {
        const SharedPtr<Cell> c = field->cell({k % 3, k / 3});
        const Vector2<float> out = c->m_position - Field::cell_to_pixel({k % 3, k / 3});
        const float d = std::sqrt(out.x * out.x + out.y * out.y);
        EXPECT_GE(d, 1000.0f);
        EXPECT_LT(d, 1500.0f);
        EXPECT_EQ(c->m_scale, 2.0f);
    }
    EXPECT_EQ(field->m_light, std::vector<float>(22 * 17, 0.0f));
    EXPECT_TRUE(field->m_border[0].empty());

    // 1 pixel per millisecond: the farthest cell needs at most 1500 ms and more than 1000.
    const int arrived = run_until(*field, gs_border_in, 40, 3000);
    EXPECT_GT(arrived, 1000);
    EXPECT_LE(arrived, 1600);
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(field->cell({k % 3, k / 3})->m_position, Field::cell_to_pixel({k % 3, k / 3}));
        EXPECT_EQ(field->cell({k % 3, k / 3})->m_scale, 1.0f);
    }
    EXPECT_EQ(field->m_state_time, arrived);
    EXPECT_EQ(field->m_border[0].size(), 12u);

    // The sweep in: 1250 ms, after which the light below depth 17 is not full.
    while (field->m_time - field->m_state_time < 1240)
        field->update(40, false);
    EXPECT_EQ(field->m_state, gs_border_in);
    field->update(40, false);
    EXPECT_EQ(field->m_state, gs_play);
    for (std::size_t i = 0; i < field->m_light.size(); ++i) {
        const int x = int(i) % 22;
        const int depth = int(i) / 22 + 2 * (x % 2);
        if (depth > 17)
            EXPECT_LT(field->m_light[i], 1.0f) << i;
        else
            EXPECT_EQ(field->m_light[i], 1.0f) << i;
    }
    EXPECT_EQ(emitted, (std::vector<int>{0, 1, 2}));
}

TEST_F(FieldUpdateTest, AfterTheOwnersBorderOutTheBoardFallsAndIsGone)
{
    struct Case {
        const char* name;
        GameRules rules;
        bool falls;
    };
    for (const Case& c : {Case{"normal", gr_normal, true}, Case{"trail", gr_trail, false}}) {
        SCOPED_TRACE(c.name);
        emitted.clear();
        SharedPtr<Field> field = build_board({". . .", ". . .", ". . .", ". . ."});
        field->m_rules = c.rules;
        listen(*field);
        field->m_time = 5000;
        field->m_state = gs_win;
        field->set_state(gs_border_out);
        EXPECT_EQ(field->m_state_time, 5000);
        const int out = 5000;
        run_until(*field, gs_gone, 10, 6000);
        if (!c.falls) {
            EXPECT_EQ(field->m_state, gs_border_out);
            EXPECT_FALSE(field->m_falling);
            EXPECT_EQ(emitted, std::vector<int>{6});
            continue;
        }
        ASSERT_EQ(field->m_state, 8);
        EXPECT_GE(field->m_time - out, field->m_size.y * 50 + 1250);
        EXPECT_LE(field->m_time - out, field->m_size.y * 50 + 1250 + 20);
        EXPECT_EQ(emitted, (std::vector<int>{6, 7, 8}));
        EXPECT_EQ(field->m_light, std::vector<float>(22 * 17, 0.0f));
        for (int k = 0; k < 12; ++k)
            EXPECT_TRUE(field->cell({k % 3, k / 3})->m_falling) << k;
        // The falls go on for three seconds after the state was entered, then stop.
        const Vector2<float> p = field->cell({0, 0})->m_position;
        run_until(*field, GameState(-1), 40, 4000);
        EXPECT_FALSE(field->m_falling);
        const Vector2<float> stopped = field->cell({0, 0})->m_position;
        EXPECT_NE(stopped, p);
        field->update(40, false);
        EXPECT_EQ(field->cell({0, 0})->m_position, stopped);
    }
}

TEST_F(FieldUpdateTest, TheBottomRowsFallFirst)
{
    SharedPtr<Field> field = build_board({". . . . . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . ."});
    field->m_state = gs_border_out;
    field->set_state(gs_fall_out);
    float top = 0.0f;
    float bottom = 0.0f;
    for (int x = 0; x < 8; ++x) {
        const float a = field->cell({x, 0})->m_fall_delay;
        const float b = field->cell({x, 3})->m_fall_delay;
        EXPECT_GE(a, 0.5f - 0.0001f);
        EXPECT_LE(b, 0.75f);
        top += a;
        bottom += b;
    }
    EXPECT_GT(top, bottom);
    // Nothing has waited long enough yet but the cells at delay 0.
    field->update(1, false);
    for (int k = 0; k < 32; ++k) {
        const SharedPtr<Cell> c = field->cell({k % 8, k / 8});
        EXPECT_EQ(c->m_falling, c->m_fall_delay <= 1.0f / 200.0f) << k;
    }
}

} // namespace
} // namespace tev::test
