// The level's states: entering them, the outcome by rules, the half-way report, the items' say in
// the outcome and the forced win.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/crtrand.h"
#include "game/data/gamedata.h"
#include "game/field/field.h"
#include "game/service/game.h"
#include "tests/support/board.h"
#include "tests/support/fieldtest.h"
#include "tests/support/thrown.h"

namespace tev::test {
namespace {

// An item that notes its hooks and may replace the outcome.
class Judge : public Item {
public:
    // Notes go into one list in the order the hooks are called, so a test can check both which
    // hooks ran and their sequence.
    void on_halfway() override { notes.push_back("halfway"); }
    void on_game_state(GameState state, GameState* result) override
    {
        // The number recorded is the state handed in, before this item's own verdict is applied. A
        // later item therefore notes what the earlier ones left: 5 for gs_win, 4 for gs_fail.
        notes.push_back("state" + std::to_string(int(state)));
        if (verdict >= 0)
            *result = GameState(verdict);
    }
    void finish_waits() override { notes.push_back("finish"); }

    std::vector<std::string> notes;
    // Any negative value means no opinion and leaves the result untouched. Zero cannot serve for
    // that, because it is gs_fly_in's value.
    int verdict = -1;
};

class FieldStateTest : public FieldTest {
protected:
    void SetUp() override
    {
        FieldTest::SetUp();
        // A fixed seed makes the random sequence repeat from run to run.
        crt_srand(3);
    }

    void listen(Field& field)
    {
        field.m_state_changed.connect([this](GameState s) { emitted.push_back(s); }, this);
    }

    // States are kept as plain numbers in the order they were signalled, which lets the tests
    // compare them with literals such as 3 for gs_opponent.
    std::vector<int> emitted;
};

TEST_F(FieldStateTest, TheCurrentStateEmitsNothing)
{
    // build_board hands back a field already in gs_play, so the first call below asks for the
    // state the field is in.
    SharedPtr<Field> field = build_board({". ."});
    listen(*field);
    field->set_state(gs_play);
    EXPECT_TRUE(emitted.empty());
    field->set_state(gs_opponent);
    field->set_state(gs_opponent);
    // One entry for two calls: the second finds the field already in gs_opponent and signals
    // nothing.
    EXPECT_EQ(emitted, std::vector<int>{3});
}

TEST_F(FieldStateTest, OnlyNormalRulesFlyInTheOthersEnterTheBorderAtOnce)
{
    for (GameRules rules : {gr_trail, gr_fight}) {
        SCOPED_TRACE(int(rules));
        // The list belongs to the fixture and outlives each pass, so the first rules' entry has to
        // go before the next field is listened to.
        emitted.clear();
        SharedPtr<Field> field = build_board({". .", ". ."});
        field->m_rules = rules;
        listen(*field);
        field->set_state(gs_fly_in);
        // Only the requested fly-in (0) is signalled. The field then moves on to gs_border_in
        // within the same call, and that second step shows in m_state but not in the signal.
        EXPECT_EQ(emitted, std::vector<int>{0});
        EXPECT_EQ(field->m_state, gs_border_in);
        // The count follows the board's outline: 2 x (2 + 2) = 8 for a 2 by 2 board.
        EXPECT_EQ(field->m_border[0].size(), 8u);
        EXPECT_EQ(field->m_border[1].size(), 4u);
        // The cell is at its home pixel straight away, since these rules give it no flight to
        // make. The light grid starts fully dark for the sweep.
        EXPECT_EQ(field->cell({1, 1})->m_position, Field::cell_to_pixel({1, 1}));
        EXPECT_EQ(field->m_light, std::vector<float>(22 * 17, 0.0f));
    }
}

// One row of the outcome table. The expected state equals the starting state where nothing is
// decided, because outcome() then returns the state the field is in.
struct OutcomeCase {
    const char* name;
    GameRules rules;
    GameState state;
    std::vector<std::string> board;
    GameKind kind;
    int elapsed;
    int player;
    int opponent;
    bool busy;
    GameState expected;
};

TEST_F(FieldStateTest, OutcomeByRules)
{
    const std::vector<std::string> plain{". .", ". ."};
    const std::vector<std::string> plated{"p1 .", ". ."};
    // Several rows set two rules against each other. The busy row has no goals left and its time
    // used up, yet neither a win nor a fail comes through. With both fighters at 0 the player's
    // defeat counts first, giving a fail. The last row shows that a fight ignores the clock:
    // 240000 ms have passed and it still goes on.
    const OutcomeCase cases[] = {
        {"no goals wins during the fly-in", gr_normal, gs_fly_in, plain, gk_normal, 0, 0, 0, false, gs_win},
        {"no goals wins during the border", gr_normal, gs_border_in, plain, gk_normal, 0, 0, 0, false, gs_win},
        {"a plate left plays on", gr_normal, gs_play, plated, gk_normal, 0, 0, 0, false, gs_play},
        {"gloom left plays on", gr_normal, gs_play, {". g"}, gk_normal, 0, 0, 0, false, gs_play},
        {"liana left plays on", gr_normal, gs_play, {". L"}, gk_normal, 0, 0, 0, false, gs_play},
        {"time out fails", gr_normal, gs_play, plated, gk_normal, 240000, 0, 0, false, gs_fail},
        {"relaxed is never out of time", gr_normal, gs_play, plated, gk_relaxed, 240000, 0, 0, false, gs_play},
        {"busy waits", gr_normal, gs_play, plain, gk_normal, 240000, 0, 0, true, gs_play},
        {"after the end nothing changes", gr_normal, gs_fail, plain, gk_normal, 0, 0, 0, false, gs_fail},
        {"trail without a head plays on", gr_trail, gs_play, plain, gk_normal, 0, 0, 0, false, gs_play},
        {"trail out of time fails", gr_trail, gs_play, plain, gk_normal, 240000, 0, 0, false, gs_fail},
        {"fight both down fails", gr_fight, gs_opponent, plain, gk_normal, 0, 0, 0, false, gs_fail},
        {"fight opponent down wins", gr_fight, gs_play, plain, gk_normal, 0, 5, -3, false, gs_win},
        {"fight player down fails", gr_fight, gs_opponent, plain, gk_normal, 0, -1, 7, false, gs_fail},
        {"fight goes on", gr_fight, gs_play, plain, gk_normal, 240000, 5, 7, false, gs_play},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SharedPtr<Field> field = build_board(c.board);
        field->m_rules = c.rules;
        // Written directly instead of through set_state, which has effects of its own on entry,
        // such as passing straight from the fly-in to the border in a trail or fight level.
        field->m_state = c.state;
        // The profile is shared by all rows, so each one must set the kind again or a relaxed row
        // would leak into the next.
        profile.m_game_kind = c.kind;
        field->m_elapsed = c.elapsed;
        // Rows for other rules leave both fighters at 0, which would be a defeat in a fight but
        // has no influence there.
        field->fighter(0).current = c.player;
        field->fighter(1).current = c.opponent;
        field->m_busy[1] = c.busy;
        EXPECT_EQ(field->outcome(), c.expected);
        // The frame's check enters it.
        field->check_progress();
        EXPECT_EQ(field->m_state, c.expected);
    }
}

TEST_F(FieldStateTest, TheHalfwayReportComesOnce)
{
    SharedPtr<Field> field = build_board({"p1 p1 p1 p1"});
    // Half is measured against this starting count, so with 4 plates the report is due when 2 are
    // left.
    field->m_initial_plates = 4;
    auto* judge = new Judge;
    field->add_item(judge);
    int reports = 0;
    field->m_halfway.connect([&reports](bool) { ++reports; }, this);
    field->check_progress();
    EXPECT_EQ(reports, 0);
    field->cell({0, 0})->set_plate(0);
    field->cell({1, 0})->set_plate(0);
    // Two of four plates remain, which is exactly half and already enough for the report.
    field->check_progress();
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(field->m_halfway_done);
    // Back below half and up again: no second report.
    field->cell({0, 0})->set_plate(1);
    // Three plates are left at this point. The done flag stays set, so the later drop to one plate
    // passes silently.
    field->check_progress();
    field->cell({0, 0})->set_plate(0);
    field->cell({2, 0})->set_plate(0);
    field->check_progress();
    EXPECT_EQ(reports, 1);
    // No state note appears although the outcome was worked out several times: items are asked
    // only when it differs from the current state, and the last plate keeps the level in play.
    EXPECT_EQ(judge->notes, std::vector<std::string>{"halfway"});
}

TEST_F(FieldStateTest, ItemsMayChangeTheOutcomeInListOrder)
{
    SharedPtr<Field> field = build_board({". ."});
    auto* first = new Judge;
    auto* second = new Judge;
    // The order of adding is the order of asking, and the result of one item becomes the input of
    // the next.
    field->add_item(first);
    field->add_item(second);
    // Without goals the level is half done and won; the first item turns the win into a fail, and
    // the second sees the fail.
    first->verdict = gs_fail;
    listen(*field);
    field->check_progress();
    EXPECT_EQ(first->notes, (std::vector<std::string>{"halfway", "state5"}));
    EXPECT_EQ(second->notes, (std::vector<std::string>{"halfway", "state4"}));
    EXPECT_EQ(field->m_state, gs_fail);
    // The win that was overruled is never signalled; listeners hear only the final result.
    EXPECT_EQ(emitted, std::vector<int>{gs_fail});

    // An item that keeps the state as it is holds the level.
    SharedPtr<Field> held = build_board({". ."});
    auto* keeper = new Judge;
    // 2 is gs_play's value, the state the field is in, so the check finds no change to enter.
    keeper->verdict = 2;
    held->add_item(keeper);
    held->check_progress();
    EXPECT_EQ(held->m_state, gs_play);
}

TEST_F(FieldStateTest, FightAuraFollowsTheTurn)
{
    SharedPtr<Field> field = build_board({". ."});
    field->m_rules = gr_fight;
    // Both stay above 0 so that neither fighter counts as beaten.
    field->fighter(0).current = field->fighter(1).current = 10;
    std::vector<SharedPtr<Sprite>> sprites;
    for (int i = 0; i < 2; ++i) {
        SharedPtr<Sprite> s(new Sprite);
        // A one-bit event, so the aura reads as either 0 or 1. Each fighter gets a sprite of its
        // own, which keeps the two readings independent.
        SpriteLogic::EventEntry aura;
        aura.name = "aura";
        aura.width = 1;
        aura.shift = 2;
        s->logic_for_edit()->events() = {aura};
        field->fighter(i).sprite = s;
    }
    const StrCache aura("aura");
    // Starts from a state that is nobody's turn, so the first aura seen comes from the change to
    // gs_opponent.
    field->m_state = gs_border_in;
    field->set_state(gs_opponent);
    EXPECT_EQ(field->fighter(0).sprite->state(aura), 0);
    EXPECT_EQ(field->fighter(1).sprite->state(aura), 1);
    field->set_state(gs_play);
    EXPECT_EQ(field->fighter(0).sprite->state(aura), 1);
    EXPECT_EQ(field->fighter(1).sprite->state(aura), 0);
    // An ended level has no turn, so the aura that was lit goes out and the other stays dark.
    field->set_state(gs_fail);
    EXPECT_EQ(field->fighter(0).sprite->state(aura), 0);
    EXPECT_EQ(field->fighter(1).sprite->state(aura), 0);
}

TEST_F(FieldStateTest, ForceWinTakesEveryUntakenPrizeWithTalksMuted)
{
    Game game;
    SharedPtr<Field> field = build_board({"p1 ."});
    field->m_level = 97;
    auto* judge = new Judge;
    field->add_item(judge);
    // Prize 1 is taken beforehand, so the forced win meets a mix of taken and untaken prizes.
    GameData::quest().take_prize(97, 1);
    listen(*field);
    field->force_win();
    EXPECT_TRUE(Quest::prize_taken(97, 0));
    EXPECT_TRUE(Quest::prize_taken(97, 1));
    // The mute is a counter that has to return to its old value, or talks would stay silent after
    // the forced win.
    EXPECT_EQ(game.m_talk_mute, 0);
    // Items are told to finish their waits but are not asked about the outcome, so none can
    // overturn a forced win. The plate still on the board does not prevent it either.
    EXPECT_EQ(judge->notes, std::vector<std::string>{"finish"});
    EXPECT_EQ(field->m_state, gs_win);
    EXPECT_EQ(emitted, std::vector<int>{gs_win});
    // Once ended, nothing more.
    field->force_win();
    EXPECT_EQ(emitted.size(), 1u);

    // A level without a mission fails with the game data's error and leaves talks as they were.
    SharedPtr<Field> lost = build_board({". ."});
    lost->m_level = 12345;
    // The error comes before the state changes, so the level is still in play afterwards and the
    // mute count is balanced on this path too.
    EXPECT_EQ(thrown_text([&] { lost->force_win(); }), "No mission found: 12345");
    EXPECT_EQ(game.m_talk_mute, 0);
    EXPECT_EQ(lost->m_state, gs_play);
}

} // namespace
} // namespace tev::test
