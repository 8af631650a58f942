// The level's state machine: entering a state, the frame's progress and outcome check, and the
// owner's forced win.
#include <algorithm>
#include <cmath>

#include "engine/base/crtrand.h"
#include "engine/skin/skinreader.h"
#include "engine/sound/sound.h"
#include "game/data/gamedata.h"
#include "game/data/gamehost.h"
#include "game/data/profile.h"
#include "game/field/field.h"
#include "game/field/head.h"

namespace tev {

namespace {

// The level's result sound: once, at the priority of results, playing on after the call.
void play_result(const ResHandle<Sample>& sample)
{
    Sound sound(100, 0);
    sound.play(false, sample.get(), 0.0f, 1.0f, 0);
}

} // namespace

// Stores the new state first, then runs the entry effects that belong to it, and tells listeners
// last, so they find the cells, border and auras already prepared. Asking for the current state
// does nothing, so a result sound is not repeated.
void Field::set_state(GameState state)
{
    if (state == m_state)
        return;
    m_state = state;
    if (state == gs_win)
        play_result(m_win_sample);
    else if (state == gs_fail)
        play_result(m_fail_sample);

    if (m_state == gs_fly_in) {
        if (m_rules == gr_normal) {
            // Each cell starts 1000 to 1500 pixels further out along the line from the centre.
            const Vector2<float> centre{float(m_size.x) * cell_size * 0.5f, float(m_size.y) * cell_size * 0.5f};
            for (const SharedPtr<Cell>& c : m_cells) {
                if (!c)
                    continue;
                Vector2<float> d = c->m_position - centre;
                float length = std::sqrt(d.x * d.x + d.y * d.y);
                // A cell exactly on the centre has no direction and would divide by zero below, so
                // it is sent to the right.
                if (length == 0.0f) {
                    d = {10.0f, 0.0f};
                    length = 10.0f;
                }
                const float out = 1000.0f + float(crt_rand()) * 500.0f / 32768.0f;
                // Dividing by length leaves only the direction: d = (30, 40) has length 50, so
                // with out = 1000 the cell moves by (600, 800).
                c->set_position(c->m_position + Vector2<float>(d.x * out / length, d.y * out / length));
                c->set_scale(2.0f);
            }
        } else {
            // Other rules skip the fly-in. The checks below read m_state, so the border is built
            // within this same call.
            m_state = gs_border_in;
        }
    }
    if (m_state == gs_border_in)
        build_border(false);
    if (m_state == gs_fly_in || m_state == gs_border_in || m_state == gs_gone)
        std::fill(m_light.begin(), m_light.end(), 0.0f);
    if (state == gs_border_in || state == gs_border_out || state == gs_fall_out)
        m_state_time = m_time;
    // The aura marks the side whose turn it is; in any state other than the two turns both are
    // switched off.
    if (m_rules == gr_fight) {
        static const StrCache k_aura("aura");
        if (m_fighters[0].sprite)
            m_fighters[0].sprite->set_state(k_aura, m_state == gs_play ? 1 : 0);
        if (m_fighters[1].sprite)
            m_fighters[1].sprite->set_state(k_aura, m_state == gs_opponent ? 1 : 0);
    }
    if (state == gs_fall_out) {
        // The bottom rows fall first, each cell with a random spread of up to one full share.
        const float rows = float(m_size.y);
        const int stride = m_grid.x;
        for (std::size_t k = 0; k < m_cells.size() && stride > 0; ++k) {
            if (!m_cells[k])
                continue;
            // Cells are stored row by row, so the integer division gives the row; the loop's
            // stride check keeps it from dividing by zero.
            const float y = float(static_cast<int>(k) / stride);
            const float r = float(crt_rand()) / 32768.0f;
            const float share = rows > 0.0f ? 1.0f - y / rows : 1.0f;
            // With 8 rows and r = 0.5, row 7 has share 0.125 and gets delay 0.125, while row 0 has
            // share 1 and gets delay 1.
            m_cells[k]->set_fall_delay(std::clamp(r + share - 0.5f, 0.0f, 1.0f));
        }
        m_falling = true;
    }
    if (state == gs_border_out) {
        static const SkinPath k_effect("effects.border_disappear");
        for (std::vector<Piece>& pieces : m_border)
            for (Piece& piece : pieces)
                if (piece.sprite)
                    if (SharedPtr<Sprite> effect{create_sprite<Sprite>(k_effect)})
                        piece.sprite->merge(effect);
    }
    m_state_changed(state);
}

void Field::check_progress()
{
    if (!m_halfway_done && completion_percent() >= 50) {
        // Set before the items are called, so the halfway event cannot repeat from inside their
        // handlers.
        m_halfway_done = true;
        for_each_item([](Item* item) { item->on_halfway(); });
        m_halfway(true);
    }
    GameState s = outcome();
    if (s == m_state)
        return;
    // Items also get a pointer to the pending outcome; set_state takes whatever s holds after the
    // loop.
    for_each_item([&s](Item* item) { item->on_game_state(s, &s); });
    set_state(s);
}

// Returns the current state when nothing is decided, which check_progress reads as no change. A
// decided level stays decided, and a busy board delays the verdict.
GameState Field::outcome() const
{
    if (m_state >= gs_fail || m_busy[0] || m_busy[1])
        return m_state;
    const auto timed_out = [this] {
        const Profile* profile = Profile::current();
        // The clock can fail a level only in the normal game kind, or when there is no profile.
        return (!profile || profile->m_game_kind == gk_normal) && time_left(false) <= 0;
    };
    switch (m_rules) {
    case gr_normal:
        // The win is tested before the clock, so a goal met as time runs out still wins.
        if (m_demons_killed >= m_demons_limit && m_blocks <= 0 && count_plates() <= 0 && count_ice_cells() <= 0 &&
            count_gloom_cells() <= 0)
            return gs_win;
        return timed_out() ? gs_fail : m_state;
    case gr_trail:
        // Won when the head stands still at the road's end; without a head it is not.
        if (const SharedPtr<Head> head = m_head.lock();
            head && !head->m_moving && next_road_direction(head->m_cell, head->m_direction) == -1)
            return gs_win;
        return timed_out() ? gs_fail : m_state;
    case gr_fight:
        // The player's check comes first: both down is a lost level.
        if (m_fighters[0].current <= 0)
            return gs_fail;
        if (m_fighters[1].current <= 0)
            return gs_win;
        return m_state;
    }
    return m_state;
}

void Field::force_win()
{
    if (m_state >= gs_fail)
        return;
    {
        // The mute lasts only for this block, while the prizes not yet taken are handed over.
        TalkMute mute;
        const int prizes = static_cast<int>(mission().m_prizes.size());
        for (int i = 0; i < prizes; ++i)
            if (!Quest::prize_taken(m_level, i))
                GameData::quest().take_prize(m_level, i);
    }
    // Items are settled while the level still counts as undecided; the win is entered afterwards.
    settle_items();
    set_state(gs_win);
}

} // namespace tev
