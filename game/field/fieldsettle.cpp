// The board at rest: the bad move judged, the possible moves listed, the stalemate strike when
// there is none, the fight turn handed over, and the idle move hint.
#include <algorithm>
#include <utility>
#include <vector>

#include "engine/base/crtrand.h"
#include "engine/skin/skinreader.h"
#include "game/data/gamehost.h"
#include "game/field/field.h"
#include "game/field/head.h"
#include "game/field/matchgrid.h"
#include "game/field/token.h"

namespace tev {

namespace {

void judge_bad_move(Field& f)
{
    if (f.m_bad_move_debt <= 0)
        return;
    f.m_bad_move_debt = 0;
    // In a fight the player is told off only while losing.
    if (f.m_rules == gr_fight && f.m_fighters[0].current >= f.m_fighters[1].current)
        return;
    if (GameHost* game = GameHost::instance())
        game->talk(f.m_bad_talk, false);
    ++f.m_bad_moves;
}

// No move left: a random destroyable cell, the most useful ones first, is struck a moment later,
// and the board changes.
void stalemate_strike(Field& f)
{
    std::vector<std::pair<Vector2<int>, int>> candidates;
    const Rect<int> r = f.active_rect();
    for (int y = r.y; y < r.bottom(); ++y)
        for (int x = r.x; x < r.right(); ++x) {
            const SharedPtr<Cell> c = f.cell({x, y});
            if (c && c->m_token && c->m_token->can_destroy())
                candidates.emplace_back(Vector2<int>(x, y), f.score_cell({x, y}, 1, c->m_token.get()));
        }
    if (candidates.empty())
        return;
    if (std::any_of(candidates.begin(), candidates.end(), [](const auto& c) { return c.second > 0; }))
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [](const auto& c) { return c.second <= 0; }),
                         candidates.end());
    const Vector2<int> at = candidates[static_cast<std::size_t>(rand_below(static_cast<int>(candidates.size())))].first;
    static const StrCache k_earthquake("earthquake");
    GameHost::play_sound(k_earthquake);
    f.add_quake(2.0f);
    static const SkinPath k_hit("effects.stalemate_hit");
    f.play_effect(k_hit, Field::cell_to_pixel(at), 0);
    f.run_later(1500, [&f, at] { f.hit_cell(at, 5, 1); });
}

void hand_over_turn(Field& f)
{
    f.set_state(f.m_state == gs_opponent ? gs_play : gs_opponent);
    if (f.m_powerup_mode != pm_none && f.m_state < gs_fail) {
        f.m_powerup_mode = pm_none;
        f.m_powerup_mode_changed.emit(pm_none);
    }
    f.spend_aura_charge();
}

} // namespace

void Field::on_settled()
{
    if (m_state >= gs_fail)
        return;
    MatchGrid grid = match_grid(active_rect());
    if (find_matches(MatchCallback(), grid))
        return;
    m_sounds.m_combo = 0;
    // A head still driving keeps the board unsettled: no moves, no strike, no hint.
    if (const SharedPtr<Head> head = m_head.lock(); head && head->m_moving)
        return;
    judge_bad_move(*this);
    build_possible_swaps();
    if (m_possible.empty()) {
        stalemate_strike(*this);
        return;
    }
    if (m_rules == gr_fight && m_powerup_mode == pm_turn)
        hand_over_turn(*this);
    if (m_rules == gr_fight && m_state == gs_opponent && !m_computer_pending.on) {
        m_computer_pending.on = true;
        run_later(1000, [this] { computer_swap(); });
    }
    m_last_move = m_time;
}

bool Field::tokens_still() const
{
    for (const SharedPtr<Item>& item : m_items) {
        // A removed token has left the board: once the level is decided nothing purges it.
        const auto* token = dynamic_cast<const Token*>(item.get());
        if (token && !token->m_removed && (token->m_moving || token->m_dying || token->m_fall_count != 0))
            return false;
    }
    return true;
}

bool Field::at_rest() const
{
    if (m_busy[0] || m_busy[1] || !tokens_still())
        return false;
    MatchGrid grid = match_grid(active_rect());
    return !find_matches(MatchCallback(), grid);
}

void Field::talk_at_rest(StrCache talk)
{
    if (!talk.empty() && std::find(m_due_talks.begin(), m_due_talks.end(), talk) == m_due_talks.end())
        m_due_talks.push_back(talk);
}

bool Field::talk_may_open() const
{
    switch (m_state) {
    case gs_play:
    case gs_opponent: return at_rest();
    case gs_fail: return tokens_still();
    default: return false;
    }
}

namespace {

// A talk that answers a moment of play says nothing once that moment has passed: the wait for the
// computer's move, once the turn has come back to the player.
bool still_true(const Field& f, StrCache talk)
{
    static const StrCache k_wait("m3_fight_wait");
    return talk != k_wait || f.player_waits();
}

} // namespace

void Field::start_due_talks()
{
    if (m_due_talks.empty())
        return;
    // A tip about a level already decided has nothing left to say.
    if (m_state >= gs_fail) {
        m_due_talks.clear();
        return;
    }
    // A talk over a board still resolving would hold its tokens between the cells.
    if (!talk_may_open())
        return;
    std::vector<StrCache> due;
    due.swap(m_due_talks);
    if (GameHost* game = GameHost::instance())
        for (StrCache talk : due)
            if (still_true(*this, talk))
                game->talk(talk, false);
}

void Field::add_quake(float amount) { m_quake = std::min(m_quake + amount, 3.0f); }

void Field::spend_aura_charge()
{
    Fighter& f = m_fighters[m_state == gs_opponent ? 0 : 1];
    if (f.charges > 0)
        --f.charges;
}

void Field::update_hint()
{
    if (m_state != gs_play || m_last_move == -1 || m_possible.empty() || m_time < m_last_move + 6000)
        return;
    m_last_move = m_time;
    const auto [a, b] = random_possible_swap(0);
    static const SkinPath k_across("effects.advice_h");
    static const SkinPath k_down("effects.advice_v");
    SharedPtr<Sprite> hint(create_sprite<Sprite>(a.y == b.y ? k_across : k_down));
    if (!hint)
        return;
    hint->set_position((cell_to_pixel(a) + cell_to_pixel(b)) * 0.5f);
    add_effect(0, hint);
    m_hint = hint;
}

} // namespace tev
