#pragma once

// The scenario fixture for quest script tests, over the quest harness (QuestTest: the real engine,
// the fake host, the signal log and the script trace) and the headless screens (QuestScreens).
// A test names the scripts under test, in calling order, and the shape of the game beyond them;
// the game data is the quest fixture with every id of the scripts' census added (rooms with a
// scene, things with the piece counts the shape gives or 1, talks with one phrase and the replies
// the steps test, sounds, tasks, token kinds), so that a script finds what it names. Each room's
// scene has a pickable child sprite per zone name and a state field (4 bits) per bound location
// state; the map scene has one per bound map state.
//
// Helpers play the game as the screens do (new game, quest start, rooms entered and left, clicks on
// zones with the mouse on the zone's sprite, things held, knapsack clicks, missions won or lost,
// prizes) and ask the queries (15, 16, 17, 19, 20, 21, 22). What the scripts did is read from the
// host's calls and the signal log: talks (with their parameters), sounds, waits, and the signals.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/scripts/scriptframe.h"
#include "tests/support/questharness.h"
#include "tests/support/questscreens.h"

namespace tev::test {

// What a test sets beyond the census.
struct ScenarioShape {
    std::map<std::string, int> pieces; // thing -> pieces that make it complete (1 when absent)
    std::vector<std::pair<int, int>> links;
    std::set<int> own_missions; // rooms with a mission of their own
};

// The quest fixture's game description with the censuses' ids and the shape added.
std::string census_skin(const std::vector<const script::Census*>& censuses, const ScenarioShape& shape);

// The quest harness with none of the registered scripts: the engine runs only those a test
// installs, from the new game on, since the registered ones name ids this game data need not have.
class UnscriptedQuestTest : public QuestTest {
protected:
    void before_load() override { Quest::set_default_scripts({}); }
};

// The quest fixture's game description with the ids every registered script names.
std::string registered_scripts_skin();

class ScriptScenario : public UnscriptedQuestTest {
protected:
    using Scripts = std::vector<std::pair<std::string, script::Script::Declare>>;

    // The scripts under test, in calling order, and the game's shape: read once, before the game
    // data is built.
    virtual Scripts scripts() const = 0;
    virtual void shape(ScenarioShape&) const {}

    void SetUp() override;
    void TearDown() override;
    std::string game_skin() const override;

    // A new game, the quest started with the map scene and the map shown.
    void new_game();
    void start();
    // The room opened, made current and entered (loaded and shown), from wherever the player is.
    void visit(int room);
    // The location's close button.
    void leave();
    // A left click with the mouse on the zone's sprite.
    void click(const std::string& zone);
    // The thing made complete in the knapsack and taken in hand.
    void hold(const std::string& thing);
    void give_pieces(const std::string& thing, int count);
    // A click on a knapsack thing (with whatever is held).
    void click_thing(const std::string& thing);
    void win(int mission) { quest().complete_mission(mission, gs_win); }
    void lose(int mission) { quest().complete_mission(mission, gs_fail); }
    void prize(int mission, int n) { quest().take_prize(mission, n); }

    bool usable(int room, int sub = -1, bool need_hint = false);
    std::multimap<int, std::string> hints(bool all = false);
    // {total, done}
    std::pair<int, int> completion();
    // "zone cursor" of the zone under the named sprite's centre, "- default" for none.
    std::string pointed(const std::string& sprite);
    std::vector<std::string> glint_zones();
    std::vector<std::string> all_zones();
    bool connected(int a, int b);

    // The host's calls whose word is the given one ("talk", "sound", "wait", "talk_param").
    std::vector<std::string> calls(const std::string& word) const;
    // The census of the script under test, by its name.
    const script::Census& census(const std::string& script) const;
    int tag(const std::string& key) { return profile.tag(key, 0); }

    std::optional<QuestScreens> screens;

private:
    std::map<std::string, std::unique_ptr<script::Script>> m_censuses;
    ScenarioShape m_shape;
};

} // namespace tev::test
