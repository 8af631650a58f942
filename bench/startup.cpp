// What a player waits for: exec of the real program in a fresh process to its first presented
// frame, on the built program folder, with the binary twins current (one run before the timed
// ones writes them). Needs a display: run under Xvfb (DISPLAY set); sound on the dummy driver.
// Every run gets its own per-user folder. The program prints when each start step ended
// (BRINDLEWOOD_START_REPORT=1); the counters are the medians over the runs of the whole wait and
// of each step's share, "exec" being the time before the program's own clock starts. A second
// benchmark waits for the title frame's first drawn frame: on a program folder without the logo
// files (the black frame, the base group behind the load frame, the game data, then the title),
// and on the built folder with its logos, each shown for its full time; each of its runs follows
// one of the least SDL2 + GL program's, exec to its first frame, as the yardstick of the same run.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/program.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Run {
    double total_ms = -1;
    std::vector<std::pair<std::string, long long>> marks; // step, ms since the process started
};

// Starts the program, waits for its report line, then stops it.
Run run_once(const fs::path& home)
{
    Run run;
    int fds[2];
    if (pipe(fds) != 0)
        return run;
    const auto begin = Clock::now();
    const pid_t pid = bench::start_program(home, fds[1]);
    close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; text.find("start ") == std::string::npos || text.find('\n', text.find("start ")) == std::string::npos;) {
        n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, std::size_t(n));
    }
    const auto end = Clock::now();
    kill(pid, SIGTERM);
    // Whatever else it prints must not block it on a full pipe.
    while (read(fds[0], buffer, sizeof buffer) > 0) {
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const std::size_t at = text.find("start ");
    if (at == std::string::npos)
        return run;
    run.total_ms = std::chrono::duration<double, std::milli>(end - begin).count();
    std::istringstream line(text.substr(at + 6, text.find('\n', at) - at - 6));
    std::string item;
    std::string pending; // "first frame" holds a space
    while (line >> item) {
        const std::size_t eq = item.find('=');
        if (eq == std::string::npos) {
            pending += item + " ";
            continue;
        }
        run.marks.emplace_back(pending + item.substr(0, eq), std::atoll(item.c_str() + eq + 1));
        pending.clear();
    }
    return run;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void BM_ExecToFirstFrame(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X server: run under Xvfb with DISPLAY set");
        return;
    }
    const fs::path home = fs::temp_directory_path() / ("tev-bench-startup-" + std::to_string(getpid()));
    const auto fresh_home = [&] {
        fs::remove_all(home);
        fs::create_directories(home);
    };
    // Writes the binary twins, so the timed runs take the fast path as every later start does.
    fresh_home();
    if (run_once(home).total_ms < 0) {
        state.SkipWithError("the program did not present a frame");
        return;
    }
    std::vector<double> totals;
    std::map<std::string, std::vector<double>> shares;
    std::vector<std::string> order;
    for (auto _ : state) {
        fresh_home();
        const Run run = run_once(home);
        if (run.total_ms < 0 || run.marks.empty()) {
            state.SkipWithError("the program did not present a frame");
            break;
        }
        state.SetIterationTime(run.total_ms / 1000.0);
        totals.push_back(run.total_ms);
        long long before = 0;
        for (const auto& [step, ms] : run.marks) {
            if (!shares.count(step))
                order.push_back(step);
            shares[step].push_back(double(ms - before));
            before = ms;
        }
        // The clock starts at the program's static initialisation: exec and loading come first.
        if (!shares.count("exec"))
            order.push_back("exec");
        shares["exec"].push_back(run.total_ms - double(run.marks.back().second));
    }
    fs::remove_all(home);
    state.counters["median_ms"] = median(totals);
    for (const std::string& step : order) {
        std::string name = step;
        std::replace(name.begin(), name.end(), ' ', '_');
        state.counters[name + "_ms"] = median(shares[step]);
    }
}
BENCHMARK(BM_ExecToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The program's own milliseconds of the mark in its report text ("first frame=" in the start line,
// "title="); -1 when missing.
double report_mark(const std::string& text, const std::string& mark)
{
    const std::size_t at = text.find(mark + "=");
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at + mark.size() + 1);
}

// Milliseconds from exec to the program's "title=" line; -1 when it did not come within a minute.
// first_to_title: from its first presented frame to the title's, by its own clock.
double run_to_title(const fs::path& home, const char* exe, double* first_to_title = nullptr)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const auto begin = Clock::now();
    const pid_t pid = bench::start_program(home, fds[1], exe);
    close(fds[1]);
    std::string text;
    char buffer[4096];
    double result = -1;
    while (Clock::now() - begin < std::chrono::seconds(60)) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0)
            continue;
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, std::size_t(n));
        if (text.find("title=") != std::string::npos && text.find('\n', text.find("title=")) != std::string::npos) {
            result = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
            if (first_to_title)
                *first_to_title = report_mark(text, "title") - report_mark(text, "first frame");
            break;
        }
    }
    kill(pid, SIGTERM);
    while (read(fds[0], buffer, sizeof buffer) > 0) {}
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return result;
}

// A program folder of links to the built one, less its logos, with a copy of the executable (the
// folder of /proc/self/exe is the program folder).
fs::path folder_without_logos(const fs::path& where)
{
    const fs::path built = fs::path(BRINDLEWOOD_EXE).parent_path();
    const fs::path exe_name = fs::path(BRINDLEWOOD_EXE).filename();
    fs::create_directories(where);
    for (const fs::directory_entry& e : fs::directory_iterator(built)) {
        const fs::path name = e.path().filename();
        if (name != "iface" && name != exe_name)
            fs::create_symlink(e.path(), where / name);
    }
    fs::copy_file(BRINDLEWOOD_EXE, where / exe_name);
    return where / exe_name;
}

// Exec of the least SDL2 + GL program (bench_gl_minimal, one frame of one quad) to the line it
// prints once its first frame is presented, in ms (a shell's start included); -1 when it failed.
double gl_minimal_first_frame()
{
    const auto begin = Clock::now();
    FILE* out = popen((std::string(GL_MINIMAL_EXE) + " 1 1 0 1 2>/dev/null").c_str(), "r");
    if (!out)
        return -1;
    char line[256];
    const bool printed = std::fgets(line, sizeof line, out) != nullptr;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    return pclose(out) == 0 && printed ? ms : -1;
}

// Arg 0: no logo files; arg 1: the built folder's logos. Each run follows one of the least GL
// program, so that both see the same machine.
void BM_ExecToTitle(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X server: run under Xvfb with DISPLAY set");
        return;
    }
    const fs::path root = fs::temp_directory_path() / ("tev-bench-title-" + std::to_string(getpid()));
    fs::remove_all(root);
    const std::string exe =
        state.range(0) ? std::string(BRINDLEWOOD_EXE) : folder_without_logos(root / "program").string();
    const fs::path home = root / "home";
    std::vector<double> totals;
    std::vector<double> after_first;
    std::vector<double> gl_minimal;
    for (auto _ : state) {
        gl_minimal.push_back(gl_minimal_first_frame());
        fs::remove_all(home);
        fs::create_directories(home);
        double first_to_title = -1;
        const double ms = run_to_title(home, exe.c_str(), &first_to_title);
        after_first.push_back(first_to_title);
        if (ms < 0) {
            state.SkipWithError("the program did not show its title");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        totals.push_back(ms);
    }
    fs::remove_all(root);
    state.counters["median_ms"] = median(totals);
    state.counters["first_frame_to_title_ms"] = median(after_first);
    state.counters["gl_minimal_first_frame_ms"] = median(gl_minimal);
}
BENCHMARK(BM_ExecToTitle)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
