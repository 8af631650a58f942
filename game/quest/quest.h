#pragma once

// The quest engine: one, a member of the game data, created and destroyed with the tables. It
// keeps no progress of its own; every tag, zone state and trigger flag lives in the current
// profile.

#include <string>

namespace tev {

class Profile;

class Quest {
public:
    Quest();
    ~Quest();
    Quest(const Quest&) = delete;
    Quest& operator=(const Quest&) = delete;

    // Begins a new game in the profile: room 8 opened.
    void reset(Profile& profile);

    // Prize tags: "quest.prize.m<mission>p<prize>" in the current profile, 1 when taken. Without a
    // current profile nothing changes and no prize is taken.
    static std::string prize_key(int mission, int prize);
    static bool prize_taken(int mission, int prize);
    static void reset_prize(int mission, int prize);
    // Marks the prize taken unless it was; the mission must exist ("No mission found: <id>"), and a
    // prize number outside its list is logged and changes nothing.
    void take_prize(int mission, int prize);
};

} // namespace tev
