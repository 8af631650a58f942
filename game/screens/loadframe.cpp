/*
 * Runs a preload behind a progress bar. Attaching only queues run as a one-shot task; run lets a
 * fade in progress finish, loads while on_progress moves the bar and lets the mainframe wait a
 * little, then pops the frame.
 */
#include "game/screens/loadframe.h"

#include <cmath>

#include "engine/app/mainframe.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/framemanager.h"

namespace tev {

namespace {
const StrCache& k_common()
{
    static const StrCache name("common");
    return name;
}
} // namespace

LoadFrame::LoadFrame(const Res::Filter& filter, ControlIniter* initer)
    : Frame(initer),
      m_filter(filter),
      m_progress(CIChild(this, StrCache("progress")))
{}

LoadFrame::~LoadFrame() { detach_from_parent(); }

void LoadFrame::on_attach()
{
    Frame::on_attach();
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->add_task([this] { run(); }, owner_id(this), 0, Mainframe::run_once);
}

void LoadFrame::run()
{
    m_progress.set_total(100);
    m_progress.layout_shares();
    Mainframe* mainframe = Mainframe::instance();
    mainframe->run_while([this] { return m_manager && m_manager->is_fading(); });
    if (Res* res = Res::instance())
        res->preload(m_filter, [this](float fraction) { return on_progress(fraction); });
    // The frame may have left its manager during the waits above, so membership is checked before
    // the pop.
    if (m_manager && m_manager->contains(this))
        m_manager->pop(this, FrameFade::black_fade(leave_fade, leave_fade));
}

bool LoadFrame::on_progress(float fraction)
{
    // The total is 100, so a share is a percentage: 0.426 rounds to 43.
    m_progress.set_share(static_cast<int>(std::lround(fraction * 100.0f)), k_common());
    Mainframe* mainframe = Mainframe::instance();
    mainframe->wait(report_wait);
    return mainframe->stopped();
}

} // namespace tev
