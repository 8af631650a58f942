#include "game/screens/titleframe.h"

#include "engine/app/mainframe.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/ui.h"
#include "engine/window/window.h"
#include "game/data/game.h"
#include "game/data/profile.h"
#include "game/screens/gameframe.h"

namespace tev {

namespace {
constexpr const char* k_default_profile = "default";
} // namespace

TitleFrame::TitleFrame() : Frame(CIIndependent(SkinPath("frames.title_frame"))) {}

TitleFrame::~TitleFrame() { detach_from_parent(); }

void TitleFrame::play()
{
    if (!m_manager || m_manager->top() != this)
        return;
    Game* game = Game::instance();
    if (game && !game->profiles().m_current) {
        ProfileManager& profiles = game->profiles();
        if (!profiles.find(k_default_profile)) {
            profiles.create(k_default_profile);
            // A new profile keeps the window as it is: its own choice comes with the options.
            if (Profile* fresh = profiles.find(k_default_profile); fresh && m_ui && m_ui->window())
                fresh->window.fullscreen = m_ui->window()->fullscreen();
        }
        profiles.select(k_default_profile);
    }
    if (Profile* profile = Profile::current(); profile && !profile->game_started())
        profile->new_game();
    // Made in a statement of its own: the initialiser configures the frame when it goes, which
    // must be before the modal run, at whose end the frame is gone.
    const SharedPtr<Frame> level(
        new GameFrame(first_mission, nullptr, true, CIIndependent(SkinPath("frames.game_frame"))));
    m_manager->push_modal(FrameFade::black_fade(500, 500), level);
}

void TitleFrame::leave()
{
    if (m_manager && m_manager->contains(this))
        m_manager->pop(this, FrameFade());
}

bool TitleFrame::on_button(Key key, KeyState state)
{
    if (state != ks_press)
        return Frame::on_button(key, state);
    if (key == key_escape && m_manager) {
        // Covered, the title still hears the keys: Escape comes back to it.
        if (Frame* above = m_manager->above(this))
            m_manager->pop(above, FrameFade::black_fade(500, 500));
        else
            leave();
        return true;
    }
    if (key == key_mouse_left) {
        if (Mainframe* mainframe = Mainframe::instance())
            mainframe->add_task([this] { play(); }, owner_id(this), 0, Mainframe::run_once);
        return true;
    }
    return Frame::on_button(key, state);
}

void TitleFrame::on_attached()
{
    Frame::on_attached();
    if (m_ui)
        m_ui->add_key_listener(this);
}

void TitleFrame::on_detach()
{
    if (m_ui)
        m_ui->remove_key_listener(this);
    Frame::on_detach();
}

} // namespace tev
