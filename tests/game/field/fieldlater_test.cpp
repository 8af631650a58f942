// The field's delayed work: it runs after its delay, settling runs it at once, and a field
// destroyed while it is pending runs none of it, except work that holds only values.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/app/mainframe.h"
#include "game/field/field.h"
#include "tests/support/fieldtest.h"

namespace tev::test {
namespace {

class FieldLaterTest : public FieldTest {
protected:
    void run_for(int ms) { Mainframe::instance()->wait(ms); }

    std::vector<int> ran;
};

TEST_F(FieldLaterTest, WorkRunsOnceAfterItsDelay)
{
    Clock& clock = Mainframe::instance()->clock();
    const int start = clock.now();
    Field field;
    field.run_later(450, [&] { ran.push_back(clock.now() - start); });
    run_for(1000);
    EXPECT_EQ(ran, std::vector<int>{450});
    run_for(1000);
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(FieldLaterTest, SettlingRunsThePendingWorkAtOnce)
{
    Field field;
    field.run_later(1000, [&] { ran.push_back(1); });
    field.run_later(1500, [&] {
        ran.push_back(2);
        // Work added while settling is settled too.
        field.run_later(300, [&] { ran.push_back(3); });
    });
    field.settle_items();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    run_for(2000);
    EXPECT_EQ(ran.size(), 3u);
}

TEST_F(FieldLaterTest, DestroyingTheFieldRunsNoneOfItsOwnWork)
{
    auto field = std::make_unique<Field>();
    // Work that reaches into the field, as the hammer's hit and the frog's jumps do.
    for (int delay : {0, 450, 1000, 1500})
        field->run_later(delay, [this, f = field.get(), delay] {
            f->m_time += 1;
            ran.push_back(delay);
        });
    field.reset();
    EXPECT_TRUE(ran.empty());
    run_for(3000);
    EXPECT_TRUE(ran.empty());
}

TEST_F(FieldLaterTest, WorkHoldingOnlyValuesStillRunsWhenTheFieldGoesAway)
{
    auto field = std::make_unique<Field>();
    const int level = 97;
    const int prize = 1;
    field->run_later_unguarded(1000, [this, level, prize] { ran.push_back(level * 10 + prize); });
    field->run_later(1000, [this] { ran.push_back(-1); });
    field.reset();
    EXPECT_EQ(ran, std::vector<int>{971});
}

TEST_F(FieldLaterTest, ACopyKeepsItsOwnGuard)
{
    Field field;
    {
        Field copy(field);
        EXPECT_NE(copy.m_alive.flag.get(), field.m_alive.flag.get());
    }
    field.run_later(10, [&] { ran.push_back(1); });
    run_for(20);
    EXPECT_EQ(ran, std::vector<int>{1});
}

} // namespace
} // namespace tev::test
