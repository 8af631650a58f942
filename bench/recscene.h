#pragma once

// The services a drawing benchmark runs under: mainframe, resource manager, skin, a 1024 × 768
// window without a platform window, and the draw service on the recording device (draws counted,
// not kept).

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
#include "platform/gfx/recdevice.h"
#include "tests/support/testwindow.h"

namespace tev::bench {

// The tests' window double, on a desktop of the given mode.
class BenchWindow : public test::TestWindow {
public:
    explicit BenchWindow(const SkinPath& path, VideoMode desktop = {1920, 1080, 32, 60}) : TestWindow(path, desktop)
    {
    }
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
