#pragma once

// A headless double of the map and location screens, for tests on the quest harness. It answers
// the quest engine as the screens do, without a window or frames:
//   - going to a room (the engine's enter-location signal, or the map's click): a room whose status
//     is below 2 or that has no route from the profile's current room is refused; otherwise the
//     room is opened in the profile, becomes the current room, and its location is entered: the
//     held thing dropped, the location loaded and shown;
//   - the exit-location signal: the location is left (the held thing dropped first), then the
//     target room is gone to, or the map is shown for -1;
//   - the start-mission signal: the mission is completed at once with the result the test chose;
//   - the scene, items-cleared, map-changed, cursor and cursor-state signals are only recorded.
// Like the screens, it answers the enter, exit and mission signals through deferred calls, which
// run after the engine has finished the event that asked; settle() runs them.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/sharedptr.h"
#include "engine/base/strcache.h"
#include "tests/support/questharness.h"

namespace tev {
class Quest;
class Sprite;
} // namespace tev

namespace tev::test {

class QuestScreens {
public:
    explicit QuestScreens(Quest& quest);
    ~QuestScreens();
    QuestScreens(const QuestScreens&) = delete;
    QuestScreens& operator=(const QuestScreens&) = delete;

    // The room's location, made on first use with one sprite per zone name; later names are
    // ignored. The double keeps it for its own life.
    QuestLocation& location(int room, const std::vector<std::string>& names = {});
    // The result every mission ends with from now on (5 won, 4 failed, 2 undecided); 5 at first.
    void set_mission_result(GameState result) { m_result = result; }

    // The map attached: the quest started with the map scene, then the map shown.
    void show_map();
    // The map clicked on a room.
    void go_to_room(int room);
    // The location's close button: leaves for the map.
    void close_location();
    // A left click on the named sprite of the current location: the pointed zone asked for at its
    // centre, then the click.
    void click(const std::string& name);
    // A click on a knapsack thing, complete when the profile holds all its pieces.
    void click_thing(StrCache thing);
    // Runs the deferred answers until none is left.
    void settle();

    // What the screens did, in order: "map shown", "enter <room>", "refused <room>", "exit <room>"
    // (-1 for the map), "mission <id> = <result>", "scene <n>", "items cleared", "map changed",
    // "cursor <id>", "cursor state <n>".
    std::vector<std::string> record;
    SharedPtr<Sprite> map_scene;

private:
    bool pending() const;
    void enter(int room);
    void leave(int target);

    Quest& m_quest;
    std::map<int, std::unique_ptr<QuestLocation>> m_locations;
    GameState m_result = gs_win;
};

} // namespace tev::test
