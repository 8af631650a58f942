// Start-up of the game on its built program folder: from before the type registry is filled to the
// first presented frame (res, skin, dictionary, window, sound, art, draw service, the first scene),
// then the stop. Needs a display (run under xvfb-run); each iteration starts with its own per-user
// folder so no lock or saved state carries over.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/app/mainframe.h"
#include "engine/base/registerall.h"
#include "game/main/zarn.h"
#include "platform/os/os.h"

namespace {

namespace fs = std::filesystem;

void BM_StartToFirstFrame(benchmark::State& state)
{
    const fs::path program = fs::path(BRINDLEWOOD_EXE).parent_path();
    tev::os::set_program_dir_override(program.string() + "/");
    const fs::path home = fs::temp_directory_path() / "tev-bench-startup";
    double worst = 0;
    for (auto _ : state) {
        fs::remove_all(home);
        fs::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        const auto begin = std::chrono::steady_clock::now();
        tev::register_all();
        tev::Zarn app;
        double ms = -1;
        app.set_first_frame_handler([&] {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
            tev::Mainframe::instance()->stop();
        });
        const int code = app.run();
        if (code != 0 || ms < 0) {
            state.SkipWithError("the program did not present a frame");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        if (ms > worst)
            worst = ms;
    }
    state.counters["worst_ms"] = worst;
    fs::remove_all(home);
    tev::os::set_program_dir_override("");
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
