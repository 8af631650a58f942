// The quest scripts as the engine calls them: every new engine runs the seven, in their fixed
// order, for every message.
#include <memory>

#include <gtest/gtest.h>

#include "game/data/quest.h"
#include "game/scripts/questscripts.h"
#include "game/scripts/registerscripts.h"
#include "tests/support/scriptscenario.h"

namespace tev {
namespace {

const std::vector<std::string>& seven()
{
    static const std::vector<std::string> list = {"quest_script_part_c", "quest_script_part_b", "quest_script_part_d",
                                                  "quest_script_part_a", "quest_script_shaman", "quest_script_store",
                                                  "quest_script_home"};
    return list;
}

void expect_the_seven(const std::vector<QuestScript>& scripts)
{
    ASSERT_EQ(scripts.size(), seven().size());
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        EXPECT_EQ(scripts[i].name, seven()[i]);
        EXPECT_TRUE(scripts[i].run) << i;
    }
}

// The registered scripts on game data that holds every id they name.
class QuestScripts : public test::QuestTest {
protected:
    std::string game_skin() const override { return test::registered_scripts_skin(); }
};

TEST_F(QuestScripts, ANewEngineRunsTheSevenInOrder)
{
    register_quest_scripts(); // again: changes nothing
    Quest fresh;
    expect_the_seven(fresh.scripts());
    expect_the_seven(Quest::default_scripts());

    // The game data's engine, traced by the harness.
    post(qc_map_shown);
    EXPECT_EQ(trace.scripts_for(qc_map_shown), seven());
}

// Each engine owns its list: a test's change stays with its engine.
TEST_F(QuestScripts, EachEngineOwnsItsList)
{
    trace.add(quest(), "extra", {});
    Quest other;
    EXPECT_EQ(other.scripts().size(), 7u);
    EXPECT_EQ(quest().scripts().size(), 8u);
}

} // namespace
} // namespace tev
