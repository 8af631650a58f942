// The player's mouse on the board: a press selects or swaps, a release on a neighbour swaps, a
// drag toward a neighbour swaps, and the token under a free cursor is hovered.
#include <cstdlib>

#include "game/data/gamehost.h"
#include "game/field/field.h"

namespace tev {

namespace {

SharedPtr<Token> token_at(const Field& f, const Vector2<int>& at)
{
    const SharedPtr<Cell> c = f.cell(at);
    return c ? c->m_token : SharedPtr<Token>();
}

// The selected token s and t, orthogonal neighbours of different kinds, can change places. A
// selected token that has since begun to fall or been frozen cannot.
bool can_exchange(const Token& s, const Token* t)
{
    if (!t || !s.can_swap() || !t->can_swap() || t->m_gen == s.m_gen)
        return false;
    const Vector2<int> d = t->m_cell - s.m_cell;
    return d.x * d.x + d.y * d.y == 1;
}

// Releases and drags act only while the level is played, so no swap is left pending after the
// result, where no match step would resolve it.
bool in_play(const Field& f) { return f.m_state == gs_border_in || f.m_state == gs_play; }

// A point of the board the screen shows: inside the field's place, when it has one. A token
// clipped from view is not pressed.
bool shown(const Field& f, const Vector2<float>& position)
{
    const Rect<float>& place = f.m_place;
    return place.width <= 0.0f || place.height <= 0.0f || place.contains(position - f.m_view_point);
}

bool talk_shown(const GameHost* game) { return game && game->talk_shown(); }

// A press while a turn is under way or the opponent moves.
void refuse_press(Field& f)
{
    Field::play_once(f.m_mismatch_sample, 100);
    GameHost* game = GameHost::instance();
    static const StrCache k_wait("m3_fight_wait");
    if (game && !talk_shown(game))
        game->talk(k_wait, false);
}

} // namespace

bool Field::on_press(const Vector2<float>& position, int key)
{
    if (player_waits())
        refuse_press(*this);
    if (!in_play(*this) || m_powerup_mode >= pm_turn)
        return false;
    const Vector2<int> at = pixel_to_cell(position);
    if (m_powerup_mode != pm_none) {
        if (key == 2 || !cell(at))
            set_powerup_mode(pm_none);
        else if (active_rect().contains(at) && shown(*this, position))
            apply_powerup(at);
        return false;
    }
    if (!active_rect().contains(at) || !shown(*this, position))
        return false;
    const SharedPtr<Token> t = token_at(*this, at);
    if (const SharedPtr<Token> s = m_selected.lock()) {
        if (can_exchange(*s, t.get())) {
            swap(s->m_cell, at, true);
            select_token(nullptr);
            return false;
        }
        if (t != s)
            select_token(nullptr);
    }
    if (!m_selected.lock() && t && t->can_swap()) {
        select_token(t);
        return true;
    }
    return false;
}

void Field::on_click(const Vector2<float>& position)
{
    const SharedPtr<Token> s = m_selected.lock();
    if (m_powerup_mode != pm_none || !s || !in_play(*this))
        return;
    const Vector2<int> at = pixel_to_cell(position);
    if (at == s->m_cell)
        return;
    if (can_exchange(*s, token_at(*this, at).get()))
        swap(s->m_cell, at, true);
    select_token(nullptr);
}

void Field::on_drag(int key, const Vector2<float>& position)
{
    const Vector2<int> at = pixel_to_cell(position);
    const SharedPtr<Token> s = m_selected.lock();
    set_hover_token(key == 0 && !s ? token_at(*this, at) : SharedPtr<Token>());
    if (m_powerup_mode != pm_none || key != 1 || !s || !in_play(*this))
        return;
    // The dominant axis decides; on the diagonal (and on the selected cell) nothing happens.
    const Vector2<int> d = at - s->m_cell;
    if (std::abs(d.x) == std::abs(d.y))
        return;
    const Vector2<int> step = std::abs(d.x) > std::abs(d.y) ? Vector2<int>{d.x > 0 ? 1 : -1, 0}
                                                            : Vector2<int>{0, d.y > 0 ? 1 : -1};
    const Vector2<int> n = s->m_cell + step;
    if (can_exchange(*s, token_at(*this, n).get())) {
        swap(s->m_cell, n, true);
        select_token(nullptr);
    }
}

} // namespace tev
