// The level's progress: goal counts, completion, the road ahead, spells and the bad-move debt.
#include <gtest/gtest.h>

#include "game/data/gamedata.h"
#include "game/field/field.h"
#include "tests/support/board.h"
#include "tests/support/fieldtest.h"

namespace tev::test {
namespace {

using FieldProgressTest = FieldTest;

// Checks how Field measures and advances a level, on boards written as text or on a bare field
// whose members are set by hand. Goal counts are read from the cells, and completion_percent sets
// them against the initial amounts kept in the field, or uses the opponent's health in a fight.
// The road, spell and debt tests call one method each and look at its result, including the states
// in which it must do nothing.
TEST_F(FieldProgressTest, GoalsAreCountedOverTheBoard)
{
    SharedPtr<Field> field = build_board({
        "p1 p2 p3 .",
        "g  L  i1 #",
        "Lg p2g i2 .",
    });
    // In the order of the board: p1 counts 1, p2 counts 2, p3 only 1, and the p2 under gloom still
    // counts 2.
    EXPECT_EQ(field->count_plates(), 1 + 2 + 1 + 2);
    EXPECT_EQ(field->count_gloom_cells(), 3);
    EXPECT_EQ(field->count_ice_cells(), 2); // liana only
}

struct CompletionCase {
    const char* name;
    GameRules rules;
    int plates_initial;
    int gloom_initial;
    int blocks_left;
    int blocks_initial;
    int liana_initial;
    int health;
    // What is left of the opponent's health, against the full amount in health; it may be below
    // zero or above full.
    int current;
    int percent;
};

TEST_F(FieldProgressTest, CompletionByRules)
{
    // The board: 4 plates (two of state 2) and 2 gloom cells and 1 liana left.
    SharedPtr<Field> field = build_board({"p2 p2g g L"});
    // Each goal that began above 0 gives its own percentage and the result is their mean. Plates
    // at 4 of 8 give 50 and gloom at 2 of 2 gives 0, so together 25, where pooling them would give
    // 40. Without a goal the level counts as complete.
    const CompletionCase cases[] = {
        {"no goals", gr_normal, 0, 0, 0, 0, 0, 0, 0, 100},
        {"4 of 8 plates", gr_normal, 8, 0, 0, 0, 0, 0, 0, 50},
        {"plates and all gloom left", gr_normal, 8, 2, 0, 0, 0, 0, 0, 25},
        {"plates, gloom and blocks gone", gr_normal, 8, 2, 0, 3, 0, 0, 0, 50},
        {"more left than begun clamps to 0", gr_normal, 2, 0, 0, 0, 0, 0, 0, 0},
        {"liana 1 of 4", gr_normal, 0, 0, 0, 0, 4, 0, 0, 75},
        {"fight, opponent at a quarter", gr_fight, 8, 0, 0, 0, 0, 120, 30, 75},
        {"fight, opponent healed past full", gr_fight, 0, 0, 0, 0, 0, 100, 150, 0},
        {"fight, opponent dead past zero", gr_fight, 0, 0, 0, 0, 0, 100, -20, 100},
        {"fight, opponent without full health", gr_fight, 0, 0, 0, 0, 0, 0, 0, 100},
        {"fight, negative full health", gr_fight, 0, 0, 0, 0, 0, -5, 3, 100},
        {"trail without a head", gr_trail, 8, 0, 0, 0, 0, 0, 0, 0},
    };
    // One field serves all the cases, so every input is written each time and nothing carries over
    // from the case before.
    for (const CompletionCase& c : cases) {
        SCOPED_TRACE(c.name);
        field->m_rules = c.rules;
        field->m_initial_plates = c.plates_initial;
        field->m_initial_gloom = c.gloom_initial;
        field->m_blocks = c.blocks_left;
        field->m_initial_blocks = c.blocks_initial;
        field->m_initial_liana = c.liana_initial;
        field->m_fighters[1].health = c.health;
        field->m_fighters[1].current = c.current;
        EXPECT_EQ(field->completion_percent(), c.percent);
    }
}

// Directions are 0 right, 1 down, 2 left and 3 up; -1 stands for no direction, both as input at
// the start and as result at the end.
TEST_F(FieldProgressTest, TheRoadGoesOnStraightElseTurnsWithoutGoingBack)
{
    SharedPtr<Field> field = build_board({
        "r r r",
        "# r r",
        "# # r",
    });
    struct Case {
        Vector2<int> at;
        int previous;
        int next;
    };
    const Case cases[] = {
        {{0, 0}, -1, 0}, // from the start: the first road neighbour
        {{1, 0}, 0, 0},  // straight on
        {{1, 0}, 2, 2},  // straight on, leftwards
        {{2, 0}, 0, 1},  // blocked ahead: turns down
        {{1, 1}, 1, 0},  // blocked ahead (a hole): turns right, not back up
        {{2, 2}, 1, -1}, // the end: only the way back is a road
        {{2, 1}, 3, 3},  // straight on upwards
        {{2, 1}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.at.x << ", " << c.at.y << ") from " << c.previous);
        EXPECT_EQ(field->next_road_direction(c.at, c.previous), c.next);
    }
}

TEST_F(FieldProgressTest, AuraManaTurnsIntoChargesAtTheThreshold)
{
    SpellData& aura = GameData::instance()->m_spells[st_aura];
    // The threshold is 10 mana, and reaching it gives 2 charges, the first parameter.
    aura.m_mana = 10;
    aura.m_param1 = 2;
    Field field;
    Field::Fighter& player = field.fighter(0);
    player.spell = st_aura;
    field.charge_spell(0, 6);
    EXPECT_EQ(player.mana, 6);
    EXPECT_EQ(player.charges, 0);
    field.charge_spell(0, 5);
    // 6 + 5 passes the threshold by 1, and that surplus is dropped, not carried over.
    EXPECT_EQ(player.mana, 0);
    EXPECT_EQ(player.charges, 2);

    // No spell, or the level over: nothing.
    field.charge_spell(1, 50);
    EXPECT_EQ(field.fighter(1).mana, 0);
    field.m_state = gs_fail;
    field.charge_spell(0, 50);
    EXPECT_EQ(player.mana, 0);
    EXPECT_EQ(player.charges, 2);
}

// The debt falls from 5 to 3 by the amount paid, and the same call during the opponent's turn
// leaves it at 3.
TEST_F(FieldProgressTest, TheBadMoveDebtIsPaidOnlyOnThePlayersTurn)
{
    Field field;
    field.m_bad_move_debt = 5;
    field.pay_bad_move_debt(2);
    EXPECT_EQ(field.m_bad_move_debt, 3);
    field.m_state = gs_opponent;
    field.pay_bad_move_debt(2);
    EXPECT_EQ(field.m_bad_move_debt, 3);
}

} // namespace
} // namespace tev::test
