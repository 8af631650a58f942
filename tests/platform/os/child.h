#pragma once

// Forked children for the tests that take locks, send signals or install handlers, so the test
// runner itself keeps its own state.

#include <cerrno>
#include <cstdio>

#include <sys/wait.h>
#include <unistd.h>

namespace tev::test {

// A child that never finishes is ended by SIGALRM instead of hanging the run.
constexpr unsigned k_child_alarm_s = 30;

inline int wait_child(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Starts body in a forked child whose exit code is body's result; returns the child's pid.
template <class Body>
pid_t start_child(Body body)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(k_child_alarm_s);
        int rc = 98;
        try {
            rc = body();
        } catch (...) {
            rc = 99;
        }
        _exit(rc);
    }
    return pid;
}

// Runs body in a forked child and returns its wait status.
template <class Body>
int run_in_child(Body body)
{
    return wait_child(start_child(body));
}

inline bool exited_with(int status, int code)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

} // namespace tev::test
