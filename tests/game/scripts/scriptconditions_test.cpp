// When a trigger's conditions are asked: only where their answer is used.
#include <gtest/gtest.h>

#include "game/scripts/scriptwords.h"
#include "tests/support/scriptscenario.h"

namespace tev {
namespace {

using namespace script;

int g_asked = 0;
int g_pending_asked = 0;

Cond counted_yes()
{
    return script::test([](Step&) {
        ++g_asked;
        return true;
    });
}

Cond counted_pending()
{
    return script::test([](Step&) {
        ++g_pending_asked;
        return true;
    });
}

void asks(Script& s)
{
    Block& one = s.location(1);
    auto& bell = one.zone("bell", "", Zone::active);
    one.click(0, bell).when(counted_yes()).pending_while(counted_pending()).then({say("loc1_bell")});
    one.use(1, bell, "stick").when(counted_yes()).mission(150, {say("loc1_won")});
}

class ScriptConditions : public test::ScriptScenario {
protected:
    Scripts scripts() const override { return {{"asks", &asks}}; }
    void SetUp() override
    {
        ScriptScenario::SetUp();
        new_game();
        start();
        visit(1);
        g_asked = 0;
        g_pending_asked = 0;
    }
};

TEST_F(ScriptConditions, AskedOnlyWhenFiredOnAMissionsEndAndByTheQueries)
{
    // Events that fire nothing ask nothing.
    quest().post_event(StrCache("story"));
    completion();
    leave();
    visit(1);
    EXPECT_EQ(g_asked, 0);
    EXPECT_EQ(g_pending_asked, 0);

    // The queries read both triggers' conditions, and the bell's pending rule.
    hints();
    EXPECT_EQ(g_asked, 2);
    EXPECT_EQ(g_pending_asked, 1);
    usable(1);
    EXPECT_EQ(g_asked, 4);
    EXPECT_EQ(g_pending_asked, 2);

    g_asked = 0;
    click("bell");
    EXPECT_EQ(g_asked, 1);
    EXPECT_EQ(g_pending_asked, 2);

    // A mission step's end: the use and the mission's outcome.
    g_asked = 0;
    hold("stick");
    click("bell");
    EXPECT_EQ(host.talks().back(), "loc1_won");
    EXPECT_EQ(g_asked, 2);
}

} // namespace
} // namespace tev
