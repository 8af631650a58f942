#pragma once

// The player profiles and the profile file "game.cfg" that keeps them all. The manager owns the
// profiles (a list, so pointers to them stay valid) and knows the current one, which is always one
// of them. The game service loads the file at start and saves it at stop; the dialogs select,
// create and remove profiles; the screens save after the moments that matter.
//
// Loading never raises: it answers 0 (read), 1 (there but unreadable) or 2 (no file). An
// unreadable file is never overwritten: it is moved aside to "<file>.broken" (or ".broken.1", ...)
// and the next save writes a new file; when it cannot be moved aside, saving is refused for the
// run. Values that later serve as indexes are repaired as they are loaded, one log line each.
// Saving writes a temp file and publishes it only when complete; a failure is logged, never
// raised, and leaves the previous file as it was.

#include <list>
#include <string>

#include "engine/base/sharedptr.h"
#include "engine/base/signal.h"
#include "engine/base/types.h"
#include "game/data/profile.h"

namespace tev {

class GameData;

class ProfileManager {
public:
    // The file's common block: a version byte and one reserved byte, never used.
    class Common : public BinaryIO {
    public:
        // Version 1, then the reserved byte, always 0.
        void write(BStream& s) const override;
        // Versions 0 (no reserved byte) and 1; "unsupported version." above.
        void read(BStream& s) override;

        u8 m_reserved = 0;
    };

    ProfileManager() = default;
    ProfileManager(const ProfileManager&) = delete;
    ProfileManager& operator=(const ProfileManager&) = delete;

    // Reads the file at the path (relative paths are taken in the working folder); a temp file
    // left by an interrupted save stands in for a missing file.
    int load(const std::string& path);
    // Writes every profile and the current name; does nothing before a load.
    void save();
    // Appends a profile with the name unless one has it (ignoring case): a copy of the current
    // profile, or a new one.
    void create(const std::string& name);
    // Removes the profile with exactly that name; removing the current one leaves none current.
    void remove(const std::string& name);
    // Makes the profile with that name current, creating it when there is none; the name is kept
    // as passed. Selecting the current name again does nothing.
    void select(const std::string& name);
    // The first profile whose name equals the name ignoring the case of ASCII letters, or null.
    Profile* find(const std::string& name);
    // Repairs every profile against the game data; load does it when the game data exists, and
    // the start-up calls it once the game data is loaded.
    void check_profiles(const GameData& data);

    // Emitted after a profile was selected.
    Socket<void()> m_changed;
    std::string m_file;
    Profile* m_current = nullptr;
    std::string m_current_name;
    std::list<Profile> m_profiles;
    Common m_common;

private:
    int read_file();
    void set_aside();
    void forget_profiles();

    bool m_save_refused = false;
};

} // namespace tev
