// Bugs crawl by swapping with a neighbouring token every 500 ms of play time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/crtrand.h"
#include "game/field/bug.h"
#include "tests/game/field/matchfixture.h"

namespace tev::test {
namespace {

inline constexpr const char* k_bug_skin =
    "items {\n"
    "  test_bug [class tev::Bug] : field_test_quick { gen 7 sprite [class tev::test::MarkSprite] : sprite {} }\n"
    "}\n";

class BugTest : public MatchTest {
protected:
    void SetUp() override
    {
        // The bug kind is merged into the skin that the base fixture has set up, so the base goes
        // first.
        MatchTest::SetUp();
        Skin::instance()->root().merge(*parse_skin(k_bug_skin));
    }

    // Gives null both for a cell without a token and for a token of another class.
    static Bug* bug_at(Field& field, int x, int y) { return dynamic_cast<Bug*>(at(field, x, y)); }
};

TEST_F(BugTest, MovesNoEarlierThanHalfASecondOfPlayTime)
{
    SharedPtr<Field> field = board({". . .", ". . .", ". . ."}, {"s s s", "s bug s", "s s s"});
    SharedPtr<Token> bug(at(*field, 1, 1));
    ASSERT_TRUE(dynamic_cast<Bug*>(bug.get()));
    field->m_elapsed = 1000;
    // The first update only sets the time of the move: 1000 + 500 = 1500.
    bug->update(20);
    EXPECT_EQ(static_cast<Bug&>(*bug).m_next_move, 1500);
    // The field clock runs on, the play time does not: the bug waits.
    for (int i = 0; i < 30; ++i) {
        // Thirty steps of 20 move the field clock by 600, more than the delay, while m_elapsed
        // stays at 1000.
        field->m_time += 20;
        bug->update(20);
    }
    field->m_elapsed = 1499;
    bug->update(20);
    EXPECT_EQ(bug->m_cell, Vector2<int>(1, 1));
    field->m_elapsed = 1500;
    bug->update(20);
    const Vector2<int> step = bug->m_cell - Vector2<int>(1, 1);
    EXPECT_EQ(std::abs(step.x) + std::abs(step.y), 1);
    // A finished move resets the time to -1. The next update sets it anew from the play time: 1500
    // + 500 = 2000.
    EXPECT_EQ(static_cast<Bug&>(*bug).m_next_move, -1);
    // The token it swapped with took its cell.
    ASSERT_NE(at(*field, 1, 1), nullptr);
    EXPECT_NE(at(*field, 1, 1), bug.get());
    // No move is due until the next half second.
    bug->update(20);
    EXPECT_EQ(static_cast<Bug&>(*bug).m_next_move, 2000);
}

TEST_F(BugTest, ABugWithNowhereToGoTriesEveryUpdate)
{
    struct Case {
        const char* name;
        std::vector<std::string> cells;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"holes", {"# # #", "# . #", "# # #"}, {". . .", ". bug .", ". . ."}},
        {"empty cells", {". . .", ". . .", ". . ."}, {". . .", ". bug .", ". . ."}},
        {"iced tokens", {". i1 .", "i1 . i2", ". i1 ."}, {". s .", "s bug s", ". s ."}},
        {"other bugs", {". . .", ". . .", ". . ."}, {". bug .", "bug bug bug", ". bug ."}},
    };
    for (const Case& c : cases) {
        SharedPtr<Field> field = board(c.cells, c.tokens);
        Bug* bug = bug_at(*field, 1, 1);
        ASSERT_NE(bug, nullptr) << c.name;
        field->m_elapsed = 600;
        // The move is already due at 600. After a failed try m_next_move stays at 500, so the next
        // update tries again instead of waiting another half second.
        bug->m_next_move = 500;
        crt_srand(9);
        for (int i = 0; i < 12; ++i)
            bug->update(20);
        EXPECT_EQ(bug->m_cell, Vector2<int>(1, 1)) << c.name;
        EXPECT_EQ(bug->m_next_move, 500) << c.name;
        // One direction drawn per update.
        const int next = crt_rand();
        crt_srand(9);
        for (int i = 0; i < 12; ++i)
            crt_rand();
        EXPECT_EQ(next, crt_rand()) << c.name;
        // Guards against half a swap, where a cell and its token disagree about where the token
        // is.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                if (Token* t = at(*field, x, y))
                    EXPECT_EQ(t->m_cell, Vector2<int>(x, y)) << c.name;
    }
}

TEST_F(BugTest, AReadHeadingTurnsTheBugAndSurvivesTheMap)
{
    SharedPtr<Field> field = board({". ."}, {"bug s"});
    Bug* bug = bug_at(*field, 0, 0);
    ASSERT_NE(bug, nullptr);
    bug->m_direction = 1;
    bug->m_next_move = 777;
    SharedPtr<Field> back(new Field);
    read_map(*back, map_bytes(*field));
    Bug* read = bug_at(*back, 0, 0);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_direction, 1);
    EXPECT_EQ(read->m_next_move, 777);
    // Direction 1 is a quarter turn, pi / 2. The angle must be right straight after reading,
    // before any update has run.
    EXPECT_FLOAT_EQ(read->angle(), 1.5707964f);
    EXPECT_FALSE(read->can_swap());
    EXPECT_FALSE(read->can_fall());
    EXPECT_TRUE(read->is_fixed());
}

TEST_F(BugTest, StandsStillOnceTheLevelIsOver)
{
    SharedPtr<Field> field = board({". ."}, {"bug s"});
    Bug* bug = bug_at(*field, 0, 0);
    field->m_elapsed = 600;
    bug->m_next_move = 500;
    field->m_state = gs_fail;
    // The move is due and the token beside the bug could be swapped. Twenty updates give it ample
    // chances to draw that direction, so standing still comes from the ended level.
    for (int i = 0; i < 20; ++i)
        bug->update(20);
    EXPECT_EQ(bug->m_cell, Vector2<int>(0, 0));
}

} // namespace
} // namespace tev::test
