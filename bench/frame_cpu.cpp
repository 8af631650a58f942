// CPU per presented frame: the real program at the board of mission 101 against the least an
// SDL2 + OpenGL 3.3 program does for the same quads in the same draw calls (bench_gl_minimal, given
// the program's own statistics), run alternately in one process so both see the same machine.
// Needs an X server (DISPLAY; Xvfb with a window manager). Counters per presented frame: the main
// thread's CPU time of each (ms), their ratio (pooled over the rounds, and the median and range of
// the rounds' own ratios), the program's whole-process CPU time, its draw calls
// and quads, the frame rates, and the load average beside them.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/program.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWarm = 120;
constexpr int kFrames = 300;
// The yardstick's own CPU per frame swings by a quarter from run to run on a shared machine; five
// rounds give a median beside the pooled ratio.
constexpr int kRounds = 5;

// "key value" pairs of a report line.
using Report = std::map<std::string, double>;

Report parse(const std::string& text, const char* head)
{
    Report r;
    const std::size_t at = text.rfind(head);
    if (at == std::string::npos)
        return r;
    std::istringstream words(text.substr(at, text.find('\n', at) - at));
    std::string key;
    double value = 0;
    while (words >> key >> value)
        r[key] = value;
    return r;
}

std::string read_all(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, std::size_t(n));
    return text;
}

Report run_program(const fs::path& home)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    setenv("BRINDLEWOOD_FRAME_REPORT", (std::to_string(kWarm) + "," + std::to_string(kFrames)).c_str(), 1);
    const pid_t pid = bench::start_program(home, fds[1]);
    unsetenv("BRINDLEWOOD_FRAME_REPORT");
    close(fds[1]);
    const std::string text = read_all(fds[0]);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return parse(text, "frames ");
}

Report run_minimal(double quads, double calls)
{
    const std::string command = std::string(GL_MINIMAL_EXE) + " " + std::to_string(int(quads + 0.5)) + " " +
        std::to_string(int(calls + 0.5)) + " " + std::to_string(kWarm) + " " + std::to_string(kFrames);
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return {};
    const std::string text = read_all(fileno(p));
    pclose(p);
    return parse(text, "frames ");
}

double load_average()
{
    std::ifstream in("/proc/loadavg");
    double one = 0;
    in >> one;
    return one;
}

void BM_FrameCpu(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X server with a window manager: DISPLAY is not set");
        return;
    }
    const fs::path home = fs::temp_directory_path() / ("tev-bench-frame-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    double game_main = 0, game_process = 0, game_wall = 0, dips = 0, quads = 0;
    double min_main = 0, min_wall = 0;
    int rounds = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        for (int i = 0; i < kRounds; ++i) {
            const Report game = run_program(home);
            if (!game.count("main_cpu_ms")) {
                state.SkipWithError("the program gave no frame report");
                break;
            }
            const double n = game.at("frames");
            const Report minimal = run_minimal(game.at("quads") / n, game.at("dips") / n);
            if (!minimal.count("main_cpu_ms")) {
                state.SkipWithError("bench_gl_minimal gave no report");
                break;
            }
            const double main_ms = game.at("main_cpu_ms") / n;
            const double minimal_ms = minimal.at("main_cpu_ms") / minimal.at("frames");
            game_main += main_ms;
            game_process += game.at("process_cpu_ms") / n;
            game_wall += game.at("wall_ms") / n;
            dips += game.at("dips") / n;
            quads += game.at("quads") / n;
            min_main += minimal_ms;
            ratios.push_back(main_ms / minimal_ms);
            min_wall += minimal.at("wall_ms") / minimal.at("frames");
            ++rounds;
        }
    }
    fs::remove_all(home);
    if (rounds == 0)
        return;
    const double k = 1.0 / rounds;
    state.counters["game_main_ms"] = game_main * k;
    state.counters["minimal_main_ms"] = min_main * k;
    state.counters["ratio"] = game_main / min_main;
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_max"] = ratios.back();
    state.counters["game_process_ms"] = game_process * k;
    state.counters["dips"] = dips * k;
    state.counters["quads"] = quads * k;
    state.counters["game_fps"] = 1000.0 / (game_wall * k);
    state.counters["minimal_fps"] = 1000.0 / (min_wall * k);
    state.counters["load_avg_1min"] = load_average();
}
BENCHMARK(BM_FrameCpu)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
