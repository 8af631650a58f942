/*
 * Runs the program's opening as one blocking sequence. Attaching the frame posts a one-shot task
 * rather than opening dialogs at once; that task makes modal calls, each returning when its dialog
 * ends, and then takes the frame off the stack. The task's handle tells whether the sequence is
 * still pending. Meanwhile the frame answers text lookups and refreshes them when the profile
 * manager signals a change.
 */
#include "game/screens/titleframe.h"

#include "engine/app/application.h"
#include "engine/app/mainframe.h"
#include "engine/render/artist.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/messagedialog.h"
#include "engine/ui/ui.h"
#include "game/data/gamehost.h"
#include "game/data/profile.h"
#include "game/data/profilemanager.h"
#include "game/screens/maindlg.h"
#include "game/screens/newprofiledlg.h"
#include "game/screens/selectprofiledlg.h"

namespace tev {

TitleFrame::TitleFrame() : TitleFrame(CIIndependent(SkinPath("frames.title_frame"))) {}

TitleFrame::TitleFrame(ControlIniter* initer) : Frame(initer) {}

TitleFrame::~TitleFrame()
{
    // The posted task captures this, so a frame destroyed before the scheduler step must withdraw
    // it. Once the task has started, the handle is 0 and there is nothing to remove.
    if (Mainframe* mainframe = Mainframe::instance(); mainframe && m_title_task)
        mainframe->remove_task(m_title_task);
    detach_from_parent();
}

bool TitleFrame::find_var(const std::string& name, std::string& value) const
{
    if (name == "profile_name") {
        const ProfileManager* profiles = game_profiles();
        value = profiles ? profiles->m_current_name : std::string();
        return true;
    }
    if (name == "version_name") {
        const Application* application = Application::instance();
        value = application ? application->version() : std::string();
        return true;
    }
    return Frame::find_var(name, value);
}

void TitleFrame::on_attach()
{
    Frame::on_attach();
    if (ProfileManager* profiles = game_profiles())
        sign_deffered(profiles->m_changed, this, [this] { refresh_vars(); });
    // Owned by no control: the flow is the program's life and must outlive whatever the frame's
    // own tasks go through.
    if (Mainframe* mainframe = Mainframe::instance(); mainframe && !m_title_task)
        m_title_task = mainframe->add_task(
            [this] {
                // Cleared first: run_title stays inside modal dialogs, and a handle left set would
                // make the destructor remove a task that has already begun.
                m_title_task = 0;
                run_title();
            },
            0, 0, Mainframe::run_once);
}

void TitleFrame::on_detach()
{
    if (ProfileManager* profiles = game_profiles())
        profiles->m_changed.disconnect_owner(this);
    Frame::on_detach();
}

void TitleFrame::run_title()
{
    Mainframe* mainframe = Mainframe::instance();
    GameHost* game = GameHost::instance();
    ProfileManager* profiles = game_profiles();
    if (game)
        game->tell_profile_notices(this);
    if (profiles && !profiles->m_current && !mainframe->stopped()) {
        if (profiles->m_profiles.empty()) {
            NewProfileDlg creation(true, CIIndependent(SkinPath("dialogs.new_profile")));
            creation.run_modal(this);
            // A slow machine draws its cursor better in hardware.
            const Artist* screen = m_ui ? m_ui->screen() : nullptr;
            // m_current is still null if the dialog ended without a profile. With slow_fps at 50,
            // a rate of 49 turns the hardware cursor on and 50 does not.
            if (Profile* made = profiles->m_current; made && screen && screen->fps() < slow_fps) {
                made->ui.hardware_cursor = true;
                made->ui.apply();
            }
        } else {
            SelectProfileDlg select(CIIndependent(SkinPath("dialogs.select_profile")));
            select.run_modal(this);
        }
    }
    // Asked again because the program may have been stopped while a profile dialog was open.
    if (!mainframe->stopped()) {
        MainDlg menu(CIIndependent(SkinPath("dialogs.main")));
        menu.run_modal(this);
    }
    // The frame may have left the stack during the modal calls, so it pops itself only if still
    // there.
    if (m_manager && m_manager->contains(this))
        m_manager->pop(this, FrameFade());
}

} // namespace tev
