// Trail levels: the road train placed at the level start, the head's route, drive and strike, the
// road blink and shine sweep, the view following the head, and the field's rules that wait for it.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "engine/base/exception.h"
#include "game/data/gamedata.h"
#include "game/data/gamerecords.h"
#include "game/field/car.h"
#include "game/field/head.h"
#include "tests/game/field/matchfixture.h"
#include "tests/support/logcapture.h"
#include "tests/support/records.h"

namespace tev::test {
namespace {

// The train of the tests: marked sprites, round speeds. The content's "items.head" and
// "items.car" are pointed at these nodes, since the tests load no textures.
inline constexpr const char* k_trail_skin =
    "trail_test_items {\n"
    "  car [class tev::Car] : field_test_quick { drive_speed 200 drive_acceleration 1000\n"
    "    sprite [class tev::test::MarkSprite] : sprite {} }\n"
    "  head [class tev::Head] : trail_test_items.car {\n"
    "    trail_effect [class tev::test::MarkSprite] : sprite {} }\n"
    "}\n";

class TrailTest : public MatchTest {
protected:
    void SetUp() override
    {
        MatchTest::SetUp();
        SkinNode& root = Skin::instance()->root();
        root.merge(*parse_skin(k_trail_skin));
        SkinNode* items = root.find(SkinPath("items"), false);
        ASSERT_NE(items, nullptr);
        for (const char* name : {"head", "car"}) {
            auto it = items->find_child(StrCache(name));
            ASSERT_TRUE(it != items->find_child(StrCache("no such child")));
            it->node = SharedPtr<SkinNode>(root.find(SkinPath(std::string("trail_test_items.") + name), false));
        }
        // Strikes name their sounds in the error log, since the tests load no samples.
        for (int p = 1; p <= 3; ++p)
            GameData::instance()->m_sounds.erase(StrCache("head_power" + std::to_string(p)));
        for (PowerupLevel& level : GameData::powerup(pu_bomb).m_levels)
            level.m_effect = nullptr;
        // The board is filled from five plain kinds.
        profile.m_known_tokens.clear();
        const char* kinds[] = {"test_a", "test_b", "test_c", "test_d", "test_e"};
        for (int i = 0; i < 5; ++i) {
            CargoData& c = GameData::instance()->m_cargo[StrCache(kinds[i])];
            c = CargoData{};
            c.m_color = i + 1;
            profile.m_known_tokens.insert(StrCache(kinds[i]));
        }
    }

    // A trail board with its road start; the train is not placed yet.
    static SharedPtr<Field> trail_board(const std::vector<std::string>& rows, Vector2<int> start)
    {
        SharedPtr<Field> f = build_board(rows);
        f->m_rules = gr_trail;
        f->m_start = start;
        return f;
    }

    static SharedPtr<Head> head_of(const Field& f) { return f.m_head.lock(); }

    static SharedPtr<Car> car_of(const Field& f)
    {
        const SharedPtr<Head> head = f.m_head.lock();
        return head ? head->m_follower.lock() : nullptr;
    }

    // Frames of 20 ms until the head stands still or the time runs out.
    static void drive(Field& f, int max_ms = 20000)
    {
        for (int t = 0; t < max_ms; t += 20) {
            frame(f);
            const SharedPtr<Head> head = f.m_head.lock();
            if (head && !head->m_moving && head->m_route.empty() && t > 40)
                return;
        }
    }

    // Fills every empty cell off the road with a cargo of the words' kinds in turn, so that
    // nothing lines up.
    static void fill_off_road(Field& f)
    {
        const char* words[] = {"a", "b", "c"};
        for (int y = 0; y < f.m_size.y; ++y)
            for (int x = 0; x < f.m_size.x; ++x) {
                const SharedPtr<Cell> c = f.cell({x, y});
                if (!c || c->m_token || c->m_road != 0)
                    continue;
                SharedPtr<Token> t = kind(words[(x + 2 * y) % 3]);
                t->set_cell({x, y});
                f.add_item(t.get());
            }
    }
};

TEST_F(TrailTest, TheLevelStartPutsTheCarOnTheStartAndTheHeadAheadWithTheViewTwoCellsOn)
{
    SharedPtr<Field> f = trail_board({". . . . . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . .",
                                      ". . . . . . . .", ". . r r r r r r", ". . . . . . . ."},
                                     {2, 5});
    std::vector<int> states;
    f->m_state_changed.connect([&states](GameState s) { states.push_back(s); }, this);
    f->start_new();

    const SharedPtr<Head> head = head_of(*f);
    const SharedPtr<Car> car = car_of(*f);
    ASSERT_TRUE(head && car);
    EXPECT_EQ(car->m_cell, Vector2<int>(2, 5));
    EXPECT_EQ(head->m_cell, Vector2<int>(3, 5));
    EXPECT_EQ(car->m_direction, 0);
    EXPECT_EQ(head->m_direction, 0);
    EXPECT_EQ(f->cell({2, 5})->m_token.get(), car.get());
    EXPECT_EQ(f->cell({3, 5})->m_token.get(), head.get());
    // Two cells ahead of the head at the screen's centre.
    const Vector2<float> ahead = head->position() + Vector2<float>(104.0f, 0.0f) - Vector2<float>(512.0f, 384.0f);
    EXPECT_EQ(f->m_view_point, ahead);
    EXPECT_EQ(f->m_road_end, Vector2<int>(7, 5));
    EXPECT_EQ(head->m_road_length, 4);
    EXPECT_EQ(f->m_gravity, Vector2<int>(1, 0));
    EXPECT_EQ(f->m_road_timers[0], f->m_time + 3000);
    EXPECT_EQ(f->m_state, gs_border_in);
    EXPECT_EQ(states, std::vector<int>{0});
    EXPECT_EQ(f->completion_percent(), 0);
    // The rest of the board is filled, the road too, except under the train.
    EXPECT_NE(f->cell({4, 5})->m_token, nullptr);
    EXPECT_NE(f->cell({0, 0})->m_token, nullptr);

    // A restored field sets the same view again.
    f->m_view_point = {0.0f, 0.0f};
    f->m_time = 500;
    f->resume();
    EXPECT_EQ(f->m_view_point, ahead);
    EXPECT_EQ(f->m_road_timers[0], 3500);
}

TEST_F(TrailTest, RoadsThatCannotCarryATrainFailTheStartAndAHeadAtTheEndHasArrived)
{
    struct Case {
        std::vector<std::string> rows;
        Vector2<int> start;
        std::string error;
    };
    const std::vector<Case> cases{
        {{"r r r", "r . r", "r r r"}, {0, 0}, "Level 0: the road from (0, 0) does not end."},
        {{". . .", ". r .", ". . ."}, {1, 1}, "Level 0: the road from (1, 1) is too short for the train."},
        {{". . .", ". r r", ". . ."}, {1, 1}, ""},
    };
    for (const Case& c : cases) {
        SharedPtr<Field> f = trail_board(c.rows, c.start);
        std::string error;
        try {
            f->start_new();
        } catch (const Exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        if (!c.error.empty())
            continue;
        // Two road cells: the head stands on the road's end, facing along it, with nothing to drive.
        const SharedPtr<Head> head = head_of(*f);
        ASSERT_TRUE(head);
        EXPECT_EQ(head->m_direction, 0);
        EXPECT_EQ(head->m_road_length, 0);
        EXPECT_EQ(f->completion_percent(), 100);
        f->m_state = gs_play;
        f->m_busy = {false, false};
        EXPECT_EQ(f->outcome(), gs_win);
    }
}

TEST_F(TrailTest, TheHeadDrivesThroughEmptiedRoadCellsToTheEndAndWins)
{
    SharedPtr<Field> f = trail_board({". . . . . . .", "r r r r r r .", ". . . . . . ."}, {0, 1});
    f->place_train();
    fill_off_road(*f);
    // A token on the road blocks the head until it leaves; it cannot fall on, the cell beyond
    // the road's end is taken.
    SharedPtr<Token> blocker = kind("d");
    blocker->set_cell({5, 1});
    f->add_item(blocker.get());
    f->m_state = gs_play;
    const SharedPtr<Head> head = head_of(*f);
    const SharedPtr<Car> car = car_of(*f);

    drive(*f);
    EXPECT_EQ(head->m_cell, Vector2<int>(4, 1));
    EXPECT_EQ(car->m_cell, Vector2<int>(3, 1));
    EXPECT_EQ(head->m_distance, 3);
    EXPECT_EQ(f->completion_percent(), 75);
    EXPECT_NE(f->outcome(), gs_win);

    // The blocker goes: its cell is reserved at once, so gravity cannot fill it behind the head.
    blocker->leave_cell();
    blocker->m_removed = true;
    EXPECT_EQ(f->cell({5, 1})->clean, 1);
    drive(*f);
    EXPECT_EQ(head->m_cell, Vector2<int>(5, 1));
    EXPECT_EQ(head->m_distance, 4);
    EXPECT_EQ(f->completion_percent(), 100);
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(f->cell({x, 1})->clean, 0) << x;
    f->m_busy = {false, false};
    EXPECT_EQ(f->outcome(), gs_win);
    EXPECT_EQ(head->m_route_direction, -1);
}

TEST_F(TrailTest, TheTrainTakesItsLeadersCellsAndTheLastCarHoldsItsOldCellUntilItArrives)
{
    SharedPtr<Field> f = trail_board({"r r r r r r"}, {0, 0});
    f->place_train();
    const SharedPtr<Head> head = head_of(*f);
    const SharedPtr<Car> car = car_of(*f);
    frame(*f);
    ASSERT_TRUE(head->m_moving);
    EXPECT_EQ(head->m_cell, Vector2<int>(2, 0));
    EXPECT_EQ(car->m_cell, Vector2<int>(1, 0));
    // The car is on its way: the start cell is still taken by it, and nothing can fall in.
    EXPECT_EQ(f->cell({0, 0})->m_token.get(), car.get());
    EXPECT_EQ(f->cell({1, 0})->m_token.get(), car.get());
    EXPECT_EQ(car->m_held_cell, Vector2<int>(0, 0));
    for (int i = 0; i < 500 && car->m_moving && car->m_cell == Vector2<int>(1, 0); ++i)
        frame(*f);
    // Arrived (and already on to the next cell): the start cell is free.
    EXPECT_EQ(f->cell({0, 0})->m_token, nullptr);
    drive(*f);
    EXPECT_EQ(car->m_cell, Vector2<int>(4, 0));
    EXPECT_EQ(car->m_held_cell, Vector2<int>(-1, -1));
    EXPECT_EQ(f->cell({3, 0})->m_token, nullptr);
}

TEST_F(TrailTest, TheDriveSpeedGrowsWithThePowerAndOnlyTheFirstCellAfterAStopAccelerates)
{
    struct Case {
        int power;
        bool accelerate;
        float factor;
    };
    for (const Case& c : {Case{0, true, 1.0f}, Case{9, false, 1.0f}, Case{10, false, 1.2f}, Case{14, true, 1.2f},
                          Case{15, false, 1.4f}, Case{20, false, 1.6f}, Case{40, false, 1.6f}}) {
        SharedPtr<Field> f = trail_board({"r r r r"}, {0, 0});
        f->place_train();
        const SharedPtr<Head> head = head_of(*f);
        const SharedPtr<Car> car = car_of(*f);
        head->extend_route();
        ASSERT_EQ(head->m_route.size(), 1u);
        head->m_power = c.power;
        head->step_next(c.accelerate);
        const float accel = c.accelerate ? head->m_drive_acceleration : 1000000.0f;
        EXPECT_FLOAT_EQ(head->m_max_speed, head->m_drive_speed * c.factor) << c.power;
        EXPECT_FLOAT_EQ(car->m_max_speed, car->m_drive_speed * c.factor) << c.power;
        EXPECT_FLOAT_EQ(head->m_acceleration, accel) << c.power;
        EXPECT_FLOAT_EQ(car->m_acceleration, accel) << c.power;
        EXPECT_EQ(head->m_cell, Vector2<int>(2, 0));
        EXPECT_EQ(car->m_cell, Vector2<int>(1, 0));
    }

    // Driven by its own update: the first cell from rest, the next at full speed at once.
    SharedPtr<Field> f = trail_board({"r r r r r"}, {0, 0});
    f->place_train();
    const SharedPtr<Head> head = head_of(*f);
    frame(*f);
    EXPECT_FLOAT_EQ(head->m_acceleration, head->m_drive_acceleration);
    for (int i = 0; i < 500 && head->m_cell == Vector2<int>(2, 0); ++i)
        frame(*f);
    EXPECT_EQ(head->m_cell, Vector2<int>(3, 0));
    EXPECT_FLOAT_EQ(head->m_acceleration, 1000000.0f);
}

TEST_F(TrailTest, AStopAfterALongRunStrikesAroundTheHeadByItsPowerLevel)
{
    struct Case {
        int power;
        int level;
        int hits;
    };
    // The bomb has records for levels 0 to 2 only: a level 3 strike shows no effect.
    std::vector<PowerupLevel>& bomb = GameData::powerup(pu_bomb).m_levels;
    bomb.assign(3, PowerupLevel{});
    bomb[1].m_effect = MarkSprite::make("bomb1");
    bomb[2].m_effect = MarkSprite::make("bomb2");
    profile.m_powerups[pu_bomb].level = 2;

    for (const Case& c : {Case{9, 0, 0}, Case{10, 1, 5}, Case{14, 1, 5}, Case{15, 2, 9}, Case{20, 3, 13}, Case{35, 3, 13}}) {
        SharedPtr<Field> f = build_board({". . . . . . .", ". . . . . . .", ". . . . . . .", ". . . . . . .",
                                          ". . . . . . .", ". . . . . . .", ". . . . . . ."});
        f->m_rules = gr_trail;
        SharedPtr<Head> head(dynamic_cast<Head*>(rtti::create_from_skin<Item>(SkinPath("items.head"))));
        head->set_cell({3, 3});
        f->add_item(head.get());
        fill_off_road(*f);
        f->m_state = gs_play;
        head->m_power = c.power;
        EXPECT_EQ(head->power_level(), c.level) << c.power;
        LogCapture errors("error");
        head->stop();

        int hits = 0;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x) {
                Token* t = at(*f, x, y);
                const bool hit = t && t->m_dying;
                hits += hit;
                const int dx = std::abs(x - 3);
                const int dy = std::abs(y - 3);
                const bool inside = c.level == 2 ? std::max(dx, dy) <= 1 : dx + dy <= (c.level == 3 ? 2 : c.level);
                EXPECT_EQ(hit, c.level > 0 && inside && !(dx == 0 && dy == 0)) << c.power << " at " << x << "," << y;
            }
        EXPECT_EQ(hits, c.hits == 0 ? 0 : c.hits - 1) << c.power;
        const std::string sound = "head_power" + std::to_string(c.level);
        EXPECT_EQ(errors.contains(sound), c.level > 0) << c.power;
        EXPECT_EQ(f->m_quake, c.level > 0 ? 2.25f : 0.0f) << c.power;
        bool effect = false;
        for (const SharedPtr<Sprite>& child : f->m_layers[0].children())
            effect = effect || child->name() == StrCache("bomb" + std::to_string(c.level));
        EXPECT_EQ(effect, c.level == 1 || c.level == 2) << c.power;
        EXPECT_EQ(head->m_power, 0);
    }
}

TEST_F(TrailTest, TheTrainsSpritesShowTheDriveTheLightAndThePower)
{
    SharedPtr<Field> f = trail_board({"r r r r"}, {0, 0});
    f->place_train();
    const SharedPtr<Head> head = head_of(*f);
    const SharedPtr<Car> car = car_of(*f);
    auto field_entry = [](const char* name, int width, int shift, std::vector<StrCache> values = {}) {
        SpriteLogic::EventEntry e;
        e.name = name;
        e.width = width;
        e.shift = shift;
        e.value_names = std::move(values);
        return e;
    };
    const StrCache k_state("state");
    const StrCache k_power("power");
    const StrCache k_light("light");
    const std::vector<StrCache> states{StrCache("idle"), StrCache("moving")};
    head->m_sprite->logic_for_edit()->events() = {field_entry("state", 1, 8, states), field_entry("light", 1, 9)};
    car->m_sprite->logic_for_edit()->events() = {field_entry("state", 1, 8, states)};
    head->m_trail->logic_for_edit()->events() = {field_entry("power", 3, 10)};
    head->m_sprite->add_child(MarkSprite::make("light"));

    // The light shows on layer 10 only, and only while the level lights the head.
    NullArtist artist;
    MarkSprite::journal().clear();
    head->draw(artist, 10);
    EXPECT_EQ(MarkSprite::journal(), std::vector<std::string>{"light"});
    EXPECT_EQ(head->m_sprite->state(k_light), 0);
    EXPECT_EQ(head->m_trail->parent(), &f->m_layers[0]);
    f->m_head_light = false;
    MarkSprite::journal().clear();
    head->draw(artist, 10);
    EXPECT_TRUE(MarkSprite::journal().empty());

    // A run that reaches 10 cells: the trail shows power 4 on the way, then the stop strikes.
    head->m_power = 9;
    frame(*f);
    EXPECT_EQ(head->m_sprite->state_name(k_state), StrCache("moving"));
    EXPECT_EQ(car->m_sprite->state_name(k_state), StrCache("moving"));
    for (int i = 0; i < 500 && head->m_cell == Vector2<int>(2, 0); ++i)
        frame(*f);
    EXPECT_EQ(head->m_power, 10);
    EXPECT_EQ(head->m_trail->state(k_power), 4);
    LogCapture errors("error");
    drive(*f);
    EXPECT_EQ(head->m_cell, Vector2<int>(3, 0));
    EXPECT_EQ(head->m_sprite->state_name(k_state), StrCache("idle"));
    EXPECT_EQ(car->m_sprite->state_name(k_state), StrCache("idle"));
    EXPECT_EQ(head->m_trail->state(k_power), 0);
    EXPECT_TRUE(errors.contains("head_power1"));
}

TEST_F(TrailTest, NoCellIsReservedDuringASwapEvenWhenOneEmpties)
{
    SharedPtr<Field> f = trail_board({". . . . .", "r r r r r", ". . . . ."}, {0, 1});
    f->place_train();
    fill_off_road(*f);
    SharedPtr<Token> ahead = kind("d");
    ahead->set_cell({2, 1});
    f->add_item(ahead.get());
    const SharedPtr<Head> head = head_of(*f);
    f->m_state = gs_play;

    LogCapture errors("error");
    f->swap({2, 1}, {2, 0}, true);
    EXPECT_EQ(head->m_swap_count, 0);
    EXPECT_EQ(f->cell({2, 1})->clean, 0);
    EXPECT_TRUE(head->m_route.empty());
    EXPECT_FALSE(errors.contains("Clean destination point!"));
    EXPECT_EQ(f->cell({2, 0})->m_token.get(), ahead.get());
    EXPECT_NE(f->cell({2, 1})->m_token, nullptr);

    // A held count keeps the route still; released, the next update reserves the emptied cell.
    f->cell({2, 1})->release_token(f->cell({2, 1})->m_token.get());
    head->m_swap_count = 1;
    head->extend_route();
    EXPECT_TRUE(head->m_route.empty());
    head->m_swap_count = 0;
    head->extend_route();
    EXPECT_EQ(head->m_route.size(), 1u);
    EXPECT_EQ(f->cell({2, 1})->clean, 1);
}

TEST_F(TrailTest, GravityAndTheTurnEffectFollowTheRoadAhead)
{
    SharedPtr<Field> f = trail_board({"r r r .", ". . r .", ". . r ."}, {0, 0});
    f->place_train();
    const SharedPtr<Head> head = head_of(*f);
    EXPECT_EQ(f->m_gravity, Vector2<int>(1, 0));
    head->extend_route();
    // The road turns down at (2, 0): the turn shows there and the tokens fall along the road.
    EXPECT_EQ(head->m_route_end, Vector2<int>(2, 0));
    EXPECT_EQ(head->m_route_direction, 1);
    EXPECT_EQ(f->m_gravity, Vector2<int>(0, 1));
    ASSERT_EQ(f->m_layers[0].children().size(), 1u);
    Sprite& turn = *f->m_layers[0].children().front();
    EXPECT_EQ(turn.position(), Field::cell_to_pixel({2, 0}));
    EXPECT_FLOAT_EQ(turn.rotation(), direction_angle(1));
    head->extend_route();
    head->extend_route();
    EXPECT_EQ(head->m_route.size(), 3u);
    EXPECT_EQ(head->m_route_direction, -1);
    head->extend_route();
    EXPECT_EQ(head->m_route.size(), 3u);

    // Taken off the board (the editor), the head gives its reserved cells back.
    f->remove_item(head.get());
    EXPECT_EQ(f->m_head.get(), nullptr);
    for (const Vector2<int> c : {Vector2<int>(2, 0), Vector2<int>(2, 1), Vector2<int>(2, 2)})
        EXPECT_EQ(f->cell(c)->clean, 0) << c.x << "," << c.y;
    EXPECT_EQ(f->cell({1, 0})->m_token, nullptr);
}

TEST_F(TrailTest, TheRoadBlinksThreeSecondsAfterTheHeadStopsThenEveryThirtySeconds)
{
    SharedPtr<Field> f = trail_board({". . . . . . . .", "r r r r r r r r", ". . . . . . . ."}, {0, 1});
    f->place_train();
    fill_off_road(*f);
    for (int x = 2; x < 8; ++x) {
        SharedPtr<Token> t = kind(x % 2 ? "d" : "e");
        t->set_cell({x, 1});
        f->add_item(t.get());
        f->cell({x, 1})->update_sprites();
    }
    const SharedPtr<Head> head = head_of(*f);
    auto blink_at = [&f] { return Vector2<int>(f->m_road_timers[1], f->m_road_timers[2]); };
    auto step_to = [&f](int t) {
        f->m_time = t;
        f->update_road(1);
    };

    // While the head moves the blink waits; T is when it was last seen moving.
    head->m_moving = true;
    step_to(1000);
    EXPECT_EQ(f->m_road_timers[0], 4000);
    head->m_moving = false;
    step_to(3999);
    EXPECT_EQ(blink_at(), Vector2<int>(-1, -1));
    step_to(4000);
    EXPECT_EQ(blink_at(), Vector2<int>(2, 1));
    EXPECT_EQ(f->cell({2, 1})->m_road_sprite->children().size(), 1u);
    for (int x = 3; x < 8; ++x) {
        step_to(4000 + (x - 2) * 100 - 1);
        EXPECT_EQ(blink_at(), Vector2<int>(x - 1, 1));
        step_to(4000 + (x - 2) * 100);
        EXPECT_EQ(blink_at(), Vector2<int>(x, 1));
    }
    // Past the road's end the blink stops and comes again 30 s later.
    step_to(4600);
    EXPECT_EQ(blink_at(), Vector2<int>(-1, -1));
    EXPECT_EQ(f->m_road_timers[0], 34600);
    step_to(34599);
    EXPECT_EQ(blink_at(), Vector2<int>(-1, -1));
    step_to(34600);
    EXPECT_EQ(blink_at(), Vector2<int>(2, 1));
}

TEST_F(TrailTest, EveryMinuteAShineSweepsTheBoardOneDiagonalPer200Ms)
{
    std::vector<std::string> rows(8, ". . . . . . . . . .");
    SharedPtr<Field> f = build_board(rows);
    fill_off_road(*f);
    auto shining = [&f](int k) {
        int n = 0;
        for (int x = 0; x < 10; ++x)
            for (int y = 0; y < 8; ++y)
                if (x + y == k && (at(*f, x, y)->m_sprite->state() & 3u) == 2u)
                    ++n;
        return n;
    };
    f->update_road(59999);
    EXPECT_EQ(f->m_road_state[1], -1);
    f->update_road(1);
    EXPECT_EQ(f->m_road_state[1], 0);
    EXPECT_EQ(shining(0), 1);
    std::vector<int> shown{0};
    int elapsed = 0;
    for (; elapsed < 5000 && f->m_road_state[1] != -1; elapsed += 100) {
        f->update_road(100);
        if (f->m_road_state[1] != -1 && f->m_road_state[1] != shown.back())
            shown.push_back(f->m_road_state[1]);
        if (f->m_road_state[1] == 16 && shown.size() == 17 && elapsed + 100 == 3200) {
            EXPECT_EQ(shining(16), 1);
            EXPECT_EQ(shining(9), 8);
        }
    }
    std::vector<int> expected;
    for (int k = 0; k <= 16; ++k)
        expected.push_back(k);
    EXPECT_EQ(shown, expected);
    // The last diagonal showed 3200 ms after the first; 200 ms later the sweep is over.
    EXPECT_EQ(elapsed, 3400);
}

TEST_F(TrailTest, OnlyCellsStraightAheadOfTheHeadEarnTheRoadBonus)
{
    SharedPtr<Field> f = trail_board({". . . . . . .", ". r r r r . .", ". . . . . . .", ". . . . . . ."}, {1, 1});
    f->place_train();
    fill_off_road(*f);
    f->cell({5, 1})->m_ice = 1;
    struct Case {
        Vector2<int> cell;
        int score;
    };
    for (const char* word : {"d", "e"}) {
        SharedPtr<Token> t = kind(word);
        t->set_cell({word[0] == 'd' ? 3 : 4, 1});
        f->add_item(t.get());
    }
    for (const Case& c : {Case{{3, 0}, 0}, Case{{4, 1}, 5000}, Case{{6, 1}, 5000}, Case{{5, 1}, 6000},
                          Case{{0, 1}, 0}, Case{{6, 2}, 0}, Case{{2, 3}, 0}}) {
        EXPECT_EQ(f->score_cell(c.cell, 3, nullptr), c.score) << c.cell.x << "," << c.cell.y;
    }
    // The active rectangle centres two cells ahead of the head.
    EXPECT_EQ(f->road_view_cell(), Vector2<int>(4, 1));
    EXPECT_EQ(f->active_rect(), Rect<int>(-4, -4, 17, 11));
}

// A road along the bottom of a board taller than the screen turns upward: once the view has come
// to rest two cells ahead of the head, near the board's top edge, every cell the board's place
// shows plays (its tokens are lit and can be swapped).
TEST_F(TrailTest, EveryCellThePlaceShowsPlaysAfterTheRoadTurnsUpward)
{
    std::vector<std::string> rows(14, ". . . . . . . . . . . . . . . . . . . .");
    rows[12] = ". r r r r r r r r r r . . . . . . . . .";
    // The road climbs to the top row.
    for (int y = 0; y < 12; ++y)
        rows[std::size_t(y)] = ". . . . . . . . . . r . . . . . . . . .";
    SharedPtr<Field> f = trail_board(rows, {1, 12});
    f->place_train();
    fill_off_road(*f);
    f->m_state = gs_play;
    const SharedPtr<Head> head = head_of(*f);
    // A token near the top holds the head there, facing up, with the level still on.
    SharedPtr<Token> blocker = kind("d");
    blocker->set_cell({10, 2});
    f->add_item(blocker.get());
    // Gravity follows the road ahead and drops tokens onto it; the player's matches are played
    // here by taking them off.
    for (int i = 0; i < 30 && head->m_cell != Vector2<int>(10, 3); ++i) {
        for (int y = 3; y < 12; ++y) {
            const SharedPtr<Token> t = f->cell({10, y})->m_token;
            if (t && t != head && t->can_swap()) {
                t->leave_cell();
                t->m_removed = true;
            }
        }
        drive(*f);
    }
    ASSERT_EQ(head->m_cell, Vector2<int>(10, 3));
    ASSERT_EQ(head->m_direction, 3);
    // The view creeps after the head and comes to rest.
    for (int i = 0; i < 500; ++i) {
        frame(*f);
        f->update_camera(20);
    }
    ASSERT_EQ(f->m_state, 2);
    // The view rests on the cell two ahead of the head, near or past the board's top edge, and the
    // 17 x 11 window stands round it.
    const Vector2<int> c = f->road_view_cell();
    EXPECT_LE(c.y, 1);
    EXPECT_EQ(Field::pixel_to_cell(f->m_view_point + Field::screen_centre), c);
    const Rect<int> a = f->active_rect();
    ASSERT_EQ(a, Rect<int>(c.x - 8, c.y - 5, 17, 11));
    std::vector<std::string> dead;
    int shown = 0;
    for (int y = 0; y < f->m_size.y; ++y)
        for (int x = 0; x < f->m_size.x; ++x) {
            const Vector2<float> on_screen = Field::cell_to_pixel({x, y}) - f->m_view_point;
            const SharedPtr<Cell> c = f->cell({x, y});
            if (!c || !c->m_token || !Field::board_place.contains(on_screen))
                continue;
            ++shown;
            if (!c->m_token->is_visible())
                dead.push_back(std::to_string(x) + "," + std::to_string(y));
        }
    EXPECT_GT(shown, 60);
    EXPECT_TRUE(dead.empty()) << dead.size() << " cells shown but not playing, the first " << dead.front() << " view "
                              << f->m_view_point.x << "," << f->m_view_point.y << " active " << a.x << "," << a.y << " "
                              << a.width << "x" << a.height;
}

TEST_F(TrailTest, TheViewCreepsAfterTheHeadAtAHundredPixelsASecond)
{
    SharedPtr<Field> f = trail_board({"r r r r r r r r r r r r"}, {0, 0});
    f->place_train();
    const SharedPtr<Head> head = head_of(*f);
    const Vector2<float> wanted = head->position() + Vector2<float>(104.0f, 0.0f) - Vector2<float>(512.0f, 384.0f);
    ASSERT_EQ(f->m_view_point, wanted);
    f->set_view_point(wanted + Vector2<float>(-30.0f, 40.0f));
    for (int i = 0; i < 20; ++i) {
        const Vector2<float> before = f->m_view_point;
        f->follow_head(40);
        const Vector2<float> step = f->m_view_point - before;
        EXPECT_LE(step.length(), 4.0f + 1e-3f) << i;
    }
    // 50 pixels away: after 12 steps of 4 pixels it stands 2 away, then arrives and stays.
    EXPECT_NEAR(f->m_view_point.x, wanted.x, 1e-3f);
    EXPECT_NEAR(f->m_view_point.y, wanted.y, 1e-3f);

    // Driving, the view never jumps.
    for (int i = 0; i < 200; ++i) {
        const Vector2<float> before = f->m_view_point;
        f->update(20, false);
        EXPECT_LE((f->m_view_point - before).length(), 2.0f + 1e-3f) << i;
    }
    EXPECT_GT(f->m_view_point.x, wanted.x);
}

// The board's place clips the view's bottom row of the active window: a press there, on a token
// the player cannot see, selects nothing; a row above, it selects.
TEST_F(TrailTest, APressOnATokenThePlaceHidesSelectsNothing)
{
    std::vector<std::string> rows(12, ". . . . . . . . . . . .");
    rows[3] = ". r r r r r r r r r r r";
    SharedPtr<Field> f = trail_board(rows, {1, 3});
    f->place_train();
    fill_off_road(*f);
    f->m_state = gs_play;
    f->set_place(Field::board_place);
    // The view rests on (4, 3); the window's rows run from -2 to 8, the place shows down to row 7.
    ASSERT_EQ(f->active_rect(), Rect<int>(-4, -2, 17, 11));
    for (const Vector2<int> at : {Vector2<int>(5, 8), Vector2<int>(5, 7)}) {
        SCOPED_TRACE(at.y);
        const SharedPtr<Token> t = f->cell(at)->m_token;
        ASSERT_TRUE(t && t->can_swap());
        const bool shown = Field::board_place.contains(Field::cell_to_pixel(at) - f->m_view_point);
        EXPECT_EQ(shown, at.y == 7);
        EXPECT_EQ(f->on_press(Field::cell_to_pixel(at), 1), shown);
        EXPECT_EQ(f->m_selected.lock(), shown ? t : SharedPtr<Token>());
    }
}

TEST_F(TrailTest, ASettleWhileTheHeadMovesDoesNothing)
{
    SharedPtr<Field> f = trail_board({". . . . .", "r r r r r", ". . . . ."}, {0, 1});
    f->place_train();
    fill_off_road(*f);
    f->m_state = gs_play;
    const SharedPtr<Head> head = head_of(*f);
    f->m_last_move = 77;
    f->m_sounds.m_combo = 3;
    head->m_moving = true;
    f->on_settled();
    EXPECT_EQ(f->m_last_move, 77);
    EXPECT_TRUE(f->m_possible.empty());
    EXPECT_EQ(f->m_quake, 0.0f);
    head->m_moving = false;
    f->on_settled();
    EXPECT_TRUE(!f->m_possible.empty() || f->m_quake > 0.0f);
}

TEST_F(TrailTest, AMapKeepsTheTrainAndRefusesAHeadItDoesNotList)
{
    SharedPtr<Field> f = trail_board({". . . .", "r r r r"}, {0, 1});
    f->place_train();
    head_of(*f)->m_route = {{2, 1}, {3, 1}};
    head_of(*f)->m_power = 7;
    const std::vector<u8> bytes = map_bytes(*f);

    SharedPtr<Field> back = build_board({"."});
    read_map(*back, bytes);
    const SharedPtr<Head> head = head_of(*back);
    const SharedPtr<Car> car = car_of(*back);
    ASSERT_TRUE(head && car);
    EXPECT_EQ(head->m_cell, Vector2<int>(1, 1));
    EXPECT_EQ(car->m_cell, Vector2<int>(0, 1));
    EXPECT_EQ(head->m_route, (std::deque<Vector2<int>>{{2, 1}, {3, 1}}));
    EXPECT_EQ(head->m_power, 7);
    EXPECT_EQ(head->m_road_length, 2);
    EXPECT_EQ(back->m_items.size(), 2u);
    EXPECT_EQ(back->cell({0, 1})->m_token.get(), car.get());
    // Once listed, the cars are the list's alone.
    EXPECT_EQ(car.use_count(), 3);
    EXPECT_EQ(map_bytes(*back), bytes);

    // A head that is not on the item list, and a train whose cars follow each other round.
    SharedPtr<Field> unlisted = trail_board({". . . .", "r r r r"}, {0, 1});
    unlisted->place_train();
    SharedPtr<Head> kept = head_of(*unlisted);
    unlisted->m_items.remove_if([&](const SharedPtr<Item>& i) { return i.get() == kept.get(); });
    for (auto& [layer, items] : unlisted->m_by_layer)
        std::erase(items, kept.get());
    SharedPtr<Field> target = build_board({"."});
    std::string unlisted_error;
    try {
        read_map(*target, map_bytes(*unlisted));
    } catch (const Exception& e) {
        unlisted_error = e.what();
    }
    EXPECT_NE(unlisted_error.find("the board's head is not listed."), std::string::npos) << unlisted_error;
    EXPECT_EQ(target->m_head.get(), nullptr);

    SharedPtr<Field> round = trail_board({". . . .", "r r r r"}, {0, 1});
    round->place_train();
    car_of(*round)->set_follower(head_of(*round).get());
    std::string error;
    try {
        read_map(*build_board({"."}), map_bytes(*round));
    } catch (const Exception& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("a car follows itself."), std::string::npos) << error;
    car_of(*round)->set_follower(nullptr);
}

TEST_F(TrailTest, CarAndHeadRecordsRefuseLaterVersionsAndCuts)
{
    SharedPtr<Head> head(dynamic_cast<Head*>(rtti::create_from_skin<Item>(SkinPath("items.head"))));
    head->m_route = {{2, 0}};
    const std::vector<u8> record = write_bytes([&](BStream& s) { head->write(s); });
    auto reader = [] {
        return [](BStream& s) {
            SharedPtr<Head> h(new Head);
            h->read(s);
        };
    };
    EXPECT_EQ(read_error(record, reader()), "");
    expect_every_cut_fails(record, reader);
    std::vector<u8> later = record;
    later[0] = 1;
    EXPECT_NE(read_error(later, reader()).find("unsupported version."), std::string::npos);
    std::vector<u8> later_car = record;
    later_car[1] = 1;
    EXPECT_NE(read_error(later_car, reader()).find("unsupported version."), std::string::npos);
}

} // namespace
} // namespace tev::test
