#pragma once

// The services a drawing benchmark or test runs under: the linked registration blocks, the
// mainframe, resource manager and skin, a window without a platform window on a desktop of the
// caller's choice, and the draw service on the device the driver factory makes (the OpenGL device
// when it is empty). RecScene is the same over the recording device, draws counted, not kept.
// Header-only, so that programs that do not draw link none of it.

#include <cstdint>
#include <string>

#include "engine/app/mainframe.h"
#include "engine/base/tstream.h"
#include "engine/render/dxdraw.h"
#include "engine/res/res.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinnode.h"
#include "engine/render/artist.h"
#include "engine/sprites/sprite.h"
#include "platform/gfx/recdevice.h"
#include "tests/support/blocks.h"
#include "tests/support/testwindow.h"

namespace tev::test {

class DrawScene {
public:
    explicit DrawScene(VideoMode desktop = {1920, 1080, 32, 60}, gfx::DriverFactory driver = {})
    {
        register_blocks();
        Skin::startup_actions().clear();
        Mainframe::create();
        Res::start_service();
        Skin::start_service();
        attach("dxdraw { name dxdraw }\n"
               "win { name win\n fullscreen false\n color_depth 32\n size \"(1024,768)\"\n fixed true }\n");
        gfx::set_driver_factory(std::move(driver));
        m_window = SharedPtr<Window>(new TestWindow(SkinPath("win"), desktop));
        m_window->initialize();
        DXDraw::start_service(SkinPath("dxdraw"), m_window);
        artist = DXDraw::instance()->get_screen(m_window);
    }
    ~DrawScene()
    {
        Mainframe::instance()->unregister_all();
        Mainframe::destroy();
        gfx::set_driver_factory({});
    }
    DrawScene(const DrawScene&) = delete;
    DrawScene& operator=(const DrawScene&) = delete;

    // Skin nodes from a document text, merged into the skin's root.
    static void attach(const std::string& text)
    {
        StringStream s(text);
        SkinDocument doc;
        doc.read_text(s.stream());
        Skin::instance()->root().merge(*doc.root());
    }

    Artist* artist = nullptr;
    const SharedPtr<Window>& window() const { return m_window; }

private:
    SharedPtr<Window> m_window;
};

class RecScene {
public:
    RecScene() : m_scene({1920, 1080, 32, 60}, [this] { return gfx::create_rec_driver(m_adapter); })
    {
        m_adapter.device->set_keep_draws(false);
        artist = m_scene.artist;
    }

    static void attach(const std::string& text) { DrawScene::attach(text); }

    Artist* artist = nullptr;
    std::uint64_t vertices() const { return m_adapter.device->vertex_count(); }
    const SharedPtr<Window>& window() const { return m_scene.window(); }

private:
    gfx::RecAdapter m_adapter;
    DrawScene m_scene;
};

// One quad over the sprite's rectangle with the whole image's coordinates, as an image sprite
// without a texture builds and submits it.
class QuadSprite : public Sprite {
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

} // namespace tev::test
