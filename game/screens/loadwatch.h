#pragma once

// The files a screen loads while it starts or runs, watched: the first one whose load fails is
// kept, so that the screen can name it when it gives up (a mission or a location that cannot be
// played is told, and the game goes on). A watch answers nothing itself: the failure still throws
// to the screen, unless it is a sound the watch lets stay silent.
//
// Sounds: a sample that cannot be loaded is no reason to stop playing. Outside a screen's start
// the game service answers such a load with silence and an error line (silence_unloadable_sample,
// the resource manager's lowest failure handler); a watch over a start is strict, so a sound the
// start loads is told like any other of its files.
//
// A watch is the resource manager's top failure handler for its lifetime; handlers pushed inside
// it (the preloads' own) answer first, as handlers do.

#include <functional>
#include <optional>
#include <string>

#include "engine/base/sharedptr.h"
#include "engine/res/res.h"

namespace tev {

class Control;

// The answer to a failed load of a sample: logged with the file and the reason, and nothing
// loaded, so the sound plays as silence. Any other type is left to fail (false).
bool silence_unloadable_sample(const ResKey& key, SharedPtr<ResRecord>& record, const std::string& reason);

class LoadWatch {
public:
    // Whether a sound that cannot be loaded fails what is watched (a start) or stays silent (play).
    enum Sounds { sounds_fail, sounds_silent };

    // Does nothing without a resource manager.
    explicit LoadWatch(Sounds sounds);
    LoadWatch(const LoadWatch&) = delete;
    LoadWatch& operator=(const LoadWatch&) = delete;

    // "file" and the first file whose load failed while watched, quoted (a reference that fails
    // while it loads is met before the file that holds it); `otherwise` when no load failed.
    std::string describe(const std::string& otherwise) const;

private:
    std::string m_file;
    std::optional<Res::ScopedFallback> m_handler;
};

// Loads what a control and its children show, their sounds aside (a sound may stay silent): a file
// that cannot be loaded throws the resource manager's error here rather than when first drawn.
void load_shown_files(Control& control);

// The error line of a screen that gives up: "<subject>: <what>: <cause>", without what when it is
// empty.
void log_given_up(const std::string& subject, const std::string& what, const std::string& cause);

// What a watched run calls when it gives up: what failed (the file, or what was blamed) and the
// cause.
using LoadFailed = std::function<void(const std::string& what, const std::string& cause)>;

// Runs work with the files it loads watched (sounds as given). A file that cannot be loaded is
// passed to `failed`, named, with its cause; so is any other failure while `blame` (as it stands
// then) names something, which is blamed when no load failed. The answer is false then; any other
// failure passes on.
bool run_watched(LoadWatch::Sounds sounds, const std::function<void()>& work, const std::string& blame,
                 const LoadFailed& failed);

} // namespace tev
