// The story's boards played whole by the bot: every mission the story manifest names is won on the
// map the build wrote for it, in the normal game and within its time (a fight against its weak
// opponent), and every prize of the mission, in the manifest's order, is taken on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

// The JSON reader pulls in Boost.Bind, whose global placeholders are fine here.
#define BOOST_BIND_GLOBAL_PLACEHOLDERS
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "engine/base/crtrand.h"
#include "game/data/quest.h"
#include "tests/support/leveltest.h"

namespace tev::test {
namespace {

namespace fs = std::filesystem;

struct StoryMission {
    int id = 0;
    bool fight = false;
    std::vector<std::string> prizes; // the prizes' event names
};

void PrintTo(const StoryMission& m, std::ostream* out) { *out << "mission " << m.id; }

// The missions of the manifest's rooms, in its order.
std::vector<StoryMission> story_missions()
{
    boost::property_tree::ptree tree;
    boost::property_tree::read_json(TEV_STORY_MANIFEST, tree);
    std::vector<StoryMission> missions;
    for (const auto& [k, room] : tree.get_child("rooms"))
        for (const auto& [n, mission] : room.get_child("missions")) {
            StoryMission m{mission.get<int>("id"), mission.get<bool>("fight"), {}};
            for (const auto& [i, prize] : mission.get_child("prizes"))
                m.prizes.push_back(prize.get_value<std::string>());
            missions.push_back(m);
        }
    return missions;
}

// The story's board of a mission, as authored beside the manifest.
std::string board_text(int mission)
{
    const fs::path file = fs::path(TEV_STORY_MANIFEST).parent_path() / "boards" / ("m" + std::to_string(mission) + ".level");
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The kind of level a board is: a duel, a trail, liana with its creatures, stones with the chest,
// or plates and ice.
std::string kind_of(const std::string& board)
{
    if (board.find("\nrules fight") != std::string::npos || board.rfind("rules fight", 0) == 0)
        return "duel";
    if (board.find("\nstart ") != std::string::npos)
        return "trail";
    if (board.find(" L") != std::string::npos)
        return "overgrown";
    if (board.find("items.block") != std::string::npos)
        return "stones";
    return "plates";
}

// Every mission has a board of its own, each of the five kinds is met several times along the
// story, and a duel is what the manifest calls a fight.
TEST(StoryBoards, EveryMissionHasItsOwnBoardAndTheStoryMeetsEveryKind)
{
    std::map<std::string, int> kinds;
    for (const StoryMission& m : story_missions()) {
        const std::string board = board_text(m.id);
        ASSERT_FALSE(board.empty()) << "mission " << m.id << " has no board";
        const std::string kind = kind_of(board);
        EXPECT_EQ(kind == "duel", m.fight) << "mission " << m.id;
        ++kinds[kind];
    }
    for (const char* kind : {"duel", "trail", "overgrown", "stones", "plates"})
        EXPECT_GE(kinds[kind], 3) << kind;
}

class StoryLevels : public WholeLevelTest, public testing::WithParamInterface<StoryMission> {
protected:
    void SetUp() override
    {
        WholeLevelTest::SetUp();
        // The mission's map as the build wrote it, and the prize's sprite file.
        const std::string map = "m" + std::to_string(GetParam().id) + ".map";
        fs::create_directories(tmp.path() / "bin" / "maps");
        fs::copy_file(program_dir() / "maps" / map, tmp.path() / "bin" / "maps" / map);
        fs::copy(program_dir() / "data" / "field", tmp.path() / "bin" / "data" / "field");
    }
};

TEST_P(StoryLevels, TheBotWinsTheMissionInTimeAndTakesEveryPrize)
{
    const StoryMission& m = GetParam();
    const auto seed = static_cast<std::uint32_t>(m.id);
    crt_srand(seed);
    LevelSpec spec;
    spec.level = m.id;
    spec.kind = gk_normal;
    const SharedPtr<Field> field = start_level(spec);
    const std::string kind = kind_of(board_text(m.id));
    ASSERT_EQ(field->m_rules, kind == "duel" ? gr_fight : kind == "trail" ? gr_trail : gr_normal);
    const std::vector<MissionPrize>& prizes = field->mission().m_prizes;
    ASSERT_EQ(prizes.size(), m.prizes.size());
    for (std::size_t i = 0; i < prizes.size(); ++i)
        // Taking the prize posts the mission's key of its event: the name the scripts hear.
        EXPECT_EQ(mission_key(m.id, prizes[i].m_event.c_str()).str(), m.prizes[i]) << "prize " << i;

    LevelHarness harness(field);
    Bot bot(seed);
    bot.aim(true);
    harness.use_bot(&bot);
    // A normal level fails when its time runs out; a fight has as many frames.
    const int frames = field->time_limit(false) / 40 + 500;
    ASSERT_TRUE(harness.run_until([&] { return field->m_state >= gs_border_out; }, frames))
        << "state " << field->m_state << ", completion " << field->completion_percent() << " after "
        << field->m_elapsed << " ms";
    // A prize collected in the last frame is recorded by the next scheduler step.
    harness.step();
    const std::vector<int>& states = harness.states();
    EXPECT_NE(std::find(states.begin(), states.end(), int(gs_win)), states.end()) << testing::PrintToString(states);
    EXPECT_EQ(std::find(states.begin(), states.end(), int(gs_fail)), states.end()) << testing::PrintToString(states);
    EXPECT_LT(field->m_elapsed, field->time_limit(false));
    EXPECT_GT(bot.moves(), 0);
    for (std::size_t i = 0; i < prizes.size(); ++i)
        EXPECT_TRUE(Quest::prize_taken(m.id, int(i))) << "prize " << i;
    EXPECT_EQ(field->m_blocks, 0);
    EXPECT_EQ(harness.fault_text(), "");
    EXPECT_EQ(error_text(), "");
}

// The difficulty table: each mission tried afresh on several generator seeds by a modest player
// (one move every two seconds of game time, the first listed useful move), with its first-try win
// rate, the player's moves and, for a duel, the player's lowest health over the tries (of the
// health it starts with). One line per mission goes to the build folder's
// story_difficulty.txt (appended; remove it before a run) and to the output. Outside the suite for
// its length: run it with --gtest_also_run_disabled_tests --gtest_filter='*FirstTries*', and
// DIFFICULTY_TRIES=n for other than 12 tries.
TEST_P(StoryLevels, DISABLED_FirstTriesAtAModestPace)
{
    const StoryMission& m = GetParam();
    const char* env = std::getenv("DIFFICULTY_TRIES");
    const int tries = env ? std::max(1, std::atoi(env)) : 12;
    const std::string board = board_text(m.id);
    const std::string kind = kind_of(board);
    const Vector2<int> size = level_text_size(board);
    const int rows = size.y, columns = size.x;
    constexpr int move_ms = 2000;
    int wins = 0;
    int limit_s = 0;
    std::vector<int> moves, lowest;
    int full = 0;
    for (int t = 0; t < tries; ++t) {
        const auto seed = static_cast<std::uint32_t>(m.id * 1000 + t);
        crt_srand(seed);
        LevelSpec spec;
        spec.level = m.id;
        spec.kind = gk_normal;
        const SharedPtr<Field> field = start_level(spec);
        limit_s = field->time_limit(false) / 1000;
        LevelHarness harness(field);
        Bot bot(seed);
        bot.first_useful(true);
        int last = -move_ms;
        full = field->m_fighters[0].current;
        int low = full;
        const int frames = field->time_limit(false) / 40 + 20000;
        for (int f = 0; f < frames && field->m_state < 6; ++f) {
            const int now = harness.frame() * 40;
            if (now - last >= move_ms && Bot::can_move(*field) && bot.play(*field))
                last = now;
            harness.step();
            low = std::min(low, field->m_fighters[0].current);
        }
        lowest.push_back(low);
        const std::vector<int>& states = harness.states();
        const bool won = std::find(states.begin(), states.end(), int(gs_win)) != states.end();
        wins += won ? 1 : 0;
        moves.push_back(bot.moves());
        EXPECT_EQ(harness.fault_text(), "") << "try " << t;
    }
    std::sort(moves.begin(), moves.end());
    std::ostringstream row;
    row << "m" << m.id << "\t" << kind << "\t" << columns << "x" << rows << "\t" << limit_s << " s\t" << wins << "/"
        << tries << "\tmoves " << moves.front() << ".." << moves.back() << " (median " << moves[moves.size() / 2]
        << ")";
    if (kind == "duel") {
        std::sort(lowest.begin(), lowest.end());
        row << "\tlowest health " << lowest.front() << ".." << lowest.back() << " (median " << lowest[lowest.size() / 2]
            << ") of " << full;
    }
    std::cout << row.str() << "\n";
    const fs::path build = fs::path(TEV_PROGRAM_DIR).parent_path();
    std::ofstream(build / "story_difficulty.txt", std::ios::app) << row.str() << "\n";
}

// Every story board with goals on it (plates, chains, liana, gloom, stones), started afresh on a few
// seeds and left alone for a minute of play: nothing on the board matches a run or takes a goal by
// itself (a run left by the first fill, a beetle's crawl, a cascade), and the board is never won.
// The boards that break it are named.
class StoryBoardsLeftAlone : public WholeLevelTest {
protected:
    void SetUp() override
    {
        WholeLevelTest::SetUp();
        fs::copy(program_dir() / "maps", tmp.path() / "bin" / "maps", fs::copy_options::overwrite_existing);
        fs::copy(program_dir() / "data" / "field", tmp.path() / "bin" / "data" / "field");
    }
};

struct Goals {
    int plates = 0, chains = 0, liana = 0, gloom = 0, stones = 0;
    bool any() const { return plates + chains + liana + gloom + stones > 0; }
};

Goals goals_of(const Field& f)
{
    Goals g;
    for (const SharedPtr<Cell>& c : f.m_cells)
        if (c && (c->m_ice == 1 || c->m_ice == 2))
            g.chains += c->m_ice;
    g.plates = f.count_plates();
    g.liana = f.count_ice_cells();
    g.gloom = f.count_gloom_cells();
    g.stones = f.m_blocks;
    return g;
}

std::string goals_text(const Goals& g)
{
    std::ostringstream out;
    out << "plates " << g.plates << ", chains " << g.chains << ", liana " << g.liana << ", gloom " << g.gloom
        << ", stones " << g.stones;
    return out.str();
}

TEST_F(StoryBoardsLeftAlone, NoGoalIsTakenAndNoBoardWonWithoutAMove)
{
    constexpr int seeds = 2;
    constexpr int frames = 60000 / 40;
    std::vector<std::string> broken;
    int boards = 0;
    for (const StoryMission& m : story_missions()) {
        const std::string kind = kind_of(board_text(m.id));
        if (kind == "duel" || kind == "trail")
            continue;
        ++boards;
        for (int s = 0; s < seeds; ++s) {
            crt_srand(static_cast<std::uint32_t>(m.id * 10 + s));
            LevelSpec spec;
            spec.level = m.id;
            spec.kind = gk_normal;
            const SharedPtr<Field> field = start_level(spec);
            const Goals start = goals_of(*field);
            ASSERT_TRUE(start.any()) << "mission " << m.id << " has no goal";
            LevelHarness harness(field);
            std::string what;
            for (int f = 0; f < frames && what.empty() && field->m_state < gs_fail; ++f) {
                harness.step();
                const Goals now = goals_of(*field);
                if (now.plates < start.plates || now.chains < start.chains || now.liana < start.liana ||
                    now.gloom < start.gloom || now.stones < start.stones)
                    what = goals_text(start) + " became " + goals_text(now) + " after " +
                        std::to_string(harness.frame() * 40) + " ms";
                // A run matched anywhere, goal or not, is the board playing itself.
                else if (field->m_sounds.m_combo > 0)
                    what = "a run matched after " + std::to_string(harness.frame() * 40) + " ms";
            }
            const std::vector<int>& states = harness.states();
            if (what.empty() && std::find(states.begin(), states.end(), int(gs_win)) != states.end())
                what = "won";
            if (!what.empty())
                broken.push_back("m" + std::to_string(m.id) + " (seed " + std::to_string(s) + "): " + what);
            EXPECT_EQ(harness.fault_text(), "") << "mission " << m.id;
        }
    }
    EXPECT_GT(boards, 0);
    std::string text;
    for (const std::string& line : broken)
        text += line + "\n";
    EXPECT_EQ(text, "");
}

INSTANTIATE_TEST_SUITE_P(Manifest, StoryLevels, testing::ValuesIn(story_missions()),
                         [](const testing::TestParamInfo<StoryMission>& info) {
                             return "m" + std::to_string(info.param.id);
                         });

} // namespace
} // namespace tev::test
