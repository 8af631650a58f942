// A level's start and a saved field's resume, and the level's token kinds from the profile.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/data/gamedata.h"
#include "game/data/gamerecords.h"
#include "game/data/profile.h"
#include "game/data/quest.h"
#include "tests/game/field/matchfixture.h"

namespace tev::test {
namespace {

// Fixture for starting and resuming fields. A level draws its token kinds from two places that
// must agree: the names the profile knows and the cargo records in the game data. The helper fills
// both, the tests then run the start, the resume or the choice of kinds alone, and read the result
// from the field's generation list, cells, fighters and state signal.
class FieldStartTest : public MatchTest {
protected:
    // Known kinds of the profile with their cargo records: name -> {type, count, colour}.
    void know(const std::map<std::string, std::array<int, 3>>& kinds)
    {
        // Only the known names are emptied. Cargo records from an earlier call stay, but a name
        // not listed again no longer counts as known.
        profile.m_known_tokens.clear();
        for (const auto& [name, record] : kinds) {
            CargoData& c = GameData::instance()->m_cargo[StrCache(name)];
            c.m_type = static_cast<CargoType>(record[0]);
            c.m_count = record[1];
            c.m_color = record[2];
            profile.m_known_tokens.insert(StrCache(name));
        }
    }

    static std::vector<CargoType> types_of(const Field& f)
    {
        std::vector<CargoType> types;
        for (const auto& g : f.m_generation)
            types.push_back(GameData::instance()->m_cargo.at(g.first).m_type);
        return types;
    }
};

TEST_F(FieldStartTest, ANormalLevelStartsFilledFlyingInWithItsPrizesClear)
{
    // Five plain kinds and no powerup or gold: with an empty generation list the normal rules find
    // nothing for the first two steps and then add 5 - 0 = 5 plain kinds.
    know({{"test_a", {ct_none, 0, 1}}, {"test_b", {ct_none, 0, 2}}, {"test_c", {ct_none, 0, 3}},
          {"test_d", {ct_none, 0, 4}}, {"test_e", {ct_none, 0, 5}}});
    // Gold and a taken prize are set beforehand, so the checks can tell that the start copies the
    // one and clears the other.
    profile.m_gold[0] = 37;
    profile.set_tag(Quest::prize_key(97, 1), 1);
    SharedPtr<Field> f = build_board({"p1 . . .", ". g . .", ". . i1 .", ". . . ."});
    f->m_level = 97;
    // The first fill must skip this cell, and the start must then reset the mark. Both are checked
    // in the loop below.
    f->cell({3, 3})->clean = 1;
    std::vector<int> states;
    f->m_state_changed.connect([&states](GameState s) { states.push_back(s); }, this);
    f->start_new();

    EXPECT_EQ(f->m_state, gs_fly_in);
    EXPECT_EQ(states, std::vector<int>{0});
    EXPECT_EQ(f->m_start_gold, 37);
    EXPECT_FALSE(Quest::prize_taken(97, 1));
    EXPECT_EQ(f->m_generation.size(), 5u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const SharedPtr<Cell> c = f->cell({x, y});
            // Flying in, each cell begins away from its resting place.
            EXPECT_NE(c->m_position, Field::cell_to_pixel({x, y})) << x << "," << y;
            EXPECT_EQ(c->clean, 0);
            EXPECT_EQ(c->m_token == nullptr, x == 3 && y == 3) << x << "," << y;
        }
    MatchGrid grid = f->match_grid(f->active_rect());
    // An empty callback: only the answer matters, that the fill left no run standing.
    EXPECT_FALSE(find_matches(MatchCallback(), grid));
    EXPECT_EQ(f->m_initial_plates, f->count_plates());
    EXPECT_EQ(f->m_initial_gloom, f->count_gloom_cells());
    EXPECT_EQ(f->m_initial_liana, f->count_ice_cells());
    EXPECT_EQ(f->m_initial_plates, 1);
    // The clean mark kept only the first fill away.
    f->fill({0, 0, 4, 4}, [](int, int) { return true; });
    EXPECT_NE(f->cell({3, 3})->m_token, nullptr);
}

TEST_F(FieldStartTest, TheGenerationIsCompletedByRules)
{
    know({{"k_power", {ct_powerup, 1, 1}}, {"k_gold1", {ct_gold, 1, 2}}, {"k_gold2", {ct_gold, 1, 3}},
          {"k_gold3", {ct_gold, 1, 4}}, {"k_plain1", {ct_none, 0, 5}}, {"k_plain2", {ct_none, 0, 6}},
          {"k_attack", {ct_attack, 1, 7}}, {"k_heal", {ct_heal, 1, 8}}, {"k_mana", {ct_mana, 1, 9}},
          {"k_given1", {ct_none, 0, 10}}, {"k_given2", {ct_none, 0, 11}}});
    // Two kinds the level brings itself. The start appends to them, so they stay in front and are
    // cut off before the comparison.
    const std::vector<std::pair<StrCache, int>> given{{StrCache("k_given1"), 100}, {StrCache("k_given2"), 100}};
    struct Case {
        GameRules rules;
        std::vector<CargoType> added;
    };
    // Order counts in the comparison. With two given, the powerup makes three, so two of the three
    // known gold kinds fit and no plain one does. A fight takes one attack, one heal and one mana
    // instead.
    const Case cases[] = {
        // 1 powerup, then min(5 - 3, 3) gold, then 5 - 5 plain.
        {gr_normal, {ct_powerup, ct_gold, ct_gold}},
        {gr_fight, {ct_attack, ct_heal, ct_mana}},
    };
    for (const Case& c : cases) {
        SharedPtr<Field> f = build_board({"#"});
        f->m_level = 97;
        f->m_rules = c.rules;
        f->m_generation = given;
        f->start_new();
        std::vector<CargoType> added = types_of(*f);
        added.erase(added.begin(), added.begin() + 2);
        EXPECT_EQ(added, c.added) << c.rules;
    }
}

TEST_F(FieldStartTest, AFightIsScaledByTheGameKindsRecord)
{
    know({});
    GameData::instance()->m_kinds.resize(2);
    // Each record gives the player's health, then percentages for the enemy's health and its
    // skill. For the first: 50, 200 * 60 / 100 = 120 and 40 * 70 / 100 = 28. For the second: 80,
    // 200 * 90 / 100 = 180 and 40 * 30 / 100 = 12.
    GameData::instance()->m_kinds[0] = {50, 60, 70};
    GameData::instance()->m_kinds[1] = {80, 90, 30};
    struct Case {
        GameKind kind;
        int player;
        int enemy;
        int iq;
    };
    const Case cases[] = {
        {gk_relaxed, 50, 120, 28},
        {gk_normal, 80, 180, 12},
    };
    for (const Case& c : cases) {
        profile.m_game_kind = c.kind;
        SharedPtr<Field> f = build_board({"#"});
        f->m_rules = gr_fight;
        f->m_fighters[1].health = 200;
        f->m_fighters[1].iq = 40;
        f->start_new();
        EXPECT_EQ(f->m_fighters[0].current, c.player) << c.kind;
        EXPECT_EQ(f->m_fighters[1].current, c.enemy) << c.kind;
        EXPECT_EQ(f->m_fighters[1].iq, c.iq) << c.kind;
        // Not a normal level: no fly-in.
        EXPECT_EQ(f->m_state, gs_border_in);
    }
}

TEST_F(FieldStartTest, KindsPreferNewColoursThenTheShuffleDecides)
{
    know({{"red", {ct_none, 0, 1}}, {"blue", {ct_none, 0, 2}}, {"red_shade", {ct_none, 0, 1}},
          {"old_red", {ct_none, 0, 1}}, {"gift", {ct_gold, 1, 1}}});
    std::set<std::string> seconds;
    // Twenty fixed seeds give repeatable shuffles, enough for both equal candidates to turn up in
    // the last place.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        crt_srand(seed);
        Field f;
        f.m_generation = {{StrCache("old_red"), 100}};
        f.add_kinds(ct_none, 2);
        ASSERT_EQ(f.m_generation.size(), 3u);
        // Blue comes first under every seed: its colour 2 is new, while the other plain candidates
        // share colour 1 with the kind already listed.
        EXPECT_EQ(f.m_generation[1], std::make_pair(StrCache("blue"), 100));
        seconds.insert(f.m_generation[2].first.str());
    }
    // Red and its shade score alike; the kind already listed is not taken again.
    EXPECT_EQ(seconds, (std::set<std::string>{"red", "red_shade"}));
    // Asking for more than there are adds what there is.
    Field g;
    // Only one gold kind is known, so asking for three gives a list of one.
    g.add_kinds(ct_gold, 3);
    EXPECT_EQ(g.m_generation.size(), 1u);
}

TEST_F(FieldStartTest, AResumedFieldBuildsItsBorderAndEntersStateOne)
{
    // Every border kind gets a picture, so that whichever pieces the board's outline needs can be
    // built.
    for (int k = 0; k < GameData::border_count; ++k)
        GameData::instance()->m_borders[static_cast<std::size_t>(k)] = {MarkSprite::make("b" + std::to_string(k))};
    SharedPtr<Field> f = board({". .", ". ."}, {"a b", "c d"});
    std::vector<int> states;
    f->m_state_changed.connect([&states](GameState s) { states.push_back(s); }, this);
    f->resume();
    EXPECT_EQ(f->m_state, gs_border_in);
    EXPECT_EQ(states, std::vector<int>{1});
    // The state's time is taken from the field's own clock at the moment of entry.
    EXPECT_EQ(f->m_state_time, f->m_time);
    EXPECT_FALSE(f->m_border[0].empty());
    EXPECT_FALSE(f->m_border[1].empty());
}

} // namespace
} // namespace tev::test
