// The real program's CPU share, shown and minimised: one process on the built program folder,
// its user and system time read from /proc over a few seconds in each state, from 5 s after its
// title stands with no input. Needs an X server
// with a window manager that minimises (e.g. Xvfb with openbox; DISPLAY set) and xdotool.
// Counters: the share of one core while shown and while minimised, in percent, with the machine's
// load average beside them (figures from a loaded machine are noise without it).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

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

// Waits for the program's title report on the pipe (the title with its first dialog stands).
bool wait_title(int fd)
{
    std::string text;
    char buffer[4096];
    while (text.find("title=") == std::string::npos) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        text.append(buffer, std::size_t(n));
    }
    return true;
}

void BM_IdleCpuShare(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X server with a window manager: DISPLAY is not set");
        return;
    }
    const fs::path home = fs::temp_directory_path() / ("tev-bench-idle-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    double shown = 0, minimised = 0;
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        const pid_t pid = bench::start_program(home, fds[1]);
        close(fds[1]);
        const bool started = wait_title(fds[0]);
        // The rest of its output goes nowhere, so a full pipe never blocks it.
        std::thread drain([fd = fds[0]] {
            char buffer[4096];
            while (read(fd, buffer, sizeof buffer) > 0) {
            }
        });
        if (started) {
            // The title's fade and the first dialog's appearance are over; then nothing moves.
            std::this_thread::sleep_for(5s);
            shown = share(pid, 3s);
            const std::string minimise =
                "xdotool search --sync --pid " + std::to_string(pid) + " --name Brindlewood windowminimize --sync";
            if (std::system(minimise.c_str()) != 0)
                state.SkipWithError("xdotool could not minimise the window (no window manager?)");
            else {
                std::this_thread::sleep_for(1s);
                minimised = share(pid, 3s);
            }
        } else {
            state.SkipWithError("the program did not start");
        }
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        drain.join();
        close(fds[0]);
    }
    fs::remove_all(home);
    state.counters["shown_pct"] = shown;
    state.counters["minimised_pct"] = minimised;
    state.counters["load_avg_1min"] = load_average();
}
BENCHMARK(BM_IdleCpuShare)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
