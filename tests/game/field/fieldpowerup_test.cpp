// The powerups on the field: arming, the targeted presses, the instant powerups, the preview and
// the time they add.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/movecontroller.h"
#include "engine/app/mainframe.h"
#include "engine/sprites/spritetimer.h"
#include "game/data/gamedata.h"
#include "game/data/gamerecords.h"
#include "game/field/field.h"
#include "game/field/nippers.h"
#include "game/service/game.h"
#include "tests/game/field/matchfixture.h"

namespace tev::test {
namespace {

// Drives the field's powerups through activate_powerup and on_press on small boards, then reads
// the result from the field, the profile and the loaded samples. A targeted powerup is first
// armed, which only sets m_powerup_mode, and its charge is spent by a press that finds a fitting
// target; the clock and the frogs spend theirs on activation. The hammer's hit, the frogs and the
// clock's pickups come later as tasks on the mainframe's clock, so tests set probes with run_later
// and then let time pass with run_for. The profile and the game data outlive a field, so loops
// that build one field per case set charges and parameters again.
TEST(BombShape, EachLevelHitsItsShapeRowsFromTheTop)
{
    struct Case {
        int level;
        std::size_t cells;
        // Count and reach are both needed to tell the shapes apart: 9 and 13 cells both reach 2,
        // and a diamond of radius 3 would have 25 cells like the 5 x 5 square, but reach 3 instead
        // of 4.
        int reach; // the largest |dx| + |dy|
    };
    // Levels outside 1 to 4 take the largest shape, so 0 and -7 expect the same 25 cells as level
    // 4.
    for (const Case c :
         {Case{1, 5, 1}, Case{2, 9, 2}, Case{3, 13, 2}, Case{4, 25, 4}, Case{0, 25, 4}, Case{-7, 25, 4}}) {
        const std::vector<Vector2<int>> shape = Field::bomb_shape(c.level);
        EXPECT_EQ(shape.size(), c.cells) << c.level;
        int reach = 0;
        for (const Vector2<int>& d : shape)
            reach = std::max(reach, std::abs(d.x) + std::abs(d.y));
        EXPECT_EQ(reach, c.reach) << c.level;
        // The order is by row first and by column within a row, so (0, -1) comes before (-1, 0).
        EXPECT_TRUE(std::is_sorted(shape.begin(), shape.end(), [](const Vector2<int>& a, const Vector2<int>& b) {
            return a.y != b.y ? a.y < b.y : a.x < b.x;
        })) << c.level;
        EXPECT_NE(std::find(shape.begin(), shape.end(), Vector2<int>(0, 0)), shape.end()) << c.level;
    }
    // The 3 x 3 square holds its corners; the small diamond does not.
    const auto has = [](int level, Vector2<int> d) {
        const std::vector<Vector2<int>> s = Field::bomb_shape(level);
        return std::find(s.begin(), s.end(), d) != s.end();
    };
    EXPECT_TRUE(has(2, {1, 1}));
    EXPECT_FALSE(has(1, {1, 1}));
    EXPECT_FALSE(has(3, {2, 1}));
    // With 13 cells the shape is a diamond of radius 2: (0, -2) lies on its tip, while (2, 1) has
    // distance 3 and falls outside.
    EXPECT_TRUE(has(3, {0, -2}));
}

// Every powerup owned at level 1 and ready; the game's sounds named here each on a sample of its
// own, so that a sound that played has loaded its sample; talks given once, so that a talk given
// leaves its mark in the profile.
class FieldPowerupTest : public MatchTest {
protected:
    // The base fixture goes first because the loops below change the profile and the game data it
    // provides.
    void SetUp() override
    {
        MatchTest::SetUp();
        for (int p = 0; p < Profile::owned_powerups; ++p) {
            profile.m_powerups[p].level = 1;
            // The first parameter is the charge needed: at 10, a charge of 10.0 is ready and 9.5
            // is refused.
            record(static_cast<Powerup>(p)).m_param1 = 10;
            profile.m_powerups[p].charge = 10.0f;
        }
        for (const char* id : {"bonus_unready", "use_bonus_hammer", "use_bonus_dynamite", "use_bonus_shocker",
                               "use_bonus_time", "use_bonus_frog"}) {
            SoundData* sound = GameData::sound(StrCache(id));
            // A missing record ends the set-up here, before the pointer is used.
            ASSERT_NE(sound, nullptr) << id;
            write_wav(std::string(id) + ".wav");
            sound->m_sample = ResHandle<Sample>((std::string(id) + ".wav").c_str());
        }
        for (const char* id : {"powerup_not_ready", "m3_nippers_fail"}) {
            TalkData* talk = GameData::talk(StrCache(id));
            ASSERT_NE(talk, nullptr) << id;
            talk->m_once = true;
        }
        // The game is created after the data is prepared, and TearDown destroys it before the base
        // fixture tears down.
        game.emplace();
        game->m_talk_screens = 1;
        // Collects the powerup and its new charge in the order of the signals, so an empty list
        // proves that no charge change was announced.
        profile.m_charge_changed.connect([this](Powerup p, float c) { charges.emplace_back(p, c); }, this);
    }

    // Reverses the order of SetUp: the game must be gone before the base fixture takes down what
    // it was built on.
    void TearDown() override
    {
        game.reset();
        MatchTest::TearDown();
    }

    // Gives a reference into the shared game data, so a test rewrites a parameter in place and the
    // value holds for the fields built after it in the same test.
    static PowerupLevel& record(Powerup p, int level = 1) { return GameData::powerup(p).m_levels.at(level); }
    // A sample stays loaded once its sound has played, so this answers whether it has played since
    // the set-up or the last release, not whether it played just now.
    static bool played(const char* id) { return GameData::sound(StrCache(id))->m_sample.is_loaded(); }
    bool talked(const char* id) const { return profile.m_talks_shown.count(StrCache(id)) > 0; }
    // Lets the main loop run for the given time, which is what brings tasks set with run_later to
    // their turn.
    static void run_for(int ms) { Mainframe::instance()->wait(ms); }
    static int now() { return Mainframe::instance()->clock().now(); }
    static Vector2<float> px(Vector2<int> at) { return Field::cell_to_pixel(at); }

    // A 5 x 5 board of destroyable tokens, no two alike in a row or a column.
    SharedPtr<Field> five_by_five(const std::vector<std::string>& cells = std::vector<std::string>(5, ". . . . ."))
    {
        // The rows are the first one shifted, so each letter stands five times on the board and
        // never beside its like; a test can count hits without a match mixing in.
        return board(cells, {"a b c d e", "c d e a b", "e a b c d", "b c d e a", "d e a b c"});
    }

    // Counts the tokens already marked as dying. Items of another type, such as nippers, fail the
    // cast and add nothing.
    static int dying(Field& f)
    {
        int n = 0;
        f.for_each_item([&n](Item* item) {
            auto* t = dynamic_cast<Token*>(item);
            n += t && t->m_dying ? 1 : 0;
        });
        return n;
    }

    std::optional<Game> game;
    std::vector<std::pair<Powerup, float>> charges;
};

// A refused call returns false and leaves mode, combo, time and charge as they were. The combo is
// set to 3 beforehand because a successful arming resets it to 0, which would show here.
TEST_F(FieldPowerupTest, RefusalsChangeNothingAndOnlyAPowerupNotReadyIsAnswered)
{
    struct Case {
        GameState state;
        GameRules rules;
        float charge;
        bool answered; // the sound and the talk
    };
    // The case that is answered must stay last: its sound leaves the sample loaded, and played
    // would then be true for a silent case after it.
    for (const Case c : {Case{gs_fail, gr_normal, 10.0f, false}, Case{gs_fall_out, gr_normal, 10.0f, false},
                         Case{gs_play, gr_fight, 10.0f, false}, Case{gs_play, gr_normal, 9.5f, true}}) {
        SCOPED_TRACE(c.state * 10 + c.rules);
        // The mark of a talk given once stays in the profile, so it is wiped before each case.
        profile.m_talks_shown.clear();
        SharedPtr<Field> f = five_by_five();
        f->m_state = c.state;
        f->m_rules = c.rules;
        f->m_sounds.m_combo = 3;
        for (const Powerup p : {pu_hammer, pu_clock, pu_frog}) {
            profile.m_powerups[p].charge = c.charge;
            EXPECT_FALSE(f->activate_powerup(p));
        }
        EXPECT_EQ(f->m_powerup_mode, pm_none);
        EXPECT_EQ(f->m_sounds.m_combo, 3);
        EXPECT_EQ(f->m_extra_time, 0);
        EXPECT_EQ(profile.m_powerups[pu_clock].charge, c.charge);
        EXPECT_EQ(played("bonus_unready"), c.answered);
        EXPECT_EQ(talked("powerup_not_ready"), c.answered);
    }
}

// Arming another powerup replaces the armed one directly, without passing through pm_none; only
// activating the same one again disarms.
TEST_F(FieldPowerupTest, TargetedPowerupsArmToggleAndSwitchWithoutSpending)
{
    // The liana at (2, 1) gives the nippers something to cut; without ice or liana they would not
    // arm.
    SharedPtr<Field> f = five_by_five({". . . . .", ". . L . .", ". . . . .", ". . . . .", ". . . . ."});
    std::vector<int> modes;
    f->m_powerup_mode_changed.connect([&modes](PowerupMode p) { modes.push_back(p); }, this);
    f->m_sounds.m_combo = 2;
    EXPECT_TRUE(f->activate_powerup(pu_hammer));
    EXPECT_EQ(f->m_sounds.m_combo, 0);
    EXPECT_TRUE(f->activate_powerup(pu_bomb));
    EXPECT_TRUE(f->activate_powerup(pu_shocker));
    EXPECT_TRUE(f->activate_powerup(pu_nippers));
    EXPECT_TRUE(f->activate_powerup(pu_nippers));
    EXPECT_TRUE(f->activate_powerup(pu_shocker));
    EXPECT_TRUE(f->activate_powerup(pu_shocker));
    // The calls in order: hammer 1, bomb 2, shocker 4, nippers 3, nippers again 0, shocker 4,
    // shocker again 0.
    EXPECT_EQ(modes, (std::vector<int>{1, 2, 4, 3, 0, 4, 0}));
    EXPECT_TRUE(charges.empty());
    EXPECT_FALSE(talked("m3_nippers_fail"));
}

TEST_F(FieldPowerupTest, NippersWithoutIceOrLianaTalkAndStayUnarmed)
{
    SharedPtr<Field> f = five_by_five();
    // The call returns true although nothing is armed, so the result alone does not tell whether a
    // press is now awaited; the mode does.
    EXPECT_TRUE(f->activate_powerup(pu_nippers));
    EXPECT_EQ(f->m_powerup_mode, pm_none);
    EXPECT_TRUE(talked("m3_nippers_fail"));
    EXPECT_TRUE(charges.empty());
}

TEST_F(FieldPowerupTest, ARightClickOrAPressOffTheCellsDisarmsWithoutSpending)
{
    for (const Powerup p : {pu_hammer, pu_bomb, pu_nippers, pu_shocker}) {
        for (const bool off_board : {false, true}) {
            SCOPED_TRACE(p * 10 + off_board);
            // The ice at (2, 1) lets the nippers arm, and as the right click lands on that same
            // cell, a hit by mistake would show in its ice.
            SharedPtr<Field> f = five_by_five({". . . . .", ". . i1 . .", ". . . . .", ". . . . .", ". . . . ."});
            ASSERT_TRUE(f->activate_powerup(p));
            ASSERT_NE(f->m_powerup_mode, 0);
            // Two ways to disarm: the first button at column 7 of a board with columns 0 to 4, or
            // the second button on a valid cell.
            EXPECT_FALSE(off_board ? f->on_press(px({7, 1}), 1) : f->on_press(px({2, 1}), 2));
            EXPECT_EQ(f->m_powerup_mode, pm_none);
            EXPECT_EQ(dying(*f), 0);
            EXPECT_EQ(f->cell({2, 1})->m_ice, 1);
            // As nothing is spent, the charge from the set-up serves both rounds of each powerup
            // without being set again.
            EXPECT_EQ(profile.m_powerups[p].charge, 10.0f);
        }
    }
    EXPECT_TRUE(charges.empty());
}

// The shape comes from the second parameter and the quake from the powerup's level, so the cases
// pair them differently: parameter 7 at level 2 hits 25 cells but shakes with only 2.25.
TEST_F(FieldPowerupTest, ABombHitsItsShapeByParam2AndShakesByTheBombLevel)
{
    struct Case {
        int param2;
        int level;
        int hit;
        float quake;
    };
    // The quake grows by 0.25 a level: 2.0, 2.25 and 2.5 for levels 1, 2 and 3. Parameter 7 is
    // outside the known shapes and takes the largest.
    for (const Case c : {Case{1, 1, 5, 2.0f}, Case{2, 1, 9, 2.0f}, Case{3, 3, 13, 2.5f}, Case{7, 2, 25, 2.25f}}) {
        SCOPED_TRACE(c.param2);
        profile.m_powerups[pu_bomb].level = c.level;
        record(pu_bomb, c.level).m_param1 = 1;
        record(pu_bomb, c.level).m_param2 = c.param2;
        // The charge just meets the need of 1 set above, so readiness includes equality and the
        // press leaves exactly 0.
        profile.m_powerups[pu_bomb].charge = 1.0f;
        charges.clear();
        SharedPtr<Field> f = five_by_five();
        ASSERT_TRUE(f->activate_powerup(pu_bomb));
        // The press is at the centre, so even the 5 x 5 shape lies wholly on the board. The result
        // is false although the bomb goes off, so success is read from the field's state.
        EXPECT_FALSE(f->on_press(px({2, 2}), 1));
        EXPECT_EQ(dying(*f), c.hit);
        EXPECT_FLOAT_EQ(f->m_quake, c.quake);
        EXPECT_EQ(f->m_powerup_mode, pm_none);
        EXPECT_EQ(charges, (std::vector<std::pair<Powerup, float>>{{pu_bomb, 0.0f}}));
        // The level's effect where the bomb went off.
        ASSERT_FALSE(f->m_layers[0].children().empty());
        EXPECT_EQ(f->m_layers[0].children().front()->position(), px({2, 2}));
        EXPECT_TRUE(played("use_bonus_dynamite"));
    }
}

// After a wrong target the powerup stays armed for another try, unlike a press off the cells,
// which disarms it.
TEST_F(FieldPowerupTest, AWrongTargetSpendsNothingAndOnlyHammerAndNippersComplain)
{
    struct Case {
        Powerup p;
        const char* token; // on the pressed cell, which has no ice
        bool complains;
    };
    // The nippers complain here about an ordinary token because its cell has neither ice nor
    // liana; the hammer complains about the s but stays silent on the empty entry.
    for (const Case c :
         {Case{pu_hammer, "s", true}, Case{pu_hammer, ".", false}, Case{pu_bomb, "s", false}, Case{pu_bomb, ".", false},
          Case{pu_shocker, "n", false}, Case{pu_shocker, "s", false}, Case{pu_nippers, "a", true}}) {
        SCOPED_TRACE(std::to_string(c.p) + c.token);
        // An earlier case may have left this sample loaded, so it is released to make played speak
        // for this case alone.
        GameData::sound(StrCache("bonus_unready"))->m_sample.release();
        // The ice at (2, 0) is never pressed; it is there so that the nippers can be armed at all.
        SharedPtr<Field> f = board({". . i1", ". . ."}, {std::string(c.token) + " a b", "b c a"});
        ASSERT_TRUE(f->activate_powerup(c.p));
        const int mode = f->m_powerup_mode;
        EXPECT_FALSE(f->on_press(px({0, 0}), 1));
        EXPECT_EQ(f->m_powerup_mode, mode);
        EXPECT_EQ(dying(*f), 0);
        EXPECT_EQ(f->m_quake, 0.0f);
        EXPECT_TRUE(f->m_layers[0].children().empty());
        EXPECT_EQ(played("bonus_unready"), c.complains);
    }
    EXPECT_TRUE(charges.empty());
}

// The press spends the charge, disarms and shows the effect at once, while the damage waits in a
// task. Code that reads the cell right after the press still sees it untouched.
TEST_F(FieldPowerupTest, TheHammerShowsItsEffectAtOnceAndHitsFourHundredFiftyMillisecondsLater)
{
    // The second parameter is the number of hits: the first takes the single ice, the second
    // reaches the token below.
    record(pu_hammer).m_param2 = 2;
    SharedPtr<Field> f = five_by_five({". . . . .", ". i1 . . .", ". . . . .", ". . . . .", ". . . . ."});
    ASSERT_TRUE(f->activate_powerup(pu_hammer));
    EXPECT_FALSE(f->on_press(px({1, 1}), 1));
    ASSERT_EQ(f->m_layers[0].children().size(), 1u);
    EXPECT_EQ(f->m_layers[0].children().front()->position(), px({1, 1}));
    EXPECT_EQ(charges, (std::vector<std::pair<Powerup, float>>{{pu_hammer, 0.0f}}));
    EXPECT_EQ(f->m_powerup_mode, pm_none);
    // Probes after the hit's task: one at 449 ms runs before it, one at 450 ms after it.
    int ice_before = -1;
    bool sound_before = true;
    f->run_later(449, [&] {
        ice_before = f->cell({1, 1})->m_ice;
        sound_before = played("use_bonus_hammer");
    });
    int ice_at = -1;
    // Set after the hit's own task for the same moment, so it runs after it and sees the ice gone.
    f->run_later(450, [&] { ice_at = f->cell({1, 1})->m_ice; });
    // The probes write to locals by reference, so the wait must outlast the later one at 450 ms.
    run_for(1000);
    EXPECT_EQ(ice_before, 1);
    EXPECT_FALSE(sound_before);
    // Two hits: the ice, then the token.
    EXPECT_EQ(ice_at, 0);
    EXPECT_EQ(dying(*f), 1);
    EXPECT_TRUE(played("use_bonus_hammer"));
}

// Ten a's: the pressed one at the top left, the others further and further away.
const std::vector<std::string> k_shock_cells{"i2 . . . . .", ". . . . . .", ". . . . . .", ". . . . . ."};
// The ten a's stand at columns 0, 1, 3, 5 of the first row, 0 and 4 of the second, 2 and 5 of the
// third, 0 and 5 of the last.
const std::vector<std::string> k_shock_tokens{"a a b a c a", "a b c b a c", "b c a b c a", "a c b c b a"};

TEST_F(FieldPowerupTest, TheShockerChainsTheNearestTokensOfThePressedKind)
{
    struct Case {
        int param2;
        int struck;
    };
    // The second parameter is a percentage of the tokens of the pressed kind: of ten, 50 strikes 5
    // and 100 strikes 10, while 5 would be half a token and still strikes the pressed one.
    for (const Case c : {Case{50, 5}, Case{5, 1}, Case{100, 10}}) {
        SCOPED_TRACE(c.param2);
        record(pu_shocker).m_param2 = c.param2;
        // With no time in the third parameter the kind is not kept out of new tokens, which the
        // empty m_excluded_kind below confirms.
        record(pu_shocker).m_param3 = 0;
        // The case before has spent the charge down to 0, so it is filled again.
        profile.m_powerups[pu_shocker].charge = 10.0f;
        SharedPtr<Field> f = board(k_shock_cells, k_shock_tokens);
        ASSERT_TRUE(f->activate_powerup(pu_shocker));
        EXPECT_FALSE(f->on_press(px({0, 0}), 1));
        // The pressed cell is hit once: its double ice becomes single, and its token stays.
        EXPECT_EQ(f->cell({0, 0})->m_ice, 1);
        EXPECT_EQ(dying(*f), c.struck - 1);
        // Beside the broken ice's effect, the beams: the first of no length at the pressed token.
        int beams = 0;
        int long_beams = 0;
        for (const SharedPtr<Sprite>& beam : f->m_layers[0].children()) {
            const Sprite* base = beam->find(StrCache("base"), false);
            const Sprite* target = beam->find(StrCache("target"), false);
            // A beam is known by its base and target parts; the effect of the broken ice lacks
            // them and is passed over.
            if (!base || !target)
                continue;
            const Vector2<float> d = target->position() - base->position();
            if (beams++ == 0)
                EXPECT_EQ(base->position(), px({0, 0}));
            long_beams += d.x * d.x + d.y * d.y > 0.0f ? 1 : 0;
        }
        // A chain of one draws no beam at all. From two on there is one beam per struck token,
        // counting the first of no length, so five struck give five beams, four of them long.
        EXPECT_EQ(beams, c.struck > 1 ? c.struck : 0);
        EXPECT_EQ(long_beams, c.struck - 1);
        EXPECT_TRUE(f->m_excluded_kind.empty());
        EXPECT_EQ(f->m_powerup_mode, pm_none);
        EXPECT_EQ(profile.m_powerups[pu_shocker].charge, 0.0f);
    }
}

TEST_F(FieldPowerupTest, TheShockerKeepsItsKindOutOfNewTokens)
{
    record(pu_shocker).m_param2 = 10;
    record(pu_shocker).m_param3 = 3000;
    SharedPtr<Field> f = board(k_shock_cells, k_shock_tokens);
    // Both kinds get the same share of new tokens, so fifty in a row of one kind would hardly come
    // about unless the other is left out.
    f->m_generation = {{StrCache("test_a"), 100}, {StrCache("test_b"), 100}};
    ASSERT_TRUE(f->activate_powerup(pu_shocker));
    f->on_press(px({0, 0}), 1);
    EXPECT_EQ(f->m_excluded_kind, StrCache("test_a"));
    EXPECT_EQ(f->m_excluded_time, 3000);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(f->create_token()->m_gen, 2);
    // The kind comes back after exactly 3000 ms of the frame's timed rules.
    for (int t = 0; t < 2960; t += 40)
        f->update_liana(40);
    // The loop made 74 steps of 40 ms, 2960 in all, so 40 ms of the ban remain.
    EXPECT_EQ(f->m_excluded_kind, StrCache("test_a"));
    // The ban runs down in update_liana, not in a task, so it passes only as that method is
    // called.
    f->update_liana(40);
    EXPECT_TRUE(f->m_excluded_kind.empty());
}

TEST_F(FieldPowerupTest, TheNippersArePutOnAnIcedCellAndCutIt)
{
    // Cell (1, 1) has double ice to show a single cut, and (1, 3) has ice under gloom to show a
    // refused press.
    SharedPtr<Field> f = five_by_five({". . . . .", ". i2 . . .", ". g . . .", ". i1g . . .", ". . . . ."});
    ASSERT_TRUE(f->activate_powerup(pu_nippers));
    // Gloom over the ice refuses the press.
    EXPECT_FALSE(f->on_press(px({1, 3}), 1));
    EXPECT_TRUE(played("bonus_unready"));
    // The refused press leaves the nippers armed, so the next press works without another
    // activation.
    EXPECT_EQ(f->m_powerup_mode, pm_nippers);
    EXPECT_FALSE(f->on_press(px({1, 1}), 1));
    EXPECT_EQ(f->m_powerup_mode, pm_none);
    EXPECT_EQ(f->cell({1, 1})->m_ice, 1);
    int nippers = 0;
    f->for_each_item([&nippers](Item* item) { nippers += dynamic_cast<Nippers*>(item) ? 1 : 0; });
    // No iced neighbour: it cut its cell and is gone at the next purge.
    EXPECT_EQ(nippers, 1);
    // A finished item stays in the field's list until it is purged, so the count falls from 1 to 0
    // only here.
    f->purge_items();
    nippers = 0;
    f->for_each_item([&nippers](Item* item) { nippers += dynamic_cast<Nippers*>(item) ? 1 : 0; });
    EXPECT_EQ(nippers, 0);
    EXPECT_EQ(charges, (std::vector<std::pair<Powerup, float>>{{pu_nippers, 0.0f}}));
}

// Five seconds are added at once and the rest comes as pickups of 5 s, 200 ms apart. The rest is
// rounded up to whole pickups: 15 s gives 5 + 2 x 5, while 6 s gives 5 + 5 and so adds 10000 ms.
TEST_F(FieldPowerupTest, TheClockAddsTimeAtOnceAndInPickupsButNeverPastTheCap)
{
    struct Case {
        int left; // ms left before
        int param2; // seconds
        int added;
        std::vector<int> pickups; // ms after the activation
    };
    // With 590000 ms left only 10000 fit below the cap of 600000, though all four pickups are
    // still given. At the cap itself nothing is added, yet the charge is spent.
    const Case cases[] = {
        {100000, 15, 15000, {0, 200}}, {590000, 25, 10000, {0, 200, 400, 600}},
        {100000, 5, 5000, {}},         {100000, 6, 10000, {0}},
        {600000, 15, 0, {0, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param2);
        record(pu_clock).m_param2 = c.param2;
        profile.m_powerups[pu_clock].charge = 10.0f;
        SharedPtr<Field> f = five_by_five();
        f->m_time_limit = 600000;
        // Turns the wanted time left into time elapsed: 590000 left means 10000 elapsed.
        f->m_elapsed = 600000 - c.left;
        std::vector<int> pickups;
        const int start = now();
        // The game frame's answer to time cargo.
        f->m_cargo_given.connect(
            [&](const Field::CargoInfo& info) {
                ASSERT_EQ(info.type, 5);
                EXPECT_EQ(info.count, 5000);
                EXPECT_EQ(info.position, Vector2<float>(-2000.0f, -2000.0f));
                EXPECT_EQ(info.fighter, 0);
                pickups.push_back(now() - start);
                // The field only announces the pickup; the listener has to add its time. Were the
                // field to add it too, the 15 s case would end at 25000 instead of 15000.
                f->add_time(info.count);
            },
            this);
        // The listener is connected before this call because the first pickup is due 0 ms after
        // it.
        EXPECT_TRUE(f->activate_powerup(pu_clock));
        EXPECT_EQ(profile.m_powerups[pu_clock].charge, 0.0f);
        EXPECT_TRUE(played("use_bonus_time"));
        run_for(2000);
        EXPECT_EQ(f->m_extra_time, c.added);
        EXPECT_EQ(pickups, c.pickups);
        EXPECT_LE(f->time_left(false), 600000);
    }
}

// In the relaxed game the clock takes its numbers from the pu_relax_clock record and fills
// m_bonus_time instead of m_extra_time, but the charge spent is still that of pu_clock.
TEST_F(FieldPowerupTest, TheRelaxedClockGivesBonusTime)
{
    profile.m_game_kind = gk_relaxed;
    GameData::instance()->m_powerups[pu_relax_clock].m_levels.at(1).m_param1 = 10;
    GameData::instance()->m_powerups[pu_relax_clock].m_levels.at(1).m_param2 = 10;
    SharedPtr<Field> f = five_by_five();
    EXPECT_TRUE(f->activate_powerup(pu_clock));
    EXPECT_EQ(f->m_bonus_time, 20000);
    EXPECT_EQ(f->m_extra_time, 0);
    EXPECT_EQ(charges, (std::vector<std::pair<Powerup, float>>{{pu_clock, 0.0f}}));
}

TEST_F(FieldPowerupTest, AddedTimeNeverTakesTimeAway)
{
    SharedPtr<Field> f = five_by_five();
    f->m_time_limit = 600000;
    // With the full limit and 5000 ms extra the time left is already above the cap, so simply
    // cutting to the cap would take these 5000 away.
    f->m_extra_time = 5000;
    f->add_time(1000);
    EXPECT_EQ(f->m_extra_time, 5000);
    f->m_extra_time = 0;
    // A negative amount is ignored and not subtracted.
    f->add_time(-1000);
    EXPECT_EQ(f->m_extra_time, 0);
}

// The number of frogs is the smaller of the second parameter and the candidates: three are allowed
// here, but only two cells qualify, so two fly.
TEST_F(FieldPowerupTest, FrogsGoToCandidatesHalfASecondApartAndStrikeOnArrival)
{
    record(pu_frog).m_param2 = 3;
    record(pu_frog).m_param3 = 1;
    // Only the plate and the ice are worth a frog.
    SharedPtr<Field> f = board({". p1 . i1"}, {"a b c d"});
    ASSERT_TRUE(f->activate_powerup(pu_frog));
    EXPECT_EQ(charges, (std::vector<std::pair<Powerup, float>>{{pu_frog, 0.0f}}));
    // Even the first launch waits for a task, so no frog exists right after the activation.
    EXPECT_TRUE(f->m_layers[1].children().empty());
    // Probes after the launches' tasks: the frogs in flight at each time.
    std::vector<std::size_t> frogs;
    for (const int t : {0, 499, 500, 1500})
        f->run_later(t, [&] { frogs.push_back(f->m_layers[1].children().size()); });
    int plate_at_1500 = -1;
    f->run_later(1500, [&] { plate_at_1500 = f->cell({1, 0})->m_plate; });
    run_for(3000);
    // One frog from the first moment, still one at 499 ms, the second at 500 ms, and both still in
    // the air at 1500 ms.
    EXPECT_EQ(frogs, (std::vector<std::size_t>{1, 1, 2, 2}));
    EXPECT_TRUE(played("use_bonus_frog"));
    // From (288, 356) each flies about 2 s.
    EXPECT_EQ(plate_at_1500, 1);
    EXPECT_EQ(f->cell({1, 0})->m_plate, 0);
    EXPECT_EQ(f->cell({3, 0})->m_ice, 0);
    // The token over the plate dies; on the iced cell the ice takes the single hit and the token
    // lives.
    EXPECT_EQ(dying(*f), 1);
}

// The flight is a throw upwards at 1200 px/s under 1000 px/s² of gravity, and its time is solved
// from the height between start and target. The sideways speed is then the distance over that
// time, so the frog arrives at the moment of its hit.
TEST_F(FieldPowerupTest, AFrogFliesAParabolaAndStrikesAfterItsFlightTimeEvenOutOfReach)
{
    record(pu_frog).m_param3 = 1;
    struct Case {
        float view_y;
        int duration;
    };
    // From (288, 356) to (0, 0): s = sqrt(2912000); from 1140 the root's argument is negative.
    for (const Case c : {Case{-384.0f, 2053}, Case{400.0f, 1200}}) {
        SCOPED_TRACE(c.view_y);
        SharedPtr<Field> f = board({"p1"}, {"a"});
        f->m_view_point = {-512.0f, c.view_y};
        f->launch_frog(0, 0);
        ASSERT_EQ(f->m_layers[1].children().size(), 1u);
        const SharedPtr<Sprite>& frog = f->m_layers[1].children().front();
        // The start moves with the view: -512 + 800 gives 288, and -384 + 740 gives 356.
        EXPECT_EQ(frog->position(), Vector2<float>(288.0f, c.view_y + 740.0f));
        ASSERT_NE(frog->timer(), nullptr);
        EXPECT_EQ(frog->timer()->period(), c.duration);
        SharedPtr<MoveController> move;
        for (const SharedPtr<SpriteBase>& k : frog->controllers())
            move = move ? move : dynamic_pointer_cast<MoveController>(k);
        ASSERT_NE(move, nullptr);
        EXPECT_FALSE(std::isnan(move->speed().x));
        // The 288 px to the left take 2.053 s at about -140 px/s, or 1.2 s at -240 px/s.
        EXPECT_NEAR(move->speed().x, -288.0f / (float(c.duration) / 1000.0f), 0.5f);
        EXPECT_EQ(move->speed().y, -1200.0f);
        EXPECT_EQ(move->acceleration(), Vector2<float>(0.0f, 1000.0f));
        // The probes frame the hit: 1 ms before the end of the flight the plate is whole, and at
        // the end it is gone.
        int plate_before = -1;
        f->run_later(c.duration - 1, [&] { plate_before = f->cell({0, 0})->m_plate; });
        int plate_at = -1;
        f->run_later(c.duration, [&] { plate_at = f->cell({0, 0})->m_plate; });
        run_for(c.duration + 100);
        EXPECT_EQ(plate_before, 1);
        EXPECT_EQ(plate_at, 0);
    }
}

// Pending work belongs to the field and must die with it, or a late task would reach into a
// destroyed board.
TEST_F(FieldPowerupTest, AFieldDestroyedWithWorkPendingRunsNoneOfIt)
{
    record(pu_clock).m_param2 = 25;
    record(pu_frog).m_param2 = 2;
    SharedPtr<Field> f = five_by_five({". . . . .", ". p1 . . .", ". . . . .", ". . . p1 .", ". . . . ."});
    int cargo = 0;
    f->m_cargo_given.connect([&cargo](const Field::CargoInfo&) { ++cargo; }, this);
    // This reference keeps the token alive past its field, so that m_dying can still be read at
    // the end.
    const SharedPtr<Token> hammered(at(*f, 2, 2));
    ASSERT_TRUE(f->activate_powerup(pu_hammer));
    f->on_press(px({2, 2}), 1);
    ASSERT_TRUE(f->activate_powerup(pu_frog));
    ASSERT_TRUE(f->activate_powerup(pu_clock));
    f.reset();
    // Long enough for everything pending: the hammer's hit at 450 ms, the last pickup at 600 ms
    // and the frogs' flights of about 2 s.
    run_for(5000);
    // The pickup due at 0 ms is missing too, which shows that it is a task and not part of the
    // activation.
    EXPECT_EQ(cargo, 0);
    EXPECT_FALSE(hammered->m_dying);
    EXPECT_FALSE(played("use_bonus_hammer"));
    EXPECT_FALSE(played("use_bonus_frog"));
}

// The preview only kicks the tokens and hits nothing. For the shocker it shakes all the reachable
// tokens of the kind, not just the share to be struck: four b's here, although the parameter is 50
// percent.
TEST_F(FieldPowerupTest, ThePreviewShakesWhatTheArmedPowerupWouldHit)
{
    struct Case {
        Powerup p;
        int param2;
        std::vector<Vector2<int>> shaken;
    };
    const Case cases[] = {
        {pu_hammer, 0, {{2, 2}}},
        {pu_bomb, 1, {{2, 1}, {1, 2}, {2, 2}, {3, 2}, {2, 3}}},
        // The b's, but not the one under gloom.
        {pu_shocker, 50, {{1, 0}, {4, 1}, {2, 2}, {0, 3}}},
        {pu_nippers, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        record(c.p).m_param2 = c.param2;
        SharedPtr<Field> f = five_by_five({". . . . .", ". . . . .", ". . . . .", ". . . . .", ". . . g ."});
        // Ice for the nippers to arm on. It lies outside the small bomb's five cells and holds no
        // b, so the other cases are not touched by it.
        f->cell({1, 1})->set_ice(1);
        ASSERT_TRUE(f->activate_powerup(c.p));
        // Sets the hovered token directly, as no mouse moves here; it is a b, the kind the
        // shocker's case expects.
        f->m_hover = SharedPtr<Token>(at(*f, 2, 2));
        f->preview_powerup();
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                const Vector2<float> k = at(*f, x, y)->m_kick;
                const bool expected = std::find(c.shaken.begin(), c.shaken.end(), Vector2<int>(x, y)) != c.shaken.end();
                // Only the length of the kick is compared, 5 for a shaken token and 0 for the
                // others, so its direction is left open.
                EXPECT_NEAR(std::sqrt(k.x * k.x + k.y * k.y), expected ? 5.0f : 0.0f, 1e-4f) << x << "," << y;
            }
    }
}

} // namespace
} // namespace tev::test
