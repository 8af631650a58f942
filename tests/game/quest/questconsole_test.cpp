// The developer console's quest commands, sent as the console sends them: a debug message of kind
// "command"; the answers are the "out" messages that follow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <algorithm>

#include "engine/base/log.h"
#include "engine/res/res.h"
#include "game/data/quest.h"
#include "tests/support/logcapture.h"
#include "tests/support/questharness.h"
#include "tests/support/thrown.h"

namespace tev {
namespace {

// Sends command lines as debug messages and checks the answers and the changes in the profile.
// run() empties out, broadcasts the line and returns what the listener caught, which works because
// the answers arrive before the broadcast returns. Where a command has to ask the quest's scripts,
// the script added in SetUp answers from current, all and usable_sub_room, so a test sets these
// first. A refused line shows up as an exception from the broadcast.
class QuestConsoleCommands : public test::QuestTest {
protected:
    void SetUp() override
    {
        QuestTest::SetUp();
        m_listener = add_debug_listener([this](const std::string& kind, const std::string& text) {
            if (kind == "out")
                out.push_back(text);
        });
        trace.add(quest(), "console", [this](Quest*, QuestState*, int code, QuestData* data) {
            if (code == qc_get_hints) {
                auto* query = static_cast<QDGetHints*>(data);
                // m_all tells the two hint commands apart: quest.get_all_hints is answered from
                // all, quest.get_hints from current.
                for (const auto& entry : query->m_all ? all : current)
                    query->m_hints.insert(entry);
            } else if (code == qc_location_usable) {
                auto* query = static_cast<QDLocationUsable*>(data);
                // Only location 5 can be usable. While usable_sub_room is -1, a command without a
                // sub-room matches, so a sub-room left out arrives as -1.
                query->m_usable = query->m_location == 5 && query->m_sub_room == usable_sub_room;
            }
        });
    }
    void TearDown() override
    {
        // Removed while the fixture is still whole, since the listener writes to its out.
        remove_debug_listener(m_listener);
        QuestTest::TearDown();
    }

    // The answers to one command line.
    std::vector<std::string> run(const std::string& line)
    {
        out.clear();
        broadcast_debug_message("command", line);
        return out;
    }

    std::vector<std::string> out;
    Quest::HintList current, all;
    int usable_sub_room = -1;

private:
    int m_listener = -1;
};

TEST_F(QuestConsoleCommands, TagsAreListedByPrefixAndSetWithoutAnEvent)
{
    profile.m_tags.clear();
    EXPECT_TRUE(run("quest.tags").empty());
    post(qc_reset); // a new game stores the global tags
    profile.set_tag("quest.prize.m1p0", 1);
    profile.set_tag("other.thing", 4);
    // Without a prefix only the quest's tags come: other.thing is set too and would sort ahead of
    // quest.gabriel, yet the first line is quest.gabriel.
    const std::vector<std::string> tags = run("quest.tags");
    ASSERT_EQ(tags.size(), 18u);
    EXPECT_EQ(tags.front(), "quest.gabriel = 0");
    EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end()));
    EXPECT_EQ(run("quest.tags quest.prize"), std::vector<std::string>{"quest.prize.m1p0 = 1"});
    EXPECT_EQ(run("quest.tags other"), std::vector<std::string>{"other.thing = 4"});

    trace.clear();
    // The command takes trap for quest.trap and must change both the tag stored in the profile and
    // the quest's own tag object.
    EXPECT_TRUE(run("quest.set_tag trap 2").empty());
    EXPECT_EQ(profile.m_tags.at("quest.trap"), 2);
    EXPECT_EQ(quest().m_global_tags[gt_trap]->value(), 2);
    EXPECT_TRUE(trace.scripts_for(qc_tag_change).empty());
    EXPECT_EQ(run("quest.tags quest.trap"), std::vector<std::string>{"quest.trap = 2"});
}

TEST_F(QuestConsoleCommands, CommandsChangeTheProfileAndAnswer)
{
    run("quest.set_gold 250");
    // set_gold replaces the amount and give_cargo adds to it: 250 + 30 = 280.
    run("quest.give_cargo gold 30");
    EXPECT_EQ(profile.m_gold[0], 280);
    run("quest.dif 80");
    EXPECT_EQ(profile.m_rate, 80);
    run("quest.set_kind relaxed");
    EXPECT_EQ(profile.m_game_kind, gk_relaxed);
    EXPECT_EQ(run("quest.kind"), std::vector<std::string>{"relaxed"});
    run("quest.give_powerup hammer 2");
    EXPECT_EQ(profile.m_powerups[pu_hammer].level, 2);
    run("quest.give_thing rope");
    EXPECT_TRUE(profile.has_thing(StrCache("rope")));
    run("quest.give_token heart");
    EXPECT_EQ(profile.m_known_tokens.count(StrCache("heart")), 1u);

    quest().start(nullptr);
    EXPECT_EQ(run("quest.usable 5"), std::vector<std::string>{"true"});
    EXPECT_EQ(run("quest.usable 5 1"), std::vector<std::string>{"false"});
    usable_sub_room = 1;
    EXPECT_EQ(run("quest.usable 5 1"), std::vector<std::string>{"true"});

    // In the answer a comma stands inside an entry, between its number and text, and only a space
    // between entries.
    current = {{3, "*door"}, {12, "!key"}};
    all = {{-1, "m"}};
    EXPECT_EQ(run("quest.get_hints"), std::vector<std::string>{"{3, *door 12, !key}"});
    EXPECT_EQ(run("quest.get_all_hints"), std::vector<std::string>{"{-1, m}"});
    current.clear();
    EXPECT_EQ(run("quest.get_hints"), std::vector<std::string>{"{}"});

    // Unknown commands and other kinds pass by, the engine's own answers included.
    EXPECT_TRUE(run("quest.nothing 1").empty());
    // Had either message been taken as a command, the gold would be 1 or 2, not 280.
    broadcast_debug_message("out", "quest.set_gold 1");
    broadcast_debug_message("commands", "quest.set_gold 2");
    EXPECT_EQ(profile.m_gold[0], 280);
}

TEST_F(QuestConsoleCommands, BadLinesAreRefusedAndChangeNothing)
{
    quest().start(nullptr);
    profile.m_gold[0] = 7;
    const auto before = profile.m_tags;
    struct Case {
        const char* line;
        const char* error;
    };
    // Each error is a fragment to be found in the thrown text. The lines cover missing arguments,
    // unknown names, kinds that are not accepted and a rate below 1.
    const Case cases[] = {
        {"", "unexcepted end of file reached."},
        {"quest.set_tag trap", "unexcepted end of file reached."},
        {"quest.set_gold", "unexcepted end of file reached."},
        {"quest.give_powerup axe 1", "axe"},
        {"quest.give_powerup relax_clock 1", "relax_clock"},
        {"quest.give_cargo heal 3", "gold only"},
        {"quest.give_thing anvil", "No thing found"},
        {"quest.give_token ghost", "No cargo found"},
        {"quest.usable 77", "No room found"},
        {"quest.dif 0", "at least 1"},
        {"quest.dif -5", "at least 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string error = test::thrown_text([&] { broadcast_debug_message("command", c.line); });
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    EXPECT_EQ(profile.m_tags, before);
    EXPECT_EQ(profile.m_gold[0], 7);
    EXPECT_EQ(profile.m_rate, 100);
    EXPECT_EQ(profile.m_powerups[pu_hammer].level, 0);
    EXPECT_TRUE(profile.m_slots.empty());
}

TEST_F(QuestConsoleCommands, TexturesAreListedOnTheirLogChannel)
{
    // The service belongs to the process, so another test may have started it already.
    if (!Res::instance())
        Res::start_service();
    test::LogCapture log("textures");
    // The listing goes to the textures channel, not to out, so run() returns nothing.
    EXPECT_TRUE(run("res.textures").empty());
    EXPECT_EQ(log.text(),
              "\r\n ********* \r\nNo resources of type \"class tev::Texture\" found.\r\n\r\n ********* \r\n");
}

} // namespace
} // namespace tev
