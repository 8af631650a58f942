// The story played through the whole program in this process, as a player plays it: the program
// starts as it does for real (on a copy of the built program folder, a fresh per-user folder), on
// SDL's dummy video driver with the recording graphics device and the null sound output, and the
// scheduler runs on a fake clock, so that every wait, fade and mission costs no wall time. The
// player (walker.h) acts by input alone, from the title through the plan's chapters.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/base/log.h"
#include "engine/base/registerall.h"
#include "engine/sound/audio.h"
#include "engine/sprites/sprite.h"
#include "game/data/profile.h"
#include "game/data/profilemanager.h"
#include "game/main/zarn.h"
#include "platform/audio/soundlib.h"
#include "platform/gfx/recdevice.h"
#include "platform/os/os.h"
#include "tests/game/walk/plan.h"
#include "tests/game/walk/useprobe.h"
#include "tests/game/walk/walker.h"
#include "tests/support/logcapture.h"
#include "tests/support/scenestates.h"
#include "tests/support/tempdir.h"

namespace tev {
namespace {

namespace fs = std::filesystem;

// Time moves only when the scheduler sleeps, by the time it asked for.
class VirtualClock : public Clock {
public:
    int now() override { return m_now; }
    void sleep(int ms, SleepEvent*) override
    {
        if (ms > 0)
            m_now = int(unsigned(m_now) + unsigned(ms));
    }

private:
    int m_now = 1000;
};

// What one run of the walk left behind.
struct WalkRun {
    int exit_code = -1;
    walk::Trace trace;
    std::vector<std::string> chapters;
    std::vector<std::pair<int, int>> missions;
    std::string failure;
    bool finished = false;
    int virtual_ms = 0;
    double wall_s = 0;
    // Log lines that name missing content.
    std::vector<std::string> missing;
    bool saved_profile = false;
    bool saved_profile_started = false;
    std::vector<int> rooms_not_opened;
    std::vector<int> missions_not_won;
    std::string errors;
    int completion_total = 0;
    std::vector<walk::Walker::Purchase> purchases;
    std::vector<walk::Walker::FirstTry> first_tries;
    int scene_checks = 0;
    // Uses of a held thing on a zone that answered nothing (useprobe.h), and how many were tried.
    std::vector<std::string> silent_uses;
    int uses = 0;
    int use_states = 0;
    double use_s = 0;
    std::vector<walk::Walker::TalkOverBoard> talks_over_board;
};

// The plan the content carries; with WALK_PLAN=all, also the chapters it does not carry yet, to see
// where they stop.
std::vector<walk::Chapter> plan()
{
    std::vector<walk::Chapter> chapters = walk::story_plan();
    const char* which = std::getenv("WALK_PLAN");
    if (which && std::string(which) == "all")
        for (walk::Chapter& c : walk::blocked_chapters())
            chapters.push_back(std::move(c));
    return chapters;
}

class Walkthrough : public testing::Test {
protected:
    void SetUp() override
    {
        register_all();
        drop_sprite_prototypes();
        const fs::path from = fs::path(BRINDLEWOOD_EXE).parent_path();
        fs::create_directories(dir());
        fs::copy_file(from / "default.root", dir() / "default.root");
        fs::copy_file(from / "resources.reg", dir() / "resources.reg");
        // Every content folder the build filled.
        for (const fs::directory_entry& entry : fs::directory_iterator(from))
            if (entry.is_directory())
                test::copy_authored(entry.path(), dir() / entry.path().filename());
        os::set_program_dir_override(dir().string() + "/");
        Audio::init_params() = audio::InitParams{};
        Audio::init_params().output = audio::OutputKind::null;
        // The recording device presents at once: with vertical sync the game would draw at every
        // 10 ms task, a hundred frames a second of game time, most of the walk's cost. A 5 Hz
        // display without it paces drawing to one frame in 200 ms; the game's timers still run at
        // every task. Slower still, the walker's moves wait on frames and the boards take longer.
        adapter.vertical_sync = false;
        adapter.desktop.refresh_rate = 5;
        gfx::set_driver_factory([this] { return gfx::create_rec_driver(adapter); });
        for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
            const char* value = std::getenv(name);
            saved_env.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }

    void TearDown() override
    {
        gfx::set_driver_factory({});
        os::set_program_dir_override("");
        Audio::init_params() = audio::InitParams{};
        drop_sprite_prototypes();
        for (const auto& [name, value] : saved_env) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    fs::path dir() const { return tmp.path() / "bin"; }

    // One walk from a fresh per-user folder.
    WalkRun play(std::uint32_t seed, const std::string& name, std::vector<walk::Chapter> chapters = plan(),
                 bool modest = false, bool probe_uses = false)
    {
        WalkRun run;
        const fs::path home = tmp.path() / name;
        fs::create_directories(home / "data");
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        drop_sprite_prototypes();

        const bool verbose = std::getenv("WALK_VERBOSE") != nullptr;
        const int listener = add_debug_listener([&run, verbose](const std::string& channel, const std::string& line) {
            if (verbose && channel != "res" && channel != "skin")
                std::fprintf(stderr, "  [%s] %s\n", channel.c_str(), line.c_str());
            for (const char* missing : {"No talk ", "No sound ", "No task ", "No thing found: ", "No cargo found: "})
                if (line.find(missing) != std::string::npos)
                    run.missing.push_back(line);
        });
        // The errors the run logs, and what the story's engine says.
        test::LogCapture errors("error"), quest("quest");
        const auto wall = std::chrono::steady_clock::now();
        Mainframe::create(std::make_unique<VirtualClock>());
        {
            Zarn app;
            walk::Walker walker(app, std::move(chapters), seed);
            walker.modest = modest;
            walker.scene_states = &scene_tables();
            walk::UseProbe probe;
            if (probe_uses)
                walker.use_probe = &probe;
            walker.begin();
            // Long runs keep no draws and no calls of the recording device.
            Mainframe::instance()->add_task(
                [this] {
                    if (adapter.device) {
                        adapter.device->set_keep_draws(false);
                        adapter.device->clear_calls();
                    }
                },
                0, 1000, Mainframe::periodic);
            run.exit_code = app.run();
            run.trace = walker.trace();
            run.chapters = walker.chapters_done();
            run.missions = walker.missions();
            run.failure = walker.failure();
            run.finished = walker.finished();
            run.virtual_ms = walker.virtual_ms();
            run.completion_total = walker.completion_total();
            run.rooms_not_opened = walker.rooms_not_opened();
            run.missions_not_won = walker.missions_not_won();
            run.purchases = walker.purchases();
            run.first_tries = walker.first_tries();
            run.scene_checks = walker.scene_checks();
            run.silent_uses = probe.silent();
            run.uses = probe.uses();
            run.use_states = probe.states();
            run.use_s = probe.seconds();
            run.talks_over_board = walker.talks_over_board();
        }
        run.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        remove_debug_listener(listener);
        run.errors = errors.text();

        ProfileManager saved;
        const fs::path profiles = home / "data" / "velmora" / "brindlewood" / "game.cfg";
        if (fs::exists(profiles) && saved.load(profiles.string()) == 0)
            if (Profile* player = saved.find(saved.m_current_name)) {
                run.saved_profile = true;
                run.saved_profile_started = player->game_started();
            }
        return run;
    }

    // The story's tables of what each location shows in each state, read once.
    static const std::map<int, test::SceneStates>& scene_tables()
    {
        static const std::map<int, test::SceneStates> tables = test::read_scene_states(TEV_STORY_MANIFEST);
        return tables;
    }

    test::TempDir tmp{"walk"};
    test::CurrentDirGuard cwd;
    gfx::RecAdapter adapter;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env;
};

std::string text_of(const walk::Trace& trace)
{
    std::string out;
    for (const std::string& line : trace)
        out += line + "\n";
    return out;
}

// Every talk shown over a board found the board at rest and kept it so: no token moving, dying or
// tumbling off, none away from its cell, no cell of a board in play waiting for its token.
void expect_talks_over_boards_at_rest(const WalkRun& run, const std::string& walk)
{
    int played = 0, decided = 0;
    std::string first;
    for (const walk::Walker::TalkOverBoard& t : run.talks_over_board) {
        if (t.look.at_rest())
            continue;
        ++(t.look.state < gs_fail ? played : decided);
        if (first.empty())
            first = "mission " + std::to_string(t.mission) + ", " + t.talk + (t.showing ? " (while shown)" : "") +
                    ": " + t.look.text();
    }
    std::cout << walk << ": " << run.talks_over_board.size() << " talks over a board, not at rest: " << played
              << " in play, " << decided << " decided\n";
    EXPECT_EQ(played + decided, 0) << "the first: " << first;
}

TEST_F(Walkthrough, PlaysTheStoryFromANewGameThroughEveryPlannedChapter)
{
    const WalkRun run = play(7, "first", plan(), false, true);
    // The trace sits in the build folder for reading after the run.
    const fs::path build = fs::path(BRINDLEWOOD_EXE).parent_path().parent_path();
    std::ofstream(build / "walkthrough_trace.txt", std::ios::trunc) << text_of(run.trace);
    std::cout << "walkthrough: " << run.chapters.size() << " chapters, " << run.missions.size() << " missions played, "
              << run.scene_checks << " scenes held to their tables, " << run.uses << " uses of a held thing tried in "
              << run.use_states << " location states (" << run.use_s << " s), virtual " << run.virtual_ms / 1000
              << " s, wall " << run.wall_s << " s\n";

    ASSERT_TRUE(run.failure.empty()) << run.failure << "\n" << text_of(run.trace) << "errors:\n" << run.errors;
    expect_talks_over_boards_at_rest(run, "walk, seed 7");
    EXPECT_TRUE(run.finished) << text_of(run.trace);
    EXPECT_EQ(run.exit_code, 0);
    // The location on top was held to its table of states before every step taken there.
    EXPECT_GT(run.scene_checks, 200);
    const std::vector<walk::Chapter> chapters = plan();
    ASSERT_EQ(run.chapters.size(), chapters.size());
    for (std::size_t i = 0; i < chapters.size(); ++i)
        EXPECT_EQ(run.chapters[i], chapters[i].name);
    // Every planned action was accepted, and no content the story names is missing.
    for (const std::string& line : run.trace)
        EXPECT_EQ(line.find("common_bad_use"), std::string::npos) << line;
    EXPECT_TRUE(run.missing.empty()) << run.missing.front();
    // Every held thing used on every zone a location showed on the way answered: a line, or a
    // change to the scene, the knapsack or the tasks.
    std::string silent;
    for (const std::string& use : run.silent_uses)
        silent += "\n  " + use;
    EXPECT_TRUE(run.silent_uses.empty()) << "uses that answer nothing:" << silent;
    // Closing the window saved the player's game: still started, or ended by the final scene.
    const bool ended = std::find(run.trace.begin(), run.trace.end(), "talk home_final") != run.trace.end();
    EXPECT_TRUE(run.saved_profile);
    EXPECT_EQ(run.saved_profile_started, !ended);
    if (ended) {
        // The whole story was played: every room opened and every mission won on the way.
        EXPECT_TRUE(run.rooms_not_opened.empty()) << "first room never opened: " << run.rooms_not_opened.front();
        EXPECT_TRUE(run.missions_not_won.empty()) << "first mission never won: " << run.missions_not_won.front();
    }

    // The same seed plays the same story: a third of it again, told line for line as the first time
    // up to where that part ends (the whole story twice is too long for a sanitizer build).
    std::vector<walk::Chapter> part = plan();
    part.resize(std::max<std::size_t>(part.size() / 3, 1));
    const WalkRun again = play(7, "second", part);
    ASSERT_TRUE(again.failure.empty()) << again.failure;
    const auto end = std::find(again.trace.begin(), again.trace.end(), "end of plan");
    ASSERT_NE(end, again.trace.end()) << text_of(again.trace);
    const auto told = std::size_t(end - again.trace.begin());
    const bool same = told <= run.trace.size() && std::equal(again.trace.begin(), end, run.trace.begin());
    if (!same)
        std::ofstream(build / "walkthrough_trace_again.txt", std::ios::trunc) << text_of(again.trace);
    EXPECT_TRUE(same) << "the second run's trace is in walkthrough_trace_again.txt";
}

// The seeds a long walk is played with: WALK_SEEDS (numbers separated by commas), else 7.
std::vector<std::uint32_t> walk_seeds()
{
    const char* seeds = std::getenv("WALK_SEEDS");
    std::vector<std::uint32_t> list;
    for (std::string rest = seeds ? seeds : "7"; !rest.empty();) {
        const std::size_t comma = rest.find(',');
        list.push_back(std::uint32_t(std::stoul(rest.substr(0, comma))));
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    }
    return list;
}

// The suite's walk on other seeds (WALK_SEEDS=12345,99): every planned chapter passes, with nothing
// missing. Outside the suite for its length.
TEST_F(Walkthrough, DISABLED_PlaysEveryPlannedChapterOnOtherSeeds)
{
    for (std::uint32_t seed : walk_seeds()) {
        SCOPED_TRACE(seed);
        const WalkRun run = play(seed, "seed" + std::to_string(seed));
        const fs::path build = fs::path(BRINDLEWOOD_EXE).parent_path().parent_path();
        std::ofstream(build / ("walkthrough_trace_" + std::to_string(seed) + ".txt"), std::ios::trunc)
            << text_of(run.trace);
        ASSERT_TRUE(run.failure.empty()) << run.failure << "\n" << text_of(run.trace) << "errors:\n" << run.errors;
        EXPECT_EQ(run.chapters.size(), plan().size());
        expect_talks_over_boards_at_rest(run, "walk, seed " + std::to_string(seed));
        EXPECT_TRUE(run.missing.empty()) << run.missing.front();
        int least = 1 << 30;
        for (const walk::Walker::Purchase& p : run.purchases) {
            EXPECT_GE(p.gold, p.price) << p.thing;
            least = std::min(least, p.gold - p.price);
        }
        std::cout << "walk, seed " << seed << ": " << run.chapters.size() << " chapters, " << run.missions.size()
                  << " missions played, least gold margin at a purchase " << least << ", virtual "
                  << run.virtual_ms / 1000 << " s, wall " << run.wall_s << " s\n";
    }
}

// A player who wins each board once at a human pace (one move every two seconds, the first useful
// move seen) is never short at the store: the mine makes up what the boards did not pay. The trace
// notes the gold held at each purchase; the closing lines give the least margin and each board's
// first try. Outside the suite for its length (a two-second move makes the story some 11 hours of
// game time, 8 minutes of wall time on a loaded machine): run it with
// --gtest_also_run_disabled_tests, and WALK_SEEDS=7,12345,99 for more seeds.
TEST_F(Walkthrough, DISABLED_AModestPlayerIsNeverShortAtTheStore)
{
    const std::vector<std::uint32_t> list = walk_seeds();
    const fs::path build = fs::path(BRINDLEWOOD_EXE).parent_path().parent_path();
    for (std::uint32_t seed : list) {
        SCOPED_TRACE(seed);
        const WalkRun run = play(seed, "modest" + std::to_string(seed), plan(), true);
        std::ofstream(build / ("walkthrough_modest_" + std::to_string(seed) + ".txt"), std::ios::trunc)
            << text_of(run.trace);
        ASSERT_TRUE(run.failure.empty()) << run.failure << "\n" << text_of(run.trace) << "errors:\n" << run.errors;
        EXPECT_EQ(run.chapters.size(), plan().size());
        expect_talks_over_boards_at_rest(run, "modest walk, seed " + std::to_string(seed));
        ASSERT_FALSE(run.purchases.empty());
        int least = 1 << 30;
        std::ofstream bought(build / ("walkthrough_modest_purchases_" + std::to_string(seed) + ".txt"),
                             std::ios::trunc);
        for (const walk::Walker::Purchase& p : run.purchases) {
            EXPECT_GE(p.gold, p.price) << p.thing;
            // With nothing else to do, one won board pays what the cheapest wanted offer lacks; a
            // dearer one bought first may take a second.
            EXPECT_LE(p.mine_wins, 2) << p.thing << ", hints open: {" << p.hints << "}";
            least = std::min(least, p.gold - p.price);
            bought << p.thing << " for " << p.price << ": gold " << p.gold << ", mine boards " << p.mine_boards << " ("
                   << p.mine_wins << " won), hints open {" << p.hints << "}\n";
        }
        std::cout << "modest walk, seed " << seed << ": " << run.chapters.size() << " chapters, "
                  << run.missions.size() << " missions played, least gold margin at a purchase " << least
                  << ", virtual " << run.virtual_ms / 1000 << " s, wall " << run.wall_s << " s\n";
        std::ofstream tries(build / ("walkthrough_modest_tries_" + std::to_string(seed) + ".txt"), std::ios::trunc);
        for (const walk::Walker::FirstTry& t : run.first_tries)
            tries << t.mission << " " << (t.won ? "won" : "lost") << " " << t.moves << " moves " << t.ms / 1000 << " s"
                  << (t.lowest_health >= 0 ? ", lowest health " + std::to_string(t.lowest_health) : "") << "\n";
    }
}

// A step that does not do what the plan expects stops the walk at once, and the report names the
// step, where the player stood, the last talks and what the check looked at.
TEST_F(Walkthrough, AStepThatFailsStopsTheWalkWithWhatItChecked)
{
    walk::Chapter slip{"a slip", {}, {}};
    slip.steps.push_back(walk::expect("the first map gives a task the story never gives",
                                      [](walk::Walker&) { return walk::has_task("no_such_task"); }));
    slip.steps.push_back(walk::play_room_mission(7));
    const WalkRun run = play(7, "slip", {slip});
    EXPECT_FALSE(run.finished);
    EXPECT_TRUE(run.chapters.empty());
    EXPECT_TRUE(run.missions.empty()) << "the walk went on after the slip";
    for (const char* part : {"the step did not do what the plan expects", "chapter: a slip",
                             "step 0: the first map gives a task the story never gives", "room: map",
                             "last talks: loc8_enter", "tasks: goto_castle"})
        EXPECT_NE(run.failure.find(part), std::string::npos) << part << "\n" << run.failure;
    ASSERT_FALSE(run.trace.empty());
    EXPECT_EQ(run.trace.back(), "stopped: the step did not do what the plan expects");
}

} // namespace
} // namespace tev
