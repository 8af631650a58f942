#pragma once

// The walkthrough's plan: the story's chapters in the order the story imposes, each a list of the
// player's steps and the milestones that must hold at its end. A later chapter starts where the
// one before ended (the room, the things held), so the plan grows by appending chapters.

#include <string>
#include <vector>

#include "tests/game/walk/walker.h"

namespace tev::walk {

// ---- checks on the profile the game plays ------------------------------------------------------
int tag(const std::string& key);
bool has_task(const std::string& task);
bool has_thing(const std::string& thing);
// Pieces of the thing in the knapsack.
int pieces(const std::string& thing);
int gold();
bool opened(int room);
// The location on top is that room.
bool in_room(const Walker& w, int room);

// ---- steps ---------------------------------------------------------------------------------------
// Nothing to do: the screen has already done it (a talk on the map, a first visit); only checked.
Step expect(const std::string& what, std::function<bool(Walker&)> done);
// A click on the room's mark on the map; the check says what it must lead to.
Step map_click(int room, std::function<bool(Walker&)> done);
// A click on the room's mark that plays its own mission until it is won.
Step play_room_mission(int room);
// A click on the room's mark that walks into its location.
Step enter_room(int room);
// The location's close button: back to the map.
Step leave_to_map();
Step click_zone(const std::string& zone, std::function<bool(Walker&)> done);
// A click on the zone that gives one more piece of the thing.
Step take_piece(const std::string& zone, const std::string& thing);
// A click on the thing's knapsack slot: it is held afterwards.
Step take_thing(const std::string& thing);
// A click on the store's shelf, answered "yes": the thing is in the knapsack afterwards.
Step buy(int shelf, const std::string& thing);
// Location 12's mine played (mission 1200) until the gold held reaches the amount, or, with a
// number of wins given, until that many boards are won (lost ones are played again).
std::vector<Step> mine_gold(int amount, int wins_at_most = 0);
// The thing taken from the knapsack and put on the other one there: both make the third.
std::vector<Step> combine(const std::string& thing, const std::string& other, const std::string& made);
// The thing taken from the knapsack, then a click on the zone.
std::vector<Step> use_thing(const std::string& thing, const std::string& zone, std::function<bool(Walker&)> done);

// ---- milestones ----------------------------------------------------------------------------------
Milestone tag_is(const std::string& key, int value);
Milestone task_listed(const std::string& task, bool listed = true);
Milestone thing_held(const std::string& thing, bool held = true);
Milestone room_opened(int room);
Milestone mission_won(int mission);

// The story as far as the content carries it.
std::vector<Chapter> story_plan();
// The chapters written after it that the content does not carry yet, in order; each says what
// blocks it. Once it is carried, a chapter moves to the end of story_plan.
std::vector<Chapter> blocked_chapters();

} // namespace tev::walk
