#pragma once

// The services a drawing benchmark runs under: mainframe, resource manager, skin, a 1024 × 768
// window without a platform window, and the draw service on the recording device (draws counted,
// not kept); and the one-quad image sprite the drawing benchmarks draw.

#include <cstdint>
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
#include "engine/sprites/sprite.h"
#include "platform/gfx/recdevice.h"

namespace tev::bench {

// One quad over the sprite's rectangle with the whole image's coordinates, as an image sprite
// without a texture builds and submits it.
class BenchImage : public Sprite {
public:
    void build_quads() override
    {
        SpriteQuad* q = set_quad_count(1);
        const Rect<float> r = local_rect();
        q->v[0] = Vertex(r.x, r.y, m_color, 0, 0);
        q->v[1] = Vertex(r.x + r.width, r.y, m_color, 1, 0);
        q->v[2] = Vertex(r.x + r.width, r.y + r.height, m_color, 1, 1);
        q->v[3] = Vertex(r.x, r.y + r.height, m_color, 0, 1);
    }
    void draw_self(Artist& artist) override
    {
        Sprite::draw_self(artist);
        artist.draw_quad(quads()[0].v);
    }
};

// A window service without a platform window, on a desktop of the given mode.
class BenchWindow : public Window {
public:
    explicit BenchWindow(const SkinPath& path, VideoMode desktop = {1920, 1080, 32, 60})
        : Window(path), m_desktop(desktop)
    {
    }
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
        mode = m_desktop;
        return true;
    }
    void query_video_modes(std::vector<VideoMode>& modes) override { modes = {m_desktop}; }

private:
    VideoMode m_desktop;
};

class RecScene {
public:
    RecScene()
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
    ~RecScene()
    {
        Mainframe::instance()->unregister_all();
        Mainframe::destroy();
        gfx::set_driver_factory({});
    }
    RecScene(const RecScene&) = delete;
    RecScene& operator=(const RecScene&) = delete;

    Artist* artist = nullptr;
    std::uint64_t vertices() const { return m_adapter.device->vertex_count(); }

private:
    gfx::RecAdapter m_adapter;
    SharedPtr<Window> m_window;
};

} // namespace tev::bench
