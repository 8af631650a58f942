// The quest's console commands end to end: typed into the developer console on the UI fixture,
// answered in its list.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/sprites/textsprite.h"
#include "engine/ui/consoledialog.h"
#include "game/data/profile.h"
#include "game/data/quest.h"
#include "game/data/registergame.h"
#include "tests/engine/ui/consolelines.h"
#include "tests/engine/ui/widgettest.h"

namespace tev::test {
namespace {

// Types command lines into a real console attached to the fixture's root and reads back the lines
// it lists.
class QuestConsoleDialog : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        register_game_types();
        use_program_art();
        profile.activate();
        // The content hides it.
        attach("shown_console : sui.console_dialog { hidden false }\n");
        console.emplace(CIIndependent(SkinPath("shown_console")));
        root().attach(&*console);
    }
    void TearDown() override
    {
        // Members outlive TearDown, so the console and then the quest are dropped here, while the
        // base fixture is still up.
        console.reset();
        quest.reset();
        WidgetTest::TearDown();
    }

    std::vector<std::string> lines() const { return console_lines(*console); }
    void enter(const std::string& line)
    {
        // Each byte is typed as one character, so lines must be plain ASCII.
        for (char c : line)
            type(char32_t(c));
        key(key_enter);
    }

    Profile profile;
    // Built with the fixture, so a quest exists before SetUp runs; without in_place the optional
    // would start empty.
    std::optional<Quest> quest{std::in_place};
    std::optional<ConsoleDialog> console;
};

TEST_F(QuestConsoleDialog, CommandsAreEchoedThenAnsweredOrRefused)
{
    enter("quest.set_kind relaxed");
    enter("quest.kind");
    // Set as "trap", the tag is listed below under its full name, quest.trap.
    enter("quest.set_tag trap 2");
    enter("quest.tags quest.trap");
    enter("quest.dif 0");
    enter("quest.set_gold");
    // Echoes and errors start with "> ", answers do not. The last entry takes its text from the
    // list itself, past the nine characters of "> error: ", so only that prefix is compared here.
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"> quest.set_kind relaxed", "> quest.kind", "relaxed", "> quest.set_tag trap 2",
                                        "> quest.tags quest.trap", "quest.trap = 2", "> quest.dif 0",
                                        "> error: The rate must be at least 1, not 0.", "> quest.set_gold",
                                        "> error: " + lines().back().substr(9)}));
    EXPECT_NE(lines().back().find("unexcepted end of file reached."), std::string::npos) << lines().back();
    EXPECT_EQ(profile.m_game_kind, gk_relaxed);
    // The refused rate of 0 was not stored.
    EXPECT_EQ(profile.m_rate, 100);
}

} // namespace
} // namespace tev::test
