#pragma once

// The player profiles and the profile file "game.cfg" that keeps them all. The manager owns the
// profiles (a list, so pointers to them stay valid) and knows the current one, which is always one
// of them. The game service loads the file at start and saves it at stop; the dialogs select,
// create and remove profiles; the service alone decides at which points of the play the file is
// written (GameHost::save_at).
//
// Loading never raises: it answers 0 (read), 1 (damaged), 2 (no file) or 3 (unreadable). A file
// that reads but does not parse is damaged: it is never overwritten but moved aside to
// "<file>.broken" (or ".broken.1", ...), and the next save writes a new file; when it cannot be
// moved aside, saving is refused for the run. A file the system will not let us read (permission,
// I/O error) is unreadable: it stays where it is, untouched, and saving is refused for the run.
// A temp file left by an interrupted first save stands in for the file only when it is whole; one
// that ends early (empty among them) held nothing that was ever saved and is removed, as if there
// were no file; one that does not read at all is damaged. Values that later serve as indexes are repaired as they are loaded, one
// log line each.
// Saving writes a temp file and publishes it only when complete; a failure is logged, never
// raised, leaves the previous file as it was, and is kept (the OS error) until a save succeeds.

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

    enum LoadResult { lr_read = 0, lr_damaged = 1, lr_missing = 2, lr_unreadable = 3 };

    // Reads the file at the path (relative paths are taken in the working folder); a whole temp
    // file left by an interrupted save stands in for a missing file.
    int load(const std::string& path);
    // Writes every profile and the current name; does nothing before a load. False when the save
    // failed or was refused. A failure that follows a good save (or none) emits m_save_failed.
    bool save();
    // The OS error of the last save when it failed (EIO when the system gave none), else 0.
    int save_error() const { return m_save_error; }
    // After a load that answered 1: where the damaged file was kept (its own path when it could
    // not be moved). After 3: the OS error that kept the file from being read.
    const std::string& kept_as() const { return m_kept_as; }
    int read_error() const { return m_read_error; }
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
    // Emitted with the OS error when a save fails after one that did not.
    Socket<void(int)> m_save_failed;
    std::string m_file;
    Profile* m_current = nullptr;
    std::string m_current_name;
    std::list<Profile> m_profiles;
    Common m_common;

private:
    // 0 parsed; otherwise the OS error that kept the file from being read, or -1 when it read but
    // did not parse (-2 when it parsed as far as it went and then ended). Whole asks for the whole
    // current name and nothing after it.
    int read_file(const std::string& path, bool whole);
    void set_aside(const std::string& path);
    void forget_profiles();

    bool m_save_refused = false;
    int m_save_error = 0;
    int m_read_error = 0;
    std::string m_kept_as;
};

// The dictionary macro of an OS error in the player's words ("{#profiles.cause.full}" for a full
// disk), for the notices about the profile file.
std::string profile_error_words(int error);

} // namespace tev
