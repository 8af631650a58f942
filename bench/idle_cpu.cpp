// The real program's CPU share at rest: one process on the built program folder, driven from
// outside as a player would (its settled screens reported on stderr, BRINDLEWOOD_SCREEN_REPORT, and
// real clicks through xdotool) to the title with the main menu, the map and the board of room 7's
// mission; on each, 5 s with no input, then its user and system time read from /proc over 3 s.
// Last the window is minimised and measured once more. Needs an X server (DISPLAY set) and
// xdotool; minimising needs a window manager (e.g. openbox), without one that counter is -1.
// Counters: the share of one core on each screen, in percent, with the machine's load average
// beside them (figures from a loaded machine are noise without it).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "bench/program.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// User plus system time of the process, in seconds; negative when it is gone.
double cpu_seconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    // Fields 3..13, then utime (14) and stime (15).
    for (int i = 3; i <= 13; ++i)
        fields >> skip;
    long long utime = 0, stime = 0;
    fields >> utime >> stime;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Percent of one core over the span.
double share(pid_t pid, std::chrono::milliseconds span)
{
    const double before = cpu_seconds(pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(span);
    const double after = cpu_seconds(pid);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return before < 0 || after < 0 ? -1 : (after - before) * 100.0 / wall;
}

double load_average()
{
    std::ifstream in("/proc/loadavg");
    double one = 0;
    in >> one;
    return one;
}

// One settled screen as the program reports it: "screen <kind> <dialog> name=x,y ...".
struct Screen {
    std::string kind;
    std::string dialog;
    std::map<std::string, std::pair<int, int>> points;
};

Screen parse_screen(const std::string& line)
{
    Screen s;
    std::istringstream in(line);
    std::string word;
    in >> word >> s.kind >> s.dialog;
    while (in >> word) {
        const std::size_t eq = word.find('='), comma = word.find(',');
        if (eq != std::string::npos && comma != std::string::npos && comma > eq)
            s.points[word.substr(0, eq)] = {std::atoi(word.c_str() + eq + 1), std::atoi(word.c_str() + comma + 1)};
    }
    return s;
}

// The program's screen lines, read from its stderr on a thread of their own (which also keeps the
// pipe from filling), taken one by one.
class ScreenLines {
public:
    explicit ScreenLines(int fd) : m_fd(fd), m_reader([this] { read_all(); }) {}
    ~ScreenLines()
    {
        m_reader.join();
        close(m_fd);
    }

    // The next screen of that kind and dialog, the others passed over; false when none came within
    // the limit or the program ended.
    bool reach(const std::string& kind, const std::string& dialog, Screen& out, std::chrono::seconds limit = 60s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        std::unique_lock lock(m_mutex);
        for (;;) {
            while (!m_lines.empty()) {
                Screen s = parse_screen(m_lines.front());
                m_lines.pop_front();
                if (s.kind == kind && s.dialog == dialog) {
                    out = std::move(s);
                    return true;
                }
            }
            if (m_ended || m_changed.wait_until(lock, end) == std::cv_status::timeout)
                return false;
        }
    }

private:
    void read_all()
    {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, std::size_t(n));
            std::lock_guard lock(m_mutex);
            for (std::size_t nl; (nl = text.find('\n')) != std::string::npos; text.erase(0, nl + 1))
                if (text.compare(0, 7, "screen ") == 0)
                    m_lines.push_back(text.substr(0, nl));
            m_changed.notify_all();
        }
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_changed.notify_all();
    }

    int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_lines;
    bool m_ended = false;
    std::thread m_reader;
};

// The program's window, as xdotool finds it; empty when it does not.
std::string window_of(pid_t pid)
{
    const std::string command = "xdotool search --sync --pid " + std::to_string(pid) + " --name Brindlewood";
    std::string id;
    if (FILE* out = popen(command.c_str(), "r")) {
        char line[64];
        if (std::fgets(line, sizeof line, out))
            id = line;
        pclose(out);
    }
    while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
        id.pop_back();
    return id;
}

// A left click of the real pointer on the named point of the screen.
bool press(const std::string& window, const Screen& s, const std::string& name)
{
    const auto at = s.points.find(name);
    if (at == s.points.end())
        return false;
    const std::string command = "xdotool mousemove --sync --window " + window + " " + std::to_string(at->second.first) +
                                " " + std::to_string(at->second.second) + " click 1";
    return std::system(command.c_str()) == 0;
}

void BM_IdleCpuShare(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X server: DISPLAY is not set");
        return;
    }
    const fs::path home = fs::temp_directory_path() / ("tev-bench-idle-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    setenv("BRINDLEWOOD_SCREEN_REPORT", "1", 1);
    std::map<std::string, double> shares{{"title_menu_pct", -1}, {"map_pct", -1}, {"board_pct", -1}, {"minimised_pct", -1}};
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        const pid_t pid = bench::start_program(home, fds[1]);
        close(fds[1]);
        std::string failed;
        {
            ScreenLines lines(fds[0]);
            const std::string window = window_of(pid);
            // Each rest begins with the pointer in the window's corner, away from the buttons.
            const auto rest = [&](const char* counter) {
                std::system(("xdotool mousemove --window " + window + " 1 1").c_str());
                std::this_thread::sleep_for(5s);
                shares[counter] = share(pid, 3s);
            };
            Screen s;
            const auto step = [&](const char* kind, const char* dialog, const char* button) {
                if (!failed.empty())
                    return;
                if (!lines.reach(kind, dialog, s))
                    failed = std::string("no screen ") + kind + " " + dialog;
                else if (button && !press(window, s, button))
                    failed = std::string("no ") + button + " on " + kind + " " + dialog;
            };
            if (window.empty())
                failed = "the program's window did not come";
            // The first run asks for the player's name, with one typed in.
            step("title", "dialogs.new_profile", "ok");
            // The menu comes once its buttons stand.
            do
                step("title", "dialogs.main", nullptr);
            while (failed.empty() && !s.points.count("play"));
            if (failed.empty())
                rest("title_menu_pct");
            if (failed.empty() && !press(window, s, "play"))
                failed = "no play on the main menu";
            step("title", "dialogs.kind", "normal");
            step("scene", "-", "skip");
            step("map", "-", nullptr);
            if (failed.empty())
                rest("map_pct");
            if (failed.empty() && !press(window, s, "room7"))
                failed = "no room 7 on the map";
            step("game", "-", nullptr);
            if (failed.empty()) {
                rest("board_pct");
                const std::string minimise = "xdotool windowminimize --sync " + window;
                if (std::system(minimise.c_str()) == 0) {
                    std::this_thread::sleep_for(1s);
                    shares["minimised_pct"] = share(pid, 3s);
                }
            }
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        if (!failed.empty()) {
            state.SkipWithError(failed.c_str());
            break;
        }
    }
    unsetenv("BRINDLEWOOD_SCREEN_REPORT");
    fs::remove_all(home);
    for (const auto& [name, value] : shares)
        state.counters[name] = value;
    state.counters["load_avg_1min"] = load_average();
}
BENCHMARK(BM_IdleCpuShare)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
