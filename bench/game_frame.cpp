// One frame of the match-3 screen on a running level: the full 22 x 17 normal board (plates of
// state 2 on every cell, a ten-minute limit) in the game frame, its update (the field's step on
// the play frame's clock) and its draw into the recording device (draws counted, not kept), as the
// play frame's tick and the UI's draw task run them. The level's start is outside the timing. The
// target is under 2 ms a frame on one core. Then the level's start alone, which the frame's own
// files add to.
#include <benchmark/benchmark.h>

#include "bench/levelworld.h"
#include "engine/app/mainframe.h"
#include "engine/render/artist.h"
#include "engine/render/dxdraw.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/ui.h"
#include "game/screens/gameframe.h"
#include "platform/gfx/recdevice.h"
#include "tests/support/blocktables.h"
#include "tests/support/testwindow.h"

namespace {

using namespace tev;
using namespace tev::test;
using namespace bench_level;

// The frame's step as the play frame's tick makes it: the update after a 10 ms step.
class BenchFrame : public GameFrame {
public:
    using GameFrame::GameFrame;
    void step(int dt)
    {
        m_dt = dt;
        m_game_time += dt;
        update();
    }
};

void BM_GameFrame(benchmark::State& state)
{
    LevelWorld world;
    world.start_level(LevelSpec{.level = 9504, .kind = gk_normal, .text = full_board(), .time_limit = 600000});
    // The window, the UI (whose service brings the controls' skin) and the recording device.
    Skin::instance()->root().merge(*parse_skin(
        "bf_window { name bf_window\n fullscreen false\n color_depth 32\n size \"(1024,768)\"\n fixed true }\n"
        "bf_ui { name bf_ui\n hw_cursor false\n dblclick_time 400\n root_control : control { } }\n"
        "bf_dxdraw { name dxdraw }\n"));
    SharedPtr<Window> window(new TestWindow(SkinPath("bf_window"), {1920, 1080, 32, 60}));
    window->initialize();
    SharedPtr<UI> ui(new UI(SkinPath("bf_ui"), window, nullptr));
    Mainframe::instance()->register_service(ui);
    gfx::RecAdapter adapter;
    gfx::set_driver_factory([&adapter] { return gfx::create_rec_driver(adapter); });
    DXDraw::start_service(SkinPath("bf_dxdraw"), window);
    adapter.device->set_keep_draws(false);
    Artist& artist = *DXDraw::instance()->get_screen(window);

    SharedPtr<BenchFrame> frame(new BenchFrame(9504, nullptr, true, CIIndependent(SkinPath("frames.game_frame"))));
    frame->start_level();
    // Into play: the fly-in over.
    for (int t = 0; t < 10000 && frame->field()->m_state != 2; t += 10)
        frame->step(10);
    if (frame->field()->m_state != 2)
        state.SkipWithError("the level did not start");
    std::uint64_t vertices = adapter.device->vertex_count();
    for (auto _ : state) {
        frame->step(10);
        artist.begin_scene();
        frame->render(artist);
        artist.end_scene();
    }
    state.counters["vertices/frame"] =
        double(adapter.device->vertex_count() - vertices) / double(std::max<std::int64_t>(state.iterations(), 1));
    frame = nullptr;
    Mainframe::instance()->unregister_all();
    gfx::set_driver_factory({});
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The board's start as the map or a location pushes it: the frame built from its skin and its level
// started (the map read, the field filled, what the frame's panels and informers show loaded),
// with the files already loaded by an earlier start, as they are from the second mission on.
void BM_GameFrameStart(benchmark::State& state)
{
    LevelWorld world;
    world.start_level(LevelSpec{.level = 9504, .kind = gk_normal, .text = full_board(), .time_limit = 600000});
    Skin::instance()->root().merge(*parse_skin(
        "bs_window { name bs_window\n fullscreen false\n color_depth 32\n size \"(1024,768)\"\n fixed true }\n"
        "bs_ui { name bs_ui\n hw_cursor false\n dblclick_time 400\n root_control : control { } }\n"));
    SharedPtr<Window> window(new TestWindow(SkinPath("bs_window"), {1920, 1080, 32, 60}));
    window->initialize();
    SharedPtr<UI> ui(new UI(SkinPath("bs_ui"), window, nullptr));
    Mainframe::instance()->register_service(ui);
    for (auto _ : state) {
        SharedPtr<BenchFrame> frame(new BenchFrame(9504, nullptr, true, CIIndependent(SkinPath("frames.game_frame"))));
        frame->start_level();
        if (frame->unplayable())
            state.SkipWithError("the level did not start");
        benchmark::DoNotOptimize(frame.get());
    }
    Mainframe::instance()->unregister_all();
}
BENCHMARK(BM_GameFrameStart)->Unit(benchmark::kMillisecond);

} // namespace

const tev::test::FolderBlocks bench_blocks(__FILE__, [] { return tev::test::field_blocks(); });
