#pragma once

// One player's saved game and settings. The shell part holds the name and the engine settings;
// Profile adds the progress. The profile manager owns the profiles; one of them is current
// (Profile::current), and the quest engine, the screens and the field read and change it directly.
// The pointer is cleared when that profile is destroyed.

#include "engine/app/profiles.h"
#include "engine/base/types.h"

namespace tev {

class Profile : public StaticProfile<Profile, ShellProfile> {
public:
    Profile();
    Profile(const Profile&) = default;
    Profile& operator=(const Profile&) = default;
    ~Profile() override = default;

    // Applies the shell settings, then makes this the current profile.
    virtual void activate();

    // The difficulty (a GameKind): 0 relaxed, 1 normal.
    i32 m_game_kind = 1;
};

} // namespace tev
