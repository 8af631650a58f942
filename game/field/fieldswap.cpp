// The swap of two tokens, the selected and hovered tokens, and the powerup mode.
#include <algorithm>

#include "game/field/field.h"
#include "game/field/head.h"

namespace tev {

namespace {

// A player's swap the level calls bad: no better than "bad_move" while a move above it was there.
// The debt is paid by the cells the following matches hit and judged when the board settles.
void check_bad_move(Field& f, const Vector2<int>& a, const Vector2<int>& b)
{
    if (f.m_state != gs_play || f.m_bad_move == -1 || f.m_bad_talk.empty() || f.m_bad_moves >= 2 ||
        f.m_possible.empty())
        return;
    const auto found = std::find_if(f.m_possible.begin(), f.m_possible.end(), [&](const PossibleSwap& p) {
        return (p.a == a && p.b == b) || (p.a == b && p.b == a);
    });
    if (found == f.m_possible.end())
        return;
    const int best = f.m_possible.front().score;
    if (found->score <= f.m_bad_move && f.m_bad_move < best)
        f.m_bad_move_debt = f.m_bad_move + 1;
}

// Passes a token's flag (selected, hovered) from the slot's token to the new one; false when the
// new one already holds the slot.
bool pass_flag(WeakPtr<Token>& slot, const SharedPtr<Token>& token, void (Token::*set)(bool))
{
    const SharedPtr<Token> old = slot.lock();
    if (old == token)
        return false;
    if (old)
        (old.get()->*set)(false);
    slot = token;
    if (token)
        (token.get()->*set)(true);
    return true;
}

} // namespace

void Field::play_once(const ResHandle<Sample>& sample, int priority)
{
    Sound sound(priority, 0);
    sound.play(false, sample.get(), 0.0f, 1.0f, 0);
}

void Field::swap(const Vector2<int> a, const Vector2<int> b, bool by_player)
{
    const SharedPtr<Cell> ca = cell(a);
    const SharedPtr<Cell> cb = cell(b);
    if (!ca || !cb || !ca->m_token || !cb->m_token)
        return;
    if (by_player)
        check_bad_move(*this, a, b);
    // Held here: the cells let go of them on the way.
    const SharedPtr<Token> ta = ca->m_token;
    const SharedPtr<Token> tb = cb->m_token;
    // The head reserves nothing while the tokens change cells.
    const SharedPtr<Head> head = m_head.lock();
    if (head)
        ++head->m_swap_count;
    cb->release_token(tb.get());
    ta->swap_to(b, true);
    tb->swap_to(a, false);
    if (head)
        --head->m_swap_count;
    if (!by_player)
        return;
    play_once(m_swap_sample, 40);
    m_possible.clear();
    m_swaps.push_back({ta, tb});
    if (m_hint && !m_hint->is_dead())
        m_hint->kill();
    if (m_rules == gr_fight)
        set_powerup_mode(pm_turn);
}

void Field::select_token(const SharedPtr<Token>& token)
{
    if (pass_flag(m_selected, token, &Token::set_selected) && token)
        play_once(m_select_sample, 40);
}

void Field::set_powerup_mode(PowerupMode mode)
{
    if (mode == m_powerup_mode || m_state >= gs_fail)
        return;
    if (m_powerup_mode == pm_none)
        select_token(nullptr);
    m_powerup_mode = mode;
    m_powerup_mode_changed.emit(mode);
}

void Field::set_hover_token(const SharedPtr<Token>& token)
{
    pass_flag(m_hover, token, &Token::set_hovered);
}

} // namespace tev
