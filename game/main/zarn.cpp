#include "game/main/zarn.h"

#include "engine/app/apiwindow.h"
#include "engine/app/mainframe.h"
#include "engine/base/signal.h"
#include "engine/render/dxdraw.h"
#include "engine/res/res.h"
#include "engine/res/reshandle.h"
#include "engine/skin/dictionary.h"
#include "engine/skin/skin.h"
#include "engine/sound/audio.h"

namespace tev {

Zarn::Zarn() : Application("Velmora", "Brindlewood", "1.0.0") {}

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
    DXDraw::start_service("dxdraw", SharedPtr<Window>(m_window));
}

void Zarn::stop()
{
    DXDraw::stop_service();
    Audio::stop_service();
    APIWindow::stop_service(m_window);
    m_window = nullptr;
    Skin::stop_service();
    Res::stop_service();
    Mainframe::destroy();
}

} // namespace tev
