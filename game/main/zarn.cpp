#include "game/main/zarn.h"

#include "engine/app/mainframe.h"
#include "engine/res/res.h"

namespace tev {

namespace {
// Until the window's message pump takes this over, a task of its own polls for termination
// signals and raise requests.
constexpr int k_pump_period_ms = 10;
}

Zarn::Zarn() : Application("Velmora", "Brindlewood", "1.0.0") {}

void Zarn::start()
{
    Application::start();
    Res::start_service();
    Mainframe::instance()->add_task([] { poll_os_requests(); }, 0, k_pump_period_ms, 0);
}

void Zarn::stop()
{
    Res::stop_service();
    Mainframe::destroy();
}

} // namespace tev
