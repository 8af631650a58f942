#pragma once

// The quest engine: one, a member of the game data, created and destroyed with the tables. It
// keeps no progress of its own; every tag, zone state and trigger flag lives in the current
// profile.

namespace tev {

class Quest {
public:
    Quest();
    ~Quest();
    Quest(const Quest&) = delete;
    Quest& operator=(const Quest&) = delete;
};

} // namespace tev
