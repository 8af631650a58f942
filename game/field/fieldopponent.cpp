// The computer opponent of fight levels: its move, due a second after the board settles in its
// turn. Only one move is ever pending, so settlings during the turn (bugs crawling) neither add a
// second move nor postpone the first.
#include "game/data/gamehost.h"
#include "game/field/field.h"

namespace tev {

namespace {

bool swappable(const Field& f, const Vector2<int>& at)
{
    const SharedPtr<Cell> c = f.cell(at);
    return c && c->m_token && c->m_token->can_swap();
}

} // namespace

void Field::computer_swap()
{
    m_computer_pending.on = false;
    if (m_state != gs_opponent)
        return;
    // The level stands still under a talk: the move waits until the player has read it.
    if (GameHost* game = GameHost::instance(); game && game->talk_shown()) {
        m_computer_pending.on = true;
        run_later(1000, [this] { computer_swap(); });
        return;
    }
    if (!m_possible.empty()) {
        const auto [a, b] = random_possible_swap(m_fighters[1].iq);
        if (swappable(*this, a) && swappable(*this, b)) {
            swap(a, b, false);
            // The turn passes back when the board settles.
            if (m_powerup_mode != pm_turn && m_state < gs_fail)
                set_powerup_mode(pm_turn);
            return;
        }
    }
    // The board the list described has changed under it: try again on the list the next
    // settling builds.
    m_computer_pending.on = true;
    run_later(1000, [this] { computer_swap(); });
}

} // namespace tev
