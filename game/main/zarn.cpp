#include "game/main/zarn.h"

#include "engine/app/apiwindow.h"
#include "engine/app/mainframe.h"
#include "engine/base/signal.h"
#include "engine/base/system.h"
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
// register_all reaches the animation types through a weak reference only, which takes nothing
// out of the static library: this reference links them, so skin nodes can name emitters.
[[gnu::used]] void (*const keep_animation_types)() = &register_animation_types;
} // namespace

Zarn::Zarn() : Application("Velmora", "Brindlewood", "1.0.0") {}

Zarn::~Zarn() = default;

void Zarn::start()
{
    m_marks.clear();
    const auto mark = [this](const char* step) { m_marks.push_back(Mark{step, timer_ms()}); };
    mark("main");
    Application::start();
    mark("mainframe");
    Res::start_service();
    mark("res");
    Skin::start_service();
    mark("skin");

    ResHandle<Dictionary> dictionary("skin/main/dic__" + Res::instance()->language() + ".xml");
    if (Dictionary* words = dictionary.get())
        words->make_current();
    mark("dictionary");

    m_window = APIWindow::start_service("brindlewood.window");
    // Until the shell takes it over: closing the window quits, and so does its destruction.
    const auto stop = [] {
        if (Mainframe* mainframe = Mainframe::instance())
            mainframe->stop();
    };
    sign_instant(m_window->close_signal, this, stop);
    sign_instant(m_window->destroy_signal, this, stop);
    mark("window");
    Audio::start_service("audio");
    mark("audio");
    Art::start_service();
    mark("art");
    DXDraw::start_service("dxdraw", SharedPtr<Window>(m_window));
    m_screen = DXDraw::instance()->get_screen(SharedPtr<Window>(m_window));
    mark("dxdraw");

    m_scene = SharedPtr<Sprite>(create_sprite<Sprite>(SkinPath("brindlewood.showcase")));
    mark("scene");
    m_presented = false;
    m_frame_task = Mainframe::instance()->add_task([this] { draw_frame(); }, 0, frame_period_ms,
                                                   Mainframe::periodic);
    // The periodic task first runs a period from now: the first frame does not wait for it.
    draw_frame();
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
        m_marks.push_back(Mark{"first frame", timer_ms()});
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
