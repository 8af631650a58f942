// A level replays alike in another process: a bot run records its presses, then two fresh
// processes (this test program started again on the same test, which the environment turns into
// the replaying side) play the same seed, map and presses, noting the board hash every 50 frames and at the end. Both agree with each other and
// with the recording run; another seed gives another board.
//
// Each kind of level has a row in k_replay_levels.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/crtrand.h"
#include "tests/platform/os/child.h"
#include "tests/support/leveltest.h"

namespace tev::test {
namespace {

struct ReplayLevel {
    const char* name;
    LevelSpec spec;
    // Every powerup owned; the bot uses them as they get ready, and their delayed work runs on
    // the fake clock.
    bool powerups = false;
    // The state the level ends in: a trail level's board stays after its result.
    int last_state = 8;
};

// Plates, ice, gloom and holes on a normal level that ends by its clock or its goals; the same
// with every powerup; a fight; a trail level.
const ReplayLevel k_replay_levels[] = {
    {"normal",
     {.level = 9503,
      .kind = gk_normal,
      .text = "row #  p1 p1 p2 p2 p2 p1 p1 #\n"
              "row p1 p1 .  i1 .  i1 .  p1 p1\n"
              "row p2 .  g  .  .  .  g  .  p2\n"
              "row .  .  .  #  #  #  .  .  .\n"
              "row p1 i1 .  #  #  #  .  i1 p1\n"
              "row .  .  .  .  .  .  .  .  .\n"
              "row p2 .  g  .  i1 .  g  .  p2\n"
              "row p1 p1 .  .  p2 .  .  p1 p1\n"
              "row #  p1 p1 p1 p1 p1 p1 p1 #\n",
      .time_limit = 40000}},
    // The bot against the computer, with beetles crawling in both sides' turns.
    {"fight",
     {.level = 9506,
      .kind = gk_normal,
      .text = "rules fight\n"
              "row . . . . . . . .\nrow . . . . . . . .\nrow . . . . . . . .\nrow . . . . . . . .\n"
              "row . . . . . . . .\nrow . . . . . . . .\nrow . . . . . . . .\nrow . . . . . . . .\n"
              "item items.beetle 2 2\nitem items.beetle 5 5\n",
      .time_limit = 240000}},
    {"powerups",
     {.level = 9503,
      .kind = gk_normal,
      .text = rows_text({"p1 p1 i1 i1 L L p1 p1", "p1 i2 . . . . i2 p1", "i1 . p2 p2 p2 p2 . i1",
                         "L . p1 g . p1 . L", "L . p1 . . p1 . L", "i1 . p2 p2 p2 p2 . i1",
                         "p1 i2 . . . . i2 p1", "p1 p1 i1 i1 L L p1 p1"}),
      .time_limit = 60000},
     true},
    // A trail level: the train drives as the road is cleared, the view follows it.
    {"trail",
     {.level = 9508,
      .kind = gk_normal,
      .text = rows_text({". . . . . . . . .", "r r r r r . . . .", ". . . . r . . . .", ". . . . r . . . .",
                         ". . . . r r r r .", ". . . . . . . . ."}) +
              "start 0 1\n",
      .time_limit = 90000},
     false,
     6},
    // The prize mission: stones to bring down, and a chest that opens at half-way.
    {"prize", {.level = KindLevel::prize}},
};

constexpr int k_hash_every = 50;
constexpr std::uint32_t k_seed = 11;
constexpr int k_max_frames = 20000;

// "frame hash" lines: every 50th frame, then the last one.
using Hashes = std::vector<std::pair<int, std::uint64_t>>;

std::string to_text(const Hashes& hashes)
{
    std::ostringstream out;
    for (const auto& [frame, hash] : hashes)
        out << frame << ' ' << hash << '\n';
    return out.str();
}

std::string read_replay_file(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

class Replay : public WholeLevelTest {
protected:
    // Plays the level from the seed to its last frame (state 8, or the frame count when given),
    // with the bot or the script, noting the hashes.
    Hashes play(const ReplayLevel& level, std::uint32_t seed, const InputScript* script, int frames,
                InputScript* recorded = nullptr, Bot* bot = nullptr)
    {
        // A fresh game for each level, as in the replaying process: the field keeps the gold the
        // profile held at its start.
        profile.new_game();
        if (level.powerups)
            own_powerups();
        crt_srand(seed);
        LevelHarness harness(start_level(level.spec));
        if (script)
            harness.play_script(*script);
        if (bot)
            bot->use_powerups(level.powerups);
        harness.use_bot(bot);
        Hashes hashes;
        harness.after_frame = [&](int frame) {
            if (frame % k_hash_every == 0)
                hashes.emplace_back(frame, board_hash(harness.field()));
        };
        if (frames > 0)
            harness.run_until([&] { return harness.frame() >= frames; }, frames);
        else
            harness.run_until([&] { return harness.field().m_state == level.last_state; }, k_max_frames);
        if (hashes.empty() || hashes.back().first != harness.frame())
            hashes.emplace_back(harness.frame(), board_hash(harness.field()));
        EXPECT_EQ(harness.fault_text(), "") << level.name;
        if (recorded)
            *recorded = harness.recorded();
        return hashes;
    }

    // Runs this program again on the replay test with the script; its hashes, or "" on failure.
    std::string replay_in_child(std::size_t level, std::uint32_t seed, int frames, const std::string& name)
    {
        const std::filesystem::path out = tmp.path() / ("hashes_" + name + ".txt");
        const std::string script = script_file().string();
        const int status = run_in_child([&] {
            setenv("TEV_REPLAY_LEVEL", std::to_string(level).c_str(), 1);
            setenv("TEV_REPLAY_SEED", std::to_string(seed).c_str(), 1);
            setenv("TEV_REPLAY_FRAMES", std::to_string(frames).c_str(), 1);
            setenv("TEV_REPLAY_SCRIPT", script.c_str(), 1);
            setenv("TEV_REPLAY_OUT", out.c_str(), 1);
            // The child runs this one test whichever shard of the program its parent is.
            unsetenv("GTEST_TOTAL_SHARDS");
            unsetenv("GTEST_SHARD_INDEX");
            execl("/proc/self/exe", "replay", "--gtest_filter=Replay.TwoProcessesPlayingTheSameScriptGetTheSameHashes",
                  static_cast<char*>(nullptr));
            return 127;
        });
        EXPECT_TRUE(exited_with(status, 0)) << name << " status " << status;
        return read_replay_file(out);
    }

    // The child's part: the level, seed, script and frame count come from the environment.
    void replay_from_environment()
    {
        const std::size_t level = std::strtoul(env("TEV_REPLAY_LEVEL"), nullptr, 10);
        ASSERT_LT(level, std::size(k_replay_levels));
        const InputScript script = InputScript::from_text(read_replay_file(env("TEV_REPLAY_SCRIPT")));
        const auto seed = static_cast<std::uint32_t>(std::strtoul(env("TEV_REPLAY_SEED"), nullptr, 10));
        const Hashes hashes = play(k_replay_levels[level], seed, &script, std::atoi(env("TEV_REPLAY_FRAMES")));
        EXPECT_EQ(error_text(), "");
        std::ofstream(env("TEV_REPLAY_OUT")) << to_text(hashes);
    }

    std::filesystem::path script_file() const { return tmp.path() / "script.txt"; }
};

TEST_F(Replay, TwoProcessesPlayingTheSameScriptGetTheSameHashes)
{
    if (*env("TEV_REPLAY_OUT")) {
        replay_from_environment();
        return;
    }
    for (std::size_t i = 0; i < std::size(k_replay_levels); ++i) {
        const ReplayLevel& level = k_replay_levels[i];
        SCOPED_TRACE(level.name);
        InputScript script;
        Bot bot(k_seed);
        const Hashes recorded = play(level, k_seed, nullptr, 0, &script, &bot);
        ASSERT_GT(bot.moves(), 3);
        if (level.powerups)
            for (int p = 0; p < Profile::owned_powerups; ++p)
                EXPECT_GT(bot.powerups_used()[static_cast<std::size_t>(p)], 0) << "powerup " << p;
        const int frames = recorded.back().first;
        std::ofstream(script_file()) << script.to_text();

        const std::string first = replay_in_child(i, k_seed, frames, "first");
        const std::string second = replay_in_child(i, k_seed, frames, "second");
        EXPECT_EQ(first, to_text(recorded));
        EXPECT_EQ(second, first);
        EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), frames / k_hash_every + (frames % k_hash_every != 0));

        // The same presses on another seed's board: the hashes part at the first frame noted.
        const std::string other = replay_in_child(i, k_seed + 1, frames, "other");
        ASSERT_FALSE(other.empty());
        EXPECT_NE(other.substr(0, other.find('\n')), first.substr(0, first.find('\n')));
    }
}

TEST(InputScript, ReadsBackItsTextAndRefusesOtherLines)
{
    InputScript script;
    script.presses = {{3, {52.0f, 104.0f}}, {3, {0.0f, -52.5f}}, {7, {}, 4}, {120, {1040.25f, 7.0f}}};
    EXPECT_EQ(InputScript::from_text(script.to_text()).presses, script.presses);
    EXPECT_TRUE(InputScript::from_text("\n  \n").presses.empty());
    for (const char* bad : {"3 52", "3 52 104 9", "x 1 2", "3 52 104\n4 1 y", "3 pick", "3 pick -1", "3 pick 2 1",
                            "3 pick x"})
        EXPECT_THROW(InputScript::from_text(bad), std::runtime_error) << bad;
}

} // namespace
} // namespace tev::test
