// The border around the board: an edge piece on every side a hole shares with a cell, a corner
// piece where the border turns.
#include "engine/base/crtrand.h"
#include "engine/base/rtticlone.h"
#include "engine/skin/skinreader.h"
#include "game/data/gamedata.h"
#include "game/field/field.h"

namespace tev {

// Rebuilds both border lists from the table. Each hole, including those just outside the board,
// looks at its four directions, and add_border_piece turns every edge or corner found into a
// randomly picked sprite. Edges go to the first list and corners to the second, which Field::draw
// draws later and so on top.
void Field::build_border(bool quiet)
{
    m_border[0].clear();
    m_border[1].clear();
    const auto has_cell = [this](const Vector2<int>& at) { return bool(cell(at)); };
    // The scan runs one cell past the board on each side, because cells on the rim have their
    // holes out there.
    for (int y = -1; y <= m_size.y; ++y) {
        for (int x = -1; x <= m_size.x; ++x) {
            const Vector2<int> p{x, y};
            if (has_cell(p))
                continue;
            const Vector2<float> home = cell_to_pixel(p);
            for (int d = 0; d < 4; ++d) {
                const Vector2<int> a = p + direction(d);
                const Vector2<int> b = p + direction(d + 1);
                const Vector2<int> c = a + direction(d + 1);
                const bool at_a = has_cell(a);
                const bool at_b = has_cell(b);
                if (at_a) {
                    const Vector2<int> v = direction(d);
                    // Half a cell from the hole's centre is the middle of the shared side: with
                    // 52-pixel cells, hole (2, 1) beside cell (3, 1) puts the edge at (130, 52).
                    add_border_piece(d, m_border[0], home + Vector2<float>(float(v.x) * cell_size * 0.5f, float(v.y) * cell_size * 0.5f), p,
                                     quiet);
                }
                // Kinds 4 to 7 are for a cell touching only diagonally, 8 to 11 for a hole with
                // cells on both sides. With one side taken the border runs straight on.
                int corner = -1;
                if (has_cell(c) && !at_a && !at_b)
                    corner = 4 + d;
                else if (at_a && at_b)
                    corner = 8 + d;
                if (corner >= 0) {
                    const Vector2<float> far = cell_to_pixel(c);
                    add_border_piece(corner, m_border[1], Vector2<float>((home.x + far.x) * 0.5f, (home.y + far.y) * 0.5f), p, quiet);
                }
            }
        }
    }
}

void Field::add_border_piece(int kind, std::vector<Piece>& pieces, const Vector2<float>& position,
                             const Vector2<int>& at, bool quiet)
{
    // An absent "borders" section is an empty table: such a board simply has no border.
    GameData* data = GameData::instance();
    if (!data || kind < 0 || kind >= GameData::border_count)
        return;
    const SpriteList& prototypes = data->m_borders[static_cast<std::size_t>(kind)];
    if (prototypes.empty())
        return;
    const int index = rand_below(static_cast<int>(prototypes.size()));
    // A clone, since the position and merged effect set below must not reach the shared prototype.
    SharedPtr<Sprite> sprite(rtti::clone(prototypes[static_cast<std::size_t>(index)].get()));
    if (!sprite)
        return;
    sprite->set_position(position);
    if (!quiet) {
        static const SkinPath k_effect("effects.border_appear");
        if (SharedPtr<Sprite> effect{create_sprite<Sprite>(k_effect)})
            sprite->merge(effect);
    }
    pieces.push_back({at, sprite});
}

} // namespace tev
