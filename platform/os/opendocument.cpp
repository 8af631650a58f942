#include "platform/os/os.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tev::os {
namespace {

constexpr const char* k_opener = "xdg-open";

std::string opener_error(int error) { return std::string(k_opener) + ": " + std::strerror(error); }

// What the opener gets: a session of its own (no terminal, no stop signal from ours), stdin from
// /dev/null, no blocked signals and the default action for the ones we ignore or handle.
struct SpawnSetup {
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    bool has_attr = false;
    bool has_actions = false;
    int error = 0;

    SpawnSetup()
    {
        has_attr = (error = posix_spawnattr_init(&attr)) == 0;
        if (!error)
            has_actions = (error = posix_spawn_file_actions_init(&actions)) == 0;
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGUSR1})
            sigaddset(&defaults, s);
        if (!error)
            error = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        if (!error)
            error = posix_spawnattr_setsigmask(&attr, &none);
        if (!error)
            error = posix_spawnattr_setsigdefault(&attr, &defaults);
        if (!error)
            error = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    ~SpawnSetup()
    {
        if (has_actions)
            posix_spawn_file_actions_destroy(&actions);
        if (has_attr)
            posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

} // namespace

std::string open_document(const std::string& target)
{
    SpawnSetup setup;
    if (setup.error)
        return opener_error(setup.error);
    char* argv[] = {const_cast<char*>(k_opener), const_cast<char*>(target.c_str()), nullptr};
    // A middle child starts the opener and exits at once with the spawn's result, so the opener is
    // nobody's child here and leaves no zombie; everything the middle child needs was prepared above.
    const pid_t middle = fork();
    if (middle < 0)
        return opener_error(errno);
    if (middle == 0) {
        pid_t opener;
        const int rc = posix_spawnp(&opener, k_opener, &setup.actions, &setup.attr, argv, environ);
        _exit(rc >= 0 && rc < 256 ? rc : EIO);
    }
    int status = 0;
    while (waitpid(middle, &status, 0) < 0) {
        if (errno != EINTR)
            return opener_error(errno);
    }
    if (!WIFEXITED(status))
        return opener_error(EIO);
    return WEXITSTATUS(status) == 0 ? std::string() : opener_error(WEXITSTATUS(status));
}

} // namespace tev::os
