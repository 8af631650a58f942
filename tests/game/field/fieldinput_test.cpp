#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/gamedata.h"
#include "game/data/gamerecords.h"
#include "game/service/game.h"
#include "tests/game/field/matchfixture.h"

namespace tev::test {
namespace {

// Boards of the match kinds with the level's three input sounds on the test sample, so that a
// sound that played has loaded its sample.
class FieldInputTest : public MatchTest {
protected:
    SharedPtr<Field> input_board(const std::vector<std::string>& cells, const std::vector<std::string>& tokens)
    {
        SharedPtr<Field> field = board(cells, tokens);
        field->m_select_sample = ResHandle<Sample>("field_test.wav");
        field->m_swap_sample = ResHandle<Sample>("field_test.wav");
        field->m_mismatch_sample = ResHandle<Sample>("field_test.wav");
        return field;
    }

    static Vector2<float> px(int x, int y) { return Field::cell_to_pixel({x, y}); }

    static Vector2<int> selected(Field& field)
    {
        const SharedPtr<Token> s = field.m_selected.lock();
        return s ? s->m_cell : Vector2<int>{-1, -1};
    }
};

constexpr Vector2<int> none{-1, -1};

std::string str(const Vector2<int>& v) { return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")"; }

// "a b d" over "a c a": (0,0) has a neighbour of another kind on its right and one of its own
// kind below; (2,1) is of another kind but not a neighbour.
const std::vector<std::string> k_cells{". . .", ". . ."};
const std::vector<std::string> k_tokens{"a b d", "a c e"};

TEST_F(FieldInputTest, ASecondPressSwapsWithANeighbourOfAnotherKindOrMovesTheSelection)
{
    struct Case {
        Vector2<int> second;
        bool swapped;
        Vector2<int> selected;
    };
    const Case cases[] = {
        {{1, 0}, true, none},     // a neighbour of another kind
        {{0, 1}, false, {0, 1}},  // a neighbour of the same kind
        {{2, 1}, false, {2, 1}},  // another kind, but not a neighbour
        {{0, 0}, false, {0, 0}},  // the selected token again
    };
    for (const Case& c : cases) {
        SharedPtr<Field> field = input_board(k_cells, k_tokens);
        const SharedPtr<Token> first(at(*field, 0, 0));
        const SharedPtr<Token> second(at(*field, c.second.x, c.second.y));
        EXPECT_TRUE(field->on_press(px(0, 0), 1));
        EXPECT_TRUE(first->m_selected);
        const bool selects_again = !c.swapped && c.second != Vector2<int>{0, 0};
        EXPECT_EQ(field->on_press(px(c.second.x, c.second.y), 1), selects_again) << str(c.second);
        EXPECT_EQ(field->m_swaps.size(), c.swapped ? 1u : 0u) << str(c.second);
        EXPECT_EQ(selected(*field), c.selected) << str(c.second);
        EXPECT_EQ(first->m_selected, (c.selected == Vector2<int>{0, 0})) << str(c.second);
        if (c.swapped) {
            EXPECT_EQ(first->m_cell, c.second);
            EXPECT_EQ(second->m_cell, Vector2<int>(0, 0));
            EXPECT_TRUE(first->m_moving && second->m_moving);
            EXPECT_TRUE(field->m_swap_sample.is_loaded());
        }
    }
}

TEST_F(FieldInputTest, AReleaseOnANeighbourSwapsAndOnTheSelectedTokenKeepsIt)
{
    struct Case {
        Vector2<int> release;
        bool swapped;
        Vector2<int> selected;
    };
    const Case cases[] = {
        {{1, 0}, true, none},
        {{0, 0}, false, {0, 0}},
        {{0, 1}, false, none},  // same kind: the selection goes
        {{2, 1}, false, none},  // not a neighbour
        {{9, 9}, false, none},  // off the board
    };
    for (const Case& c : cases) {
        SharedPtr<Field> field = input_board(k_cells, k_tokens);
        field->on_press(px(0, 0), 1);
        field->on_click(px(c.release.x, c.release.y));
        EXPECT_EQ(field->m_swaps.size(), c.swapped ? 1u : 0u) << str(c.release);
        EXPECT_EQ(selected(*field), c.selected) << str(c.release);
    }
}

TEST_F(FieldInputTest, ADragSwapsWithTheNeighbourAlongTheDominantAxis)
{
    struct Case {
        Vector2<int> cursor;  // relative to the pressed cell (2, 2)
        Vector2<int> partner; // none for no swap
    };
    const Case cases[] = {
        {{0, 0}, none},   {{1, 1}, none},   {{-2, 2}, none},  // on the diagonal
        {{2, 1}, {3, 2}}, {{1, 2}, {2, 3}}, {{-2, -1}, {1, 2}}, {{1, -2}, {2, 1}},
        {{2, 0}, {3, 2}},  // however far along the row
    };
    const std::vector<std::string> cells(5, ". . . . .");
    const std::vector<std::string> tokens{"a b c d e", "b c d e a", "c d a b c", "d e b c d", "e a c d e"};
    for (const Case& c : cases) {
        SharedPtr<Field> field = input_board(cells, tokens);
        const SharedPtr<Token> pressed(at(*field, 2, 2));
        const Token* partner = c.partner == none ? nullptr : at(*field, c.partner.x, c.partner.y);
        field->on_press(px(2, 2), 1);
        const Vector2<int> cursor = Vector2<int>{2, 2} + c.cursor;
        field->on_drag(1, px(cursor.x, cursor.y));
        if (c.partner == none) {
            EXPECT_TRUE(field->m_swaps.empty()) << str(c.cursor);
            EXPECT_TRUE(pressed->m_selected) << str(c.cursor);
            continue;
        }
        ASSERT_EQ(field->m_swaps.size(), 1u) << str(c.cursor);
        EXPECT_EQ(field->m_swaps.front().b.lock().get(), partner) << str(c.cursor);
        EXPECT_EQ(pressed->m_cell, c.partner);
        EXPECT_EQ(selected(*field), none);
    }
}

// The game frame's order of calls: a press (the key held from then), moves, the release.
TEST_F(FieldInputTest, TheFramesPressMoveReleaseSequencesSwapOnce)
{
    // Dragged across: the swap comes on entering the neighbour, the release finds nothing selected.
    SharedPtr<Field> field = input_board(k_cells, k_tokens);
    ASSERT_TRUE(field->on_press(px(0, 0), 1));
    field->on_drag(1, px(0, 0) + Vector2<float>{20.0f, 0.0f});
    EXPECT_TRUE(field->m_swaps.empty());
    field->on_drag(1, px(1, 0));
    field->on_drag(1, px(2, 0));
    field->on_click(px(2, 0));
    EXPECT_EQ(field->m_swaps.size(), 1u);
    EXPECT_EQ(selected(*field), none);
    // Pressed and released in place, then the neighbour pressed and released.
    field = input_board(k_cells, k_tokens);
    field->on_press(px(0, 0), 1);
    field->on_click(px(0, 0));
    field->on_drag(0, px(1, 0));
    EXPECT_EQ(field->m_hover.lock(), nullptr);
    EXPECT_FALSE(field->on_press(px(1, 0), 1));
    field->on_click(px(1, 0));
    EXPECT_EQ(field->m_swaps.size(), 1u);
}

TEST_F(FieldInputTest, ADragWithoutTheLeftKeyOnlyHovers)
{
    SharedPtr<Field> field = input_board(k_cells, k_tokens);
    field->m_time = 500;
    const SharedPtr<Token> b(at(*field, 1, 0));
    field->on_drag(0, px(1, 0));
    EXPECT_EQ(field->m_hover.lock(), b);
    EXPECT_TRUE(b->m_hovered);
    EXPECT_EQ(b->m_hover_time, 500);
    // Onto the next token: the first lets go.
    field->on_drag(0, px(2, 0));
    EXPECT_FALSE(b->m_hovered);
    EXPECT_EQ(b->m_hover_time, -1);
    EXPECT_TRUE(at(*field, 2, 0)->m_hovered);
    // A selection, or a held key, ends hovering; only the held left key drags.
    field->on_press(px(0, 0), 1);
    field->on_drag(0, px(1, 0));
    EXPECT_EQ(field->m_hover.lock(), nullptr);
    EXPECT_FALSE(at(*field, 2, 0)->m_hovered);
    field->on_drag(2, px(1, 0));
    EXPECT_TRUE(field->m_swaps.empty());
}

// Tokens that cannot take part: frozen in ice, under gloom, still falling, or outside the active
// rectangle (in trail rules a 22-cell row shows cells 4 to 20).
TEST_F(FieldInputTest, BlockedTokensAreNeitherSelectedNorSwapped)
{
    struct Case {
        const char* name;
        std::vector<std::string> cells;
        std::vector<std::string> tokens;
        GameRules rules;
        Vector2<int> blocked;
        Vector2<int> neighbour;
        bool falling;
    };
    const std::string row(21, ' ');
    const Case cases[] = {
        {"ice", {". i1 ."}, {"a b c"}, gr_normal, {1, 0}, {0, 0}, false},
        {"gloom", {". g ."}, {"a b c"}, gr_normal, {1, 0}, {0, 0}, false},
        {"falling", {". . ."}, {"a b c"}, gr_normal, {1, 0}, {0, 0}, true},
        {"outside",
         {". . . . . . . . . . . . . . . . . . . . . ."},
         {"a b c d e a b c d e a b c d e a b c d e a b"},
         gr_trail, {3, 0}, {4, 0}, false},
    };
    for (const Case& c : cases) {
        auto make = [&] {
            SharedPtr<Field> field = input_board(c.cells, c.tokens);
            field->m_rules = c.rules;
            if (c.falling)
                at(*field, c.blocked.x, c.blocked.y)->m_fall_count = 1;
            return field;
        };
        const Vector2<float> blocked = px(c.blocked.x, c.blocked.y);
        // Pressed, it is not selected.
        SharedPtr<Field> field = make();
        EXPECT_FALSE(field->on_press(blocked, 1)) << c.name;
        EXPECT_EQ(selected(*field), none) << c.name;
        // With its neighbour selected, neither a press, a release nor a drag onto it swaps.
        for (int way = 0; way < 3; ++way) {
            field = make();
            ASSERT_TRUE(field->on_press(px(c.neighbour.x, c.neighbour.y), 1)) << c.name;
            if (way == 0)
                field->on_press(blocked, 1);
            else if (way == 1)
                field->on_click(blocked);
            else
                field->on_drag(1, blocked);
            EXPECT_TRUE(field->m_swaps.empty()) << c.name << " " << way;
        }
    }
}

TEST_F(FieldInputTest, ASelectedTokenThatBeganToFallIsNotSwapped)
{
    SharedPtr<Field> field = input_board(k_cells, k_tokens);
    field->on_press(px(0, 0), 1);
    at(*field, 0, 0)->m_fall_count = 1;
    field->on_drag(1, px(1, 0));
    field->on_click(px(1, 0));
    EXPECT_TRUE(field->m_swaps.empty());
}

TEST_F(FieldInputTest, APressDuringATurnGivesOnlyTheMismatchSoundAndTheWaitTalk)
{
    TalkData* wait = GameData::talk(StrCache("m3_fight_wait"));
    ASSERT_NE(wait, nullptr);
    // A once-talk leaves its mark in the profile when it is given.
    wait->m_once = true;
    Game game;
    game.m_talk_screens = 1;
    struct Case {
        GameState state;
        PowerupMode mode;
    };
    for (const Case c : {Case{gs_play, pm_turn}, Case{gs_opponent, pm_none}}) {
        profile.m_talks_shown.clear();
        SharedPtr<Field> field = input_board(k_cells, k_tokens);
        field->m_rules = gr_fight;
        field->m_state = c.state;
        field->m_powerup_mode = c.mode;
        EXPECT_FALSE(field->on_press(px(0, 0), 1));
        EXPECT_TRUE(field->m_mismatch_sample.is_loaded()) << c.state;
        EXPECT_EQ(profile.m_talks_shown.count(StrCache("m3_fight_wait")), 1u) << c.state;
        EXPECT_EQ(selected(*field), none);
        EXPECT_FALSE(field->m_select_sample.is_loaded());
        // No release or drag gets past the turn either.
        field->m_selected = SharedPtr<Token>(at(*field, 0, 0));
        field->on_click(px(1, 0));
        field->on_drag(1, px(1, 0));
        EXPECT_TRUE(field->m_swaps.empty());
        EXPECT_FALSE(field->m_swap_sample.is_loaded());
    }
}

TEST_F(FieldInputTest, AfterTheResultAReleaseOrDragSwapsNothing)
{
    for (const GameState state : {gs_fail, gs_win}) {
        for (const bool drag : {false, true}) {
            SharedPtr<Field> field = input_board(k_cells, k_tokens);
            field->on_press(px(0, 0), 1);
            field->m_state = state;
            if (drag)
                field->on_drag(1, px(1, 0));
            else
                field->on_click(px(1, 0));
            EXPECT_TRUE(field->m_swaps.empty()) << state << drag;
            EXPECT_FALSE(at(*field, 0, 0)->m_moving) << state << drag;
            EXPECT_FALSE(field->on_press(px(1, 0), 1)) << state;
        }
    }
}

TEST_F(FieldInputTest, AnArmedPowerupIsDisarmedByTheRightKeyOrAPressOffTheBoard)
{
    for (const auto& [where, key] : std::vector<std::pair<Vector2<int>, int>>{{{0, 0}, 2}, {{7, 0}, 1}}) {
        SharedPtr<Field> field = input_board(k_cells, k_tokens);
        field->m_powerup_mode = pm_hammer;
        std::vector<int> modes;
        field->m_powerup_mode_changed.connect([&modes](PowerupMode p) { modes.push_back(p); }, this);
        EXPECT_FALSE(field->on_press(px(where.x, where.y), key));
        EXPECT_EQ(modes, std::vector<int>{0}) << str(where);
        EXPECT_EQ(selected(*field), none);
    }
}

TEST_F(FieldInputTest, APlayersSwapThatMatchesNothingGoesBackOnceBothRest)
{
    SharedPtr<Field> field = input_board(k_cells, k_tokens);
    const std::vector<std::string> before = kinds(*field);
    field->on_press(px(0, 0), 1);
    field->on_press(px(1, 0), 1);
    ASSERT_EQ(field->m_swaps.size(), 1u);
    settle(*field);
    EXPECT_TRUE(field->m_swaps.empty());
    EXPECT_TRUE(field->m_mismatch_sample.is_loaded());
    EXPECT_EQ(kinds(*field), before);
}

} // namespace
} // namespace tev::test
