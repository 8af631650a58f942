#pragma once

// What a player sees of a board at one moment, judged from its tokens and cells alone (never from
// the field's own notion of rest): tokens still moving (a swap, a fall, a landing bounce), dying
// (in their cell or tumbling loose off the board, until they have gone), drawn away from their cell
// or not held by it, and, while the level is played, cells still to get their token from upstream
// (a cell under a token that stays put waits for nothing). A decided board refills nothing, so its
// empty cells are not counted.

#include <cmath>
#include <string>

#include "game/field/field.h"
#include "game/field/token.h"

namespace tev::test {

struct BoardLook {
    int state = 0;
    int moving = 0;
    int dying = 0;
    int loose = 0;
    int off_cell = 0;
    int empty = 0;

    bool at_rest() const { return moving + dying + loose + off_cell + empty == 0; }
    std::string text() const
    {
        std::string out = "state " + std::to_string(state);
        for (const auto& [n, what] : {std::pair{moving, "moving"}, std::pair{dying, "dying"}, std::pair{loose, "loose"},
                                      std::pair{off_cell, "off their cells"}, std::pair{empty, "empty cells"}})
            if (n)
                out += ", " + std::to_string(n) + " " + what;
        return out;
    }
};

inline BoardLook look_at_board(const Field& field)
{
    BoardLook look;
    look.state = field.m_state;
    for (const SharedPtr<Item>& item : field.m_items) {
        // A removed token has gone from the board (off the screen); a decided board keeps it listed.
        const auto* token = dynamic_cast<const Token*>(item.get());
        if (!token || token->m_removed)
            continue;
        const Cell* cell = field.cell_at(token->m_cell);
        const bool held = cell && cell->m_token.get() == token;
        if (token->m_dying) {
            ++look.dying;
            if (!held)
                ++look.loose;
            continue;
        }
        if (token->m_moving || token->m_fall_count != 0) {
            ++look.moving;
            continue;
        }
        const Vector2<float> d = token->position() - Field::cell_to_pixel(token->m_cell);
        if (std::abs(d.x) > 0.5f || std::abs(d.y) > 0.5f)
            ++look.off_cell;
        else if (!held)
            ++look.loose;
    }
    if (field.m_state < gs_fail) {
        const Rect<int> r = field.view_rect();
        const auto empty = [&field](Vector2<int> at) {
            const Cell* c = field.cell_at(at);
            return c && !c->m_token && c->clean == 0;
        };
        for (int y = r.y; y < r.bottom(); ++y)
            for (int x = r.x; x < r.right(); ++x) {
                if (!empty({x, y}))
                    continue;
                // Its token comes from upstream: from a token there that can fall, from a cell
                // emptied above it, or new, over the edge of the view or out of a hole. A cell
                // under a token that stays put waits for nothing.
                Vector2<int> up(x - field.m_gravity.x, y - field.m_gravity.y);
                while (r.contains(up) && empty(up))
                    up = {up.x - field.m_gravity.x, up.y - field.m_gravity.y};
                const Cell* above = r.contains(up) ? field.cell_at(up) : nullptr;
                if (!above || (above->m_token && above->m_token->can_fall()))
                    ++look.empty;
            }
    }
    return look;
}

} // namespace tev::test
