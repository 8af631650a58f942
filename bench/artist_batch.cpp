// The Artist batching quads into the recording device (draws counted, not kept), through the draw
// service and its screen as the game uses them. Items are vertices; the target is 20 million a
// second on one core.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/app/window.h"
#include "engine/base/registerall.h"
#include "engine/base/tstream.h"
#include "engine/render/dxartist.h"
#include "engine/render/dxdraw.h"
#include "engine/res/res.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinnode.h"
#include "platform/gfx/recdevice.h"

namespace {

using namespace tev;

// A window service without a platform window.
class BenchWindow : public Window {
public:
    explicit BenchWindow(const SkinPath& path) : Window(path) {}
    void set_cursor(Cursor*) override {}
    Vector2<int> cursor_position() override { return {}; }
    void set_cursor_position(Vector2<int>) override {}
    void capture() override {}
    void release_capture() override {}
    void show(bool) override {}
    bool is_visible() override { return true; }
    bool is_active() override { return true; }

protected:
    bool query_desktop_mode(VideoMode& mode) override
    {
        mode = {1920, 1080, 32, 60};
        return true;
    }
    void query_video_modes(std::vector<VideoMode>& modes) override { modes = {{1920, 1080, 32, 60}}; }
};

// Mainframe, resource manager, skin, a 1024 × 768 window and the draw service on the recording device.
class Scene {
public:
    Scene()
    {
        register_all();
        Skin::startup_actions().clear();
        Mainframe::create();
        Res::start_service();
        Skin::start_service();
        StringStream text("dxdraw { name dxdraw }\n"
                          "win { name win\n fullscreen false\n color_depth 32\n size \"(1024,768)\"\n fixed true }\n");
        SkinDocument doc;
        doc.read_text(text.stream());
        Skin::instance()->root().merge(*doc.root());
        gfx::set_driver_factory([this] { return gfx::create_rec_driver(m_adapter); });
        m_window = SharedPtr<Window>(new BenchWindow(SkinPath("win")));
        m_window->initialize();
        DXDraw::start_service(SkinPath("dxdraw"), m_window);
        m_adapter.device->set_keep_draws(false);
        artist = DXDraw::instance()->get_screen(m_window);
    }
    ~Scene()
    {
        Mainframe::instance()->unregister_all();
        Mainframe::destroy();
        gfx::set_driver_factory({});
    }

    Artist* artist = nullptr;
    std::uint64_t vertices() const { return m_adapter.device->vertex_count(); }

private:
    gfx::RecAdapter m_adapter;
    SharedPtr<Window> m_window;
};

constexpr int k_quads = 20000;

// Plain quads of one texture state: the bare batching rate.
void BM_ArtistQuads(benchmark::State& state)
{
    Scene scene;
    Artist& a = *scene.artist;
    const Color c(1.0f, 0.5f, 0.25f, 0.75f);
    for (auto _ : state) {
        a.begin_scene();
        for (int i = 0; i < k_quads; ++i) {
            const float x = float(i % 1000);
            const float y = float(i / 1000) * 30.0f;
            const Vertex v[4] = {{x, y, c, 0, 0}, {x + 32, y, c, 1, 0}, {x + 32, y + 32, c, 1, 1}, {x, y + 32, c, 0, 1}};
            a.draw_quad(v);
        }
        a.end_scene();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * k_quads * 4);
    state.counters["device_vertices"] = double(scene.vertices());
}
BENCHMARK(BM_ArtistQuads)->Unit(benchmark::kMillisecond);

// As sprites draw: each quad under its own pushed transform and colour.
void BM_ArtistSpriteQuads(benchmark::State& state)
{
    Scene scene;
    Artist& a = *scene.artist;
    const Color white(1, 1, 1, 1);
    const Vertex v[4] = {{0, 0, white, 0, 0}, {32, 0, white, 1, 0}, {32, 32, white, 1, 1}, {0, 32, white, 0, 1}};
    for (auto _ : state) {
        a.begin_scene();
        for (int i = 0; i < k_quads; ++i) {
            a.push_transform();
            a.multiply_transform(Matrix3::from_transform({1.0f, 1.0f}, float(i) * 0.001f,
                                                         {float(i % 1000), float(i / 1000) * 30.0f}));
            a.push_color(Color(1.0f, 1.0f, 1.0f, float(i % 256) / 255.0f));
            a.draw_quad(v);
            a.pop_color();
            a.pop_transform();
        }
        a.end_scene();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * k_quads * 4);
}
BENCHMARK(BM_ArtistSpriteQuads)->Unit(benchmark::kMillisecond);

} // namespace
