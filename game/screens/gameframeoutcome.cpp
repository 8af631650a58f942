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
#include "game/data/game.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/screens/gameframe.h"
#include "game/screens/talkdlg.h"

namespace tev {

namespace {

constexpr std::int64_t k_longest_limit = 600000;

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

// The level's limit under a rate: its own time scaled, at most ten minutes.
std::int64_t limit_at(const Field& field, int rate)
{
    return std::min<std::int64_t>(std::int64_t(field.m_time_limit) * rate / 100, k_longest_limit);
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
    switch (int(state)) {
    case 1: {
        static const SkinPath k_go("effects.go");
        show_effect_at(k_go, Vector2<float>(0.0f, 0.0f));
        break;
    }
    case 2: {
        const MissionData& mission = GameData::mission(m_mission);
        if (!m_talk_shown && !mission.m_talk.empty())
            m_talk_due = true;
        break;
    }
    case 4:
    case 5: begin_end(state); break;
    case 8: finish_end(); break;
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

void GameFrame::listen_for_presses(bool on)
{
    if (on && !m_listening && ui()) {
        m_listening = ui();
        sign_instant(m_listening->m_key, this, [this](Key key, KeyState state) {
            if (state == ks_press && is_mouse_key(key))
                m_skip = true;
        });
    } else if (!on && m_listening) {
        m_listening->m_key.disconnect_owner(this);
        m_listening = nullptr;
    }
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
    // 1 to 4: the screen belongs to the end now.
    set_warning(false);
    set_disabled(true);
    if (ui())
        capture_mouse(1);
    listen_for_presses(true);
    if (Game* game = Game::instance()) {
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
    // 5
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
        Game::play_sound(StrCache("scatter_field"));
        field->set_state(6);
        return;
    }
    if (m_field == field)
        finish_end();
}

int GameFrame::time_bonus(std::int64_t remaining, std::int64_t nominal, std::int64_t limit)
{
    if (limit <= 0)
        return 0;
    return int(remaining * nominal * 30 / limit / 60000);
}

int GameFrame::adapt_rate(bool won, int rate, int limit, int used, const GameKindData& kind)
{
    if (!won)
        return std::min(rate + rate * 10 / 100, kind.m_max_rate);
    if (limit <= 0 || kind.m_norm_timing <= 0)
        return rate;
    const std::int64_t spent = std::min(limit, used);
    const std::int64_t x = spent * 10000 / limit / kind.m_norm_timing;
    const std::int64_t target = (x * rate / 100 + 2 * std::int64_t(rate)) / 3;
    const std::int64_t d = target - rate;
    const std::int64_t most = rate * 10 / 100;
    const std::int64_t step = d >= 0 ? std::min(d, most) : -std::min(-d, most);
    return int(std::clamp<std::int64_t>(rate + step, kind.m_min_rate, kind.m_max_rate));
}

void GameFrame::finish_end()
{
    const SharedPtr<bool> alive = m_alive;
    const SharedPtr<Field> field = m_field;
    if (!field)
        return;
    Profile* profile = Profile::current();
    const bool fight = field->m_rules == gr_fight;

    // 9
    const int rate = profile ? profile->m_rate : 100;
    const std::int64_t extra = field->m_extra_time;
    const std::int64_t limit = limit_at(*field, rate);
    const std::int64_t all = extra + limit;
    const std::int64_t nominal = extra + std::min<std::int64_t>(field->m_time_limit, k_longest_limit);
    const std::int64_t remaining = std::max<std::int64_t>(all - field->m_elapsed, 0);
    const int elapsed = field->m_elapsed;

    if (m_result == gs_win) {
        // 10
        if (m_rewarded && !fight) {
            int bonus = 0;
            if (profile && profile->m_game_kind == gk_relaxed)
                bonus = GameData::mission(m_mission).m_rlx_bonus;
            else
                bonus = time_bonus(remaining, nominal, all);
            if (profile)
                profile->add_counter(ct_gold, bonus);
            // The win's summary: what the time left paid, under the gold it counts into.
            if (bonus > 0)
                show_floating_text(gold_target + Vector2<float>(0.0f, 40.0f), "+" + std::to_string(bonus));
            // The clock runs out while the gold counts up.
            bool skipped = false;
            for (;;) {
                const std::int64_t left = std::max<std::int64_t>(all - field->m_elapsed, 0);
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
        // 11
        if (!pause_for(1000, false))
            return;
    } else {
        // 12: the end of a level that has not been decided.
        log_error(std::string("Unreachable point in function ") + __PRETTY_FUNCTION__ + " reached.", "gameframe", 595);
    }
    if (m_field != field)
        return;

    // 13, 14: the rate follows the player; the rest of the time is spent under the new one.
    if (!fight && profile) {
        const GameKindData& kind = profile->game_kind_data();
        profile->m_rate = adapt_rate(m_result == gs_win, rate, int(limit), elapsed, kind);
        const std::int64_t rest = extra + limit_at(*field, profile->m_rate) - field->m_elapsed;
        if (rest > 0)
            field->add_elapsed(int(rest));
    }

    // 15
    apply_factors(true);
    listen_for_presses(false);
    set_disabled(false);
    if (has_capture())
        release_capture();

    // 16: a lost level may be played again on this frame.
    if (m_result == gs_fail && is_attached()) {
        Game* game = Game::instance();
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
