#include "engine/app/application.h"
#include "engine/app/mainframe.h"
#include "engine/res/res.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/messagedialog.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"
#include "game/data/gamedata.h"
#include "game/screens/loadwatch.h"
#include "game/screens/notice.h"
#include "game/screens/talkdlg.h"
#include "game/service/game.h"
#include "game/service/noticepath.h"

// The game service's construction, start and stop, its talk dialog, and the points of the play at
// which it saves.

namespace tev {

Game::Game() : Shell(), m_tooltip(nullptr) { s_instance = this; }

Game::Game(const SkinPath& node, const SharedPtr<UI>& ui) : Shell(node, ui), m_tooltip(nullptr)
{
    s_instance = this;
    m_talk_dlg = SharedPtr<TalkDlg>(new TalkDlg(CIIndependent(SkinPath("dialogs.talk"))));
    m_talk_control = m_talk_dlg.get();
}

Game::~Game()
{
    if (s_instance == this)
        s_instance = nullptr;
    leave();
    m_talk_control = nullptr;
    m_tooltip.detach_from_parent();
    m_tooltip.set_cover(nullptr);
    m_talk_dlg = nullptr;
}

void Game::start()
{
    if (Res* res = Res::instance(); res && !m_sounds_silenced) {
        res->push_fallback(silence_unloadable_sample);
        m_sounds_silenced = true;
    }
    Shell::start();
    // The loop sleeps until its next task is due, paused or not: here a sleep wakes on time, so
    // running the tasks back to back only burns a core (the draw task keeps to the display).
    if (m_sleep_mode != 0)
        set_sleep_mode(0);
    const int loaded = m_profiles.load(profiles_file().str());
    m_profiles_broken = loaded == ProfileManager::lr_damaged;
    m_profiles_unreadable = loaded == ProfileManager::lr_unreadable;
    sign_deffered(m_profiles.m_save_failed, this, [this](int error) { tell_save_failed(error); });
    RootControl* root = m_ui->root();
    root->attach(m_talk_dlg.get());
    m_tooltip.set_path(SkinPath("controls.tooltip"));
    // A talk lies over the screens, and a tooltip of what lies beneath would cover its words.
    m_tooltip.set_cover(m_talk_dlg.get());
    root->attach(&m_tooltip);
}

void Game::stop()
{
    m_tooltip.detach_from_parent();
    m_tooltip.set_cover(nullptr);
    if (m_talk_dlg)
        m_talk_dlg->detach_from_parent();
    // The frames read the game data and the profile as they go: they leave before either.
    while (m_frame_manager.top())
        m_frame_manager.pop(nullptr, FrameFade());
    m_profiles.m_save_failed.disconnect_owner(this);
    Shell::stop();
    GameData::unload();
    if (Res* res = Res::instance(); res && m_sounds_silenced)
        res->pop_fallback();
    m_sounds_silenced = false;
    // The last save failed: the session's progress is lost, which the exit code says.
    Application* application = Application::instance();
    if (!save_at(SavePoint::service_stopped) && m_profiles.save_error() && application)
        application->set_exit_code(2);
}

bool Game::saves_at(SavePoint point)
{
    switch (point) {
    case SavePoint::menu_left:
    case SavePoint::map_started:
    case SavePoint::room_chosen:
    case SavePoint::mission_won:
    case SavePoint::location_entered:
    case SavePoint::mission_started:
    case SavePoint::profile_created:
    case SavePoint::options_accepted:
    case SavePoint::exit_chosen: return true;
    // The level in play is already kept in the profile; the next point saves it.
    case SavePoint::level_menu_left: return false;
    // After an emergency the file is left as it was.
    case SavePoint::service_stopped: {
        const Application* application = Application::instance();
        return !application || application->exit_code() == 0;
    }
    }
    return false;
}

bool Game::save_at(SavePoint point) { return !saves_at(point) || m_profiles.save(); }

void Game::tell_profile_notices(Control* parent)
{
    Mainframe* mainframe = Mainframe::instance();
    if (!parent || !mainframe)
        return;
    if (m_profiles_broken && !mainframe->stopped()) {
        m_profiles_broken = false;
        MessageDialog broken(CIIndependent(SkinPath("dialogs.profile_broken")));
        set_path_var(broken, "file", m_profiles.kept_as());
        broken.run_modal(parent);
    }
    if (m_profiles_unreadable && !mainframe->stopped()) {
        m_profiles_unreadable = false;
        MessageDialog unreadable(CIIndependent(SkinPath("dialogs.profile_unreadable")));
        set_path_var(unreadable, "file", m_profiles.m_file);
        unreadable.set_var("cause", profile_error_words(m_profiles.read_error()));
        unreadable.run_modal(parent);
    }
}

void Game::tell_save_failed(int error)
{
    Mainframe* mainframe = Mainframe::instance();
    if (!mainframe || mainframe->stopped() || !m_ui || !m_ui->root())
        return;
    MessageDialog told(CIIndependent(SkinPath("dialogs.save_failed")));
    told.set_var("cause", profile_error_words(error));
    run_notice(told, m_ui->root());
}

void Game::quit()
{
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->stop();
}

StrCache Game::run_talk(const TalkData& record, bool wait)
{
    TalkDlg* dialog = m_talk_dlg.get();
    if (!dialog)
        return StrCache();
    dialog->set_replies(record.m_replies);
    dialog->set_complete(record.m_complete);
    for (const TalkPhrase& phrase : record.m_phrases)
        dialog->add_phrase(phrase);
    return dialog->run(wait);
}

void Game::give_talk_sprite(const SharedPtr<Sprite>& sprite)
{
    if (m_talk_dlg)
        m_talk_dlg->set_talk_sprite(sprite);
}

Game* start_game_service(const SkinPath& node, const SharedPtr<UI>& ui)
{
    Game* game = new Game(node, ui);
    Mainframe::instance()->register_service(SharedPtr<Service>(game));
    return game;
}

void stop_game_service()
{
    Mainframe* mainframe = Mainframe::instance();
    Game* game = Game::instance();
    if (!mainframe || !game)
        return;
    for (const SharedPtr<Service>& service : mainframe->services()) {
        if (service.get() == game) {
            const SharedPtr<Service> keep = service;
            mainframe->unregister_service(keep);
            return;
        }
    }
}

} // namespace tev
