#pragma once

// A decided level's result, worked out apart from any screen: the time bonus a win pays in gold and
// the time rate that follows the player. The game frame takes it when the level's end begins and
// applies its parts as the end goes on (the gold at once, the rate after the waits).

#include <cstdint>

#include "game/data/leveltime.h"

namespace tev {

class Profile;
struct GameKindData;

// The gold a won level pays for its time: remaining × nominal limit × 30 / limit / 60000, in 64
// bits (30 for each nominal minute left); 0 for a limit of 0.
int level_time_bonus(std::int64_t remaining, std::int64_t nominal, std::int64_t limit);
// The time rate after a decided level: a win moves it towards the share of the limit used (by at
// most a tenth, within the kind's bounds); a fail raises it by a tenth up to the kind's most. A win
// with a limit of 0 or a kind without a positive norm keeps it.
int adapt_time_rate(bool won, int rate, int limit, int used, const GameKindData& kind);

// How the level ended, as the field and the frame know it.
struct LevelEnd {
    bool won = false;
    // The level pays for a win (the editor's test play does not).
    bool rewarded = true;
    // A fight pays nothing and leaves the rate alone.
    bool fight = false;
    // The mission played: a relaxed win pays its "rlx_bonus".
    int mission = 0;
    // The field's own time, its extra time and the time elapsed when the end began.
    int time_limit = 0;
    std::int64_t extra = 0;
    int elapsed = 0;
};

struct LevelResult {
    // The rate the level was played under and its limit under that rate (L).
    int rate = 100;
    std::int64_t limit = 0;
    // The extra time and the limit together (A), and what was left of them (R).
    std::int64_t all = 0;
    std::int64_t remaining = 0;
    // The gold the profile wins (a rewarded win that is no fight), and the rate after the level
    // (the one played under in a fight).
    int gold = 0;
    int new_rate = 100;

    // The time left to use up under the new rate at that elapsed time; 0 when none is.
    std::int64_t rest(int time_limit, std::int64_t extra, int elapsed) const;
};

// The result for the profile (rate 100 and a normal game without one). A relaxed win looks its
// mission up in the game data ("No mission found: <id>" for an unknown one).
LevelResult level_result(const LevelEnd& end, const Profile* profile);

} // namespace tev
