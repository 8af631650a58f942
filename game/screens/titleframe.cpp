#include "game/screens/titleframe.h"

#include "engine/app/mainframe.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/ui.h"
#include "engine/window/window.h"
#include "game/data/game.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/quest/quest.h"
#include "game/screens/gameframe.h"
#include "game/screens/locationframe.h"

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
    Profile* profile = Profile::current();
    if (profile && !profile->game_started())
        profile->new_game();
    Quest& quest = GameData::quest();
    if (!quest.m_state.m_started)
        quest.start(nullptr);
    // As the map does: talks are allowed while it is up, and a visit goes to the profile's room.
    struct TalkScreen {
        Game* game;
        explicit TalkScreen(Game* g) : game(g)
        {
            if (game)
                ++game->m_talk_screens;
        }
        ~TalkScreen()
        {
            if (game)
                --game->m_talk_screens;
        }
    } talks(game);
    const int room = profile ? profile->m_current_room : Quest::first_room;
    SharedPtr<LocationFrame> location(new LocationFrame(CIIndependent(SkinPath("frames.location_frame")), room));
    m_manager->push_modal(FrameFade::cross_fade(location->fade_time()), location);
}

void TitleFrame::play_mission()
{
    if (!m_manager || m_manager->top() != this)
        return;
    const int mission = m_next_mission;
    m_next_mission = GameFrame::next_mission(mission);
    m_manager->push_modal(
        FrameFade::black_fade(500, 500),
        SharedPtr<Frame>(new GameFrame(mission, nullptr, true, CIIndependent(SkinPath("frames.game_frame")))));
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
    if (key == key_mouse_left || key == key_mouse_right) {
        if (Mainframe* mainframe = Mainframe::instance())
            mainframe->add_task([this, key] { key == key_mouse_left ? play() : play_mission(); }, owner_id(this), 0,
                                Mainframe::run_once);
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
