// The end of a level on the game frame: the field's states, the win or fail effect, the board's
// closing after a win, the time bonus with the drained clock, the adapted time rate, and the
// frame's leaving or the level's restart.
#include <algorithm>
#include <cstdint>

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/sound/audio.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/ui.h"
#include "game/data/gamedata.h"
#include "game/data/gamehost.h"
#include "game/data/levelresult.h"
#include "game/data/profile.h"
#include "game/screens/gameframe.h"
#include "game/screens/talkdlg.h"

namespace tev {

namespace {

bool main_loop_stopped()
{
    const Mainframe* mainframe = Mainframe::instance();
    return !mainframe || mainframe->stopped();
}

void main_loop_wait(int ms)
{
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->wait(ms);
}

} // namespace

void GameFrame::on_effect_event(const SpriteLogic::Event& event)
{
    PlayFrame::on_effect_event(event);
    static const StrCache k_effect_end("effect_end");
    if (event.name == k_effect_end)
        m_effect_done = true;
}

void GameFrame::on_game_state(GameState state)
{
    switch (state) {
    case gs_border_in: {
        static const SkinPath k_go("effects.go");
        show_effect_at(k_go, Vector2<float>(0.0f, 0.0f));
        break;
    }
    case gs_play: {
        const MissionData& mission = GameData::mission(m_mission);
        if (!m_talk_shown && !mission.m_talk.empty()) {
            m_talk_shown = true;
            if (GameHost* game = GameHost::instance())
                game->talk(mission.m_talk, false);
        }
        break;
    }
    case gs_fail:
    case gs_win: begin_end(state); break;
    case gs_gone: finish_end(); break;
    default: break;
    }
}

bool GameFrame::pause_for(int ms, bool skippable)
{
    const SharedPtr<bool> alive = m_alive;
    for (int left = ms; left > 0; left -= wait_step) {
        if (main_loop_stopped() || !is_attached() || (skippable && m_skip))
            break;
        main_loop_wait(std::min(left, wait_step));
        if (!*alive)
            return false;
    }
    return true;
}

bool GameFrame::wait_for_effect()
{
    const SharedPtr<bool> alive = m_alive;
    while (!m_effect_done && !m_skip && !main_loop_stopped()) {
        main_loop_wait(wait_step);
        if (!*alive)
            return false;
    }
    return true;
}

void GameFrame::begin_end(GameState state)
{
    // The screen belongs to the end now.
    set_warning(false);
    set_disabled(true);
    if (ui())
        capture_mouse(1);
    skip_on_press(true);
    if (GameHost* game = GameHost::instance()) {
        if (TalkDlg* talk = game->talk_dialog())
            talk->clear();
    }
    if (Audio* audio = Audio::instance()) {
        MusicRequest music;
        audio->music_state(music);
        music.volume *= 0.5f;
        // The same track at -2 only changes its volume.
        music.position_ms = -2;
        audio->set_music(music, FadeTimes{});
    }
    m_result = state;
    m_end_time = m_field->m_elapsed;
    m_skip = false;
    const SharedPtr<Field> field = m_field;

    m_effect_done = false;
    static const SkinPath k_victory("effects.victory"), k_fail("effects.fail");
    // An effect the skin does not have cannot end: nothing to wait for.
    if (!show_effect_at(state == gs_win ? k_victory : k_fail, Vector2<float>(0.0f, 0.0f)))
        m_effect_done = true;
    if (!wait_for_effect())
        return;
    // A win closes the board first (the field says 8 when it has), a trail's stays as it is.
    if (state == gs_win && field->m_rules != gr_trail && m_field == field) {
        GameHost::play_sound(StrCache("scatter_field"));
        field->set_state(gs_border_out);
        return;
    }
    if (m_field == field)
        finish_end();
}

void GameFrame::finish_end()
{
    const SharedPtr<bool> alive = m_alive;
    const SharedPtr<Field> field = m_field;
    if (!field)
        return;
    Profile* profile = Profile::current();
    const bool fight = field->m_rules == gr_fight;

    // The result is worked out now; its gold is paid at once, its rate after the waits.
    LevelEnd end;
    end.won = m_result == gs_win;
    end.rewarded = m_rewarded;
    end.fight = fight;
    end.mission = m_mission;
    end.time_limit = field->m_time_limit;
    end.extra = field->m_extra_time;
    end.elapsed = field->m_elapsed;
    const LevelResult result = level_result(end, profile);

    if (m_result == gs_win) {
        // The time left pays its bonus.
        if (m_rewarded && !fight) {
            if (profile)
                profile->add_counter(ct_gold, result.gold);
            // The clock runs out while the gold counts up.
            bool skipped = false;
            for (;;) {
                const std::int64_t left = std::max<std::int64_t>(result.all - field->m_elapsed, 0);
                if ((left == 0 && !m_main_panel.is_counting()) || main_loop_stopped() || !is_attached())
                    break;
                if (m_skip) {
                    skipped = true;
                    break;
                }
                field->add_elapsed(int(std::min<std::int64_t>(left, drain_step)));
                main_loop_wait(wait_step);
                if (!*alive)
                    return;
            }
            if (!skipped && !pause_for(500, true))
                return;
        } else if (!pause_for(1500, false)) {
            return;
        }
    } else if (m_result == gs_fail) {
        if (!pause_for(1000, false))
            return;
    } else {
        // The end of a level that has not been decided.
        log_error(std::string("Unreachable point in function ") + __PRETTY_FUNCTION__ + " reached.", "gameframe", 595);
    }
    if (m_field != field)
        return;

    // The rate follows the player; the rest of the time is spent under the new one.
    if (!fight && profile) {
        profile->m_rate = result.new_rate;
        const std::int64_t rest = result.rest(field->m_time_limit, field->m_extra_time, field->m_elapsed);
        if (rest > 0)
            field->add_elapsed(int(rest));
    }

    apply_factors(true);
    skip_on_press(false);
    set_disabled(false);
    if (has_capture())
        release_capture();

    // A lost level may be played again on this frame.
    if (m_result == gs_fail && is_attached()) {
        GameHost* game = GameHost::instance();
        const StrCache answer = game ? game->talk(StrCache("m3_fail_restart"), true) : StrCache();
        if (!*alive)
            return;
        if (answer == StrCache("restart") && is_attached()) {
            start_level();
            return;
        }
    }
    if (m_manager && m_manager->contains(this))
        m_manager->pop(this, FrameFade::cross_fade(1000));
}

} // namespace tev
