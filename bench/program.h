#pragma once

// Starting the real program for the benchmarks that measure it from outside: a fresh process on
// the built program folder, with its own per-user folder, sound on the dummy driver, no message
// boxes, and its start report on the given descriptor.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace bench {

// The child's pid, or -1 when it could not be forked. The executable's folder is its program
// folder: another copy of it runs on another folder.
inline pid_t start_program(const std::filesystem::path& home, int report_fd, const char* exe = BRINDLEWOOD_EXE)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    dup2(report_fd, 2);
    close(report_fd);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("BRINDLEWOOD_NO_MESSAGEBOX", "1", 1);
    setenv("BRINDLEWOOD_START_REPORT", "1", 1);
    execl(exe, exe, static_cast<char*>(nullptr));
    _exit(127);
}

} // namespace bench
