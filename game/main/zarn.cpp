#include "game/main/zarn.h"

#include "engine/app/apiwindow.h"
#include "engine/app/mainframe.h"
#include "engine/base/signal.h"
#include "engine/render/artist.h"
#include "engine/render/dxdraw.h"
#include "engine/res/res.h"
#include "engine/res/reshandle.h"
#include "engine/skin/dictionary.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinreader.h"
#include "engine/sound/audio.h"
#include "engine/sprites/art.h"
#include "engine/sprites/sprite.h"

namespace tev {

namespace {
// About the display's refresh; presenting waits for the vertical blank where it is on.
constexpr int frame_period_ms = 16;
} // namespace

Zarn::Zarn() : Application("Velmora", "Brindlewood", "1.0.0") {}

Zarn::~Zarn() = default;

void Zarn::start()
{
    Application::start();
    Res::start_service();
    Skin::start_service();

    ResHandle<Dictionary> dictionary("skin/main/dic__" + Res::instance()->language() + ".xml");
    if (Dictionary* words = dictionary.get())
        words->make_current();

    m_window = APIWindow::start_service("brindlewood.window");
    // Until the shell takes it over: closing the window quits.
    sign_instant(m_window->close_signal, this, [] {
        if (Mainframe* mainframe = Mainframe::instance())
            mainframe->stop();
    });
    Audio::start_service("audio");
    Art::start_service();
    DXDraw::start_service("dxdraw", SharedPtr<Window>(m_window));
    m_screen = DXDraw::instance()->get_screen(SharedPtr<Window>(m_window));

    m_scene = SharedPtr<Sprite>(create_sprite<Sprite>(SkinPath("brindlewood.showcase")));
    m_presented = false;
    m_frame_task = Mainframe::instance()->add_task([this] { draw_frame(); }, 0, frame_period_ms,
                                                   Mainframe::periodic);
}

void Zarn::draw_frame()
{
    if (!m_screen)
        return;
    if (m_scene)
        SpriteBase::tick(*m_scene, Mainframe::instance()->clock().now());
    if (!m_screen->begin_scene())
        return;
    m_screen->clear(Color(0, 0, 0, 1));
    if (m_scene)
        m_scene->draw(*m_screen);
    m_screen->end_scene();
    if (!m_presented) {
        m_presented = true;
        if (m_first_frame)
            m_first_frame();
    }
}

void Zarn::stop()
{
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(m_frame_task);
    m_frame_task = 0;
    m_scene = SharedPtr<Sprite>();
    // The prototypes were read from this run's skin and hold its textures.
    drop_sprite_prototypes();
    m_screen = nullptr;
    DXDraw::stop_service();
    Art::stop_service();
    Audio::stop_service();
    APIWindow::stop_service(m_window);
    m_window = nullptr;
    Skin::stop_service();
    Res::stop_service();
    Mainframe::destroy();
}

} // namespace tev
