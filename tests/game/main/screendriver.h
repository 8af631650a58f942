#pragma once

// Driving the real program's screens from a test: the settled screens it reports on stderr
// (BRINDLEWOOD_SCREEN_REPORT: the kind, the open dialog and the click points by name), read one by
// one as they come, and real clicks of the X pointer through xdotool. Include after the headers
// Xlib's macros would spoil (programrun.h).

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/main/programrun.h"

extern char** environ;

namespace tev::test {

// One settled screen as the program reported it: its kind, the open dialog ("-" for none) and the
// click points by name.
struct ReportedScreen {
    std::string kind;
    std::string dialog;
    std::map<std::string, std::pair<int, int>> points;
    std::string line;
};

inline ReportedScreen parse_screen(const std::string& line)
{
    ReportedScreen s;
    s.line = line;
    std::istringstream in(line);
    std::string word;
    in >> word >> s.kind >> s.dialog;
    while (in >> word) {
        const std::size_t eq = word.find('='), comma = word.find(',');
        if (eq == std::string::npos || comma == std::string::npos || comma < eq)
            continue;
        s.points[word.substr(0, eq)] = {std::atoi(word.c_str() + eq + 1), std::atoi(word.c_str() + comma + 1)};
    }
    return s;
}

// The program's screen lines, read from its stderr file one by one as they come.
class ScreenLines {
public:
    explicit ScreenLines(fs::path file) : m_file(std::move(file)) {}

    // The next screen line not read before; false when none came within the limit or the program
    // ended.
    bool next(pid_t pid, ReportedScreen& out, std::chrono::milliseconds limit = kWait)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const std::string text = read_text(m_file);
            for (std::size_t at = m_read; at < text.size();) {
                const std::size_t nl = text.find('\n', at);
                if (nl == std::string::npos)
                    break;
                const std::string line = text.substr(at, nl - at);
                at = m_read = nl + 1;
                if (line.rfind("screen ", 0) == 0) {
                    out = parse_screen(line);
                    seen.push_back(line);
                    return true;
                }
            }
            if (std::chrono::steady_clock::now() > end || waitpid(pid, nullptr, WNOHANG) != 0)
                return false;
            std::this_thread::sleep_for(20ms);
        }
    }

    std::vector<std::string> seen;

private:
    fs::path m_file;
    std::size_t m_read = 0;
};

// Runs xdotool with the arguments on that X server; its exit status.
inline int xdotool(const std::string& display, const std::vector<std::string>& args)
{
    std::vector<std::string> env{"DISPLAY=" + display};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0)
            env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    std::string name = "xdotool";
    argv.push_back(name.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), envp.data()) != 0)
        return 127;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Whether the real pointer stands at a point of the window's client area.
inline bool pointer_at(const std::string& display, ::Window w, std::pair<int, int> at)
{
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        return false;
    ::Window root = 0, child = 0;
    int root_x = 0, root_y = 0, x = -1, y = -1;
    unsigned mask = 0;
    const bool same_screen = XQueryPointer(d, w, &root, &child, &root_x, &root_y, &x, &y, &mask);
    XCloseDisplay(d);
    return same_screen && x == at.first && y == at.second;
}

// The real pointer moved to a point of the window's client area. xdotool's --sync waits for the
// pointer to leave where it was, for 15 s when it is there already: no move is asked then.
inline void hover(const std::string& display, ::Window w, std::pair<int, int> at)
{
    if (pointer_at(display, w, at))
        return;
    const std::string window = std::to_string(w);
    ASSERT_EQ(xdotool(display, {"mousemove", "--sync", "--window", window, std::to_string(at.first), std::to_string(at.second)}),
              0);
}

// A left click of the real pointer at a point of the window's client area.
inline void click(const std::string& display, ::Window w, std::pair<int, int> at)
{
    ASSERT_NO_FATAL_FAILURE(hover(display, w, at));
    // Through the XTEST extension at the pointer, as a real button: a click sent to the window would
    // be a synthetic event.
    ASSERT_EQ(xdotool(display, {"click", "1"}), 0);
}

} // namespace tev::test
