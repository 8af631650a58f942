#pragma once

// The services a drawing benchmark or test runs under: the linked registration blocks, the
// mainframe, resource manager and skin, a window without a platform window on a desktop of the
// caller's choice, and the draw service on the device the driver factory makes (the OpenGL device
// when it is empty). RecScene is the same over the recording device, draws counted, not kept.
// Header-only, so that programs that do not draw link none of it.

#include <cstdint>

#include "engine/app/mainframe.h"
#include "engine/base/tstream.h"
#include "engine/render/dxdraw.h"
#include "engine/res/res.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinnode.h"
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
        StringStream text("dxdraw { name dxdraw }\n"
                          "win { name win\n fullscreen false\n color_depth 32\n size \"(1024,768)\"\n fixed true }\n");
        SkinDocument doc;
        doc.read_text(text.stream());
        Skin::instance()->root().merge(*doc.root());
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

    Artist* artist = nullptr;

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

    Artist* artist = nullptr;
    std::uint64_t vertices() const { return m_adapter.device->vertex_count(); }

private:
    gfx::RecAdapter m_adapter;
    DrawScene m_scene;
};

} // namespace tev::test
