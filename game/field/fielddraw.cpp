// Drawing the field: the background, the board's passes under the shake and the view point, the
// effect layers, and the fight level's pedestal and portraits.
#include <algorithm>
#include <cmath>

#include "engine/base/prefetch.h"
#include "engine/render/artist.h"
#include "engine/sprites/imagesprite.h"
#include "engine/ui/shell.h"
#include "game/data/gamehost.h"
#include "game/field/field.h"

namespace tev {

namespace {

// Pops the field's transform even when a draw throws.
class TransformScope {
public:
    TransformScope(Artist& artist, Vector2<float> offset) : m_artist(artist) { artist.push_transform(offset); }
    ~TransformScope() { m_artist.pop_transform(); }
    TransformScope(const TransformScope&) = delete;
    TransformScope& operator=(const TransformScope&) = delete;

private:
    Artist& m_artist;
};

// Clips to the field's place, when it has one, and unclips even when a draw throws.
class PlaceScope {
public:
    PlaceScope(Artist& artist, const Rect<float>& place)
        : m_artist(artist),
          m_on(place.width > 0.0f && place.height > 0.0f)
    {
        if (m_on)
            artist.push_scissor(place);
    }
    ~PlaceScope()
    {
        if (m_on)
            m_artist.pop_scissor();
    }
    PlaceScope(const PlaceScope&) = delete;
    PlaceScope& operator=(const PlaceScope&) = delete;

private:
    Artist& m_artist;
    bool m_on;
};

void tick_and_draw(Sprite& sprite, Artist& artist, int now)
{
    // Most of the field's pictures rest: driving an idle sprite does nothing.
    if (!sprite.idle())
        SpriteBase::tick(sprite, now);
    sprite.draw(artist);
}

} // namespace

void Field::draw(Artist& artist)
{
    if (m_background)
        tick_and_draw(*m_background, artist, m_time);
    {
        PlaceScope clip(artist, m_place);
        // std::round rounds half away from zero.
        const Vector2<float> t{float(m_shake.x) - std::round(m_view_point.x),
                               float(m_shake.y) - std::round(m_view_point.y)};
        TransformScope scope(artist, t);
        reindex_items();
        const Rect<int> r = view_rect();
        draw_layer(artist, 0);
        for (int pass = 1; pass <= 3; ++pass)
            draw_cells(artist, pass, r);
        draw_pieces(artist, m_border[0]);
        draw_pieces(artist, m_border[1]);
        for (int layer = 6; layer <= 8; ++layer)
            draw_layer(artist, layer);
        draw_cells(artist, 9, r);
        draw_layer(artist, 10);
        m_layers[0].draw(artist);
    }
    if (m_rules != gr_fight)
        return;
    // A fight level without a pedestal shows its portraits alone.
    if (m_pedestal)
        tick_and_draw(*m_pedestal, artist, m_time);
    for (Fighter& f : m_fighters)
        if (f.sprite)
            tick_and_draw(*f.sprite, artist, m_time);
}

void Field::draw_overlay(Artist& artist) { m_layers[1].draw(artist); }

void Field::draw_layer(Artist& artist, int layer)
{
    // Items hide while the game's hider is shown; without the game service (headless runs) they
    // are always drawn.
    if (GameHost* game = GameHost::instance(); game && game->shell().hider_count() > 0)
        return;
    const auto it = m_by_layer.find(layer);
    if (it == m_by_layer.end())
        return;
    // The items, then their sprites, are asked for before the walk reads them one by one.
    for (const Item* item : it->second)
        prefetch_object(item);
    for (const Item* item : it->second)
        prefetch_sprite(item->m_sprite.get());
    for (Item* item : it->second)
        if (item->is_drawn())
            item->draw(artist, layer);
}

void Field::draw_cells(Artist& artist, int pass, const Rect<int>& r)
{
    // The view reaches past the table's edges: only its part on the table is walked, in the same
    // row order. Drawing a cell's sprites never changes the table, so the cells are not held.
    const Rect<int> t = Rect<int>(r).intersect({0, 0, m_grid.x, m_grid.y});
    const int x0 = t.x, x1 = t.right(), y0 = t.y, y1 = t.bottom();
    // Each row's cells are asked for a row ahead, their sprites just before the row is drawn, so
    // that the misses of a row overlap.
    const auto ask_row = [&](int y) {
        if (y < y1)
            for (int x = x0; x < x1; ++x)
                if (const Cell* c = cell_at({x, y}))
                    prefetch_object(c);
    };
    ask_row(y0);
    for (int y = y0; y < y1; ++y) {
        ask_row(y + 1);
        for (int x = x0; x < x1; ++x)
            if (const Cell* c = cell_at({x, y}))
                c->prefetch(pass);
        for (int x = x0; x < x1; ++x)
            if (Cell* c = cell_at({x, y}))
                c->draw(pass, artist);
    }
}

void Field::draw_pieces(Artist& artist, const std::vector<Piece>& pieces)
{
    const Vector2<float> v = m_view_point;
    const Rect<float> visible{v.x - 64.0f, v.y - 64.0f, screen_size.x + 128.0f, screen_size.y + 128.0f};
    for (const Piece& piece : pieces)
        prefetch_sprite(piece.sprite.get());
    for (const Piece& piece : pieces) {
        if (!piece.sprite)
            continue;
        const Vector2<float> p = piece.sprite->position();
        if (p.x >= visible.x && p.x < visible.x + visible.width && p.y >= visible.y && p.y < visible.y + visible.height)
            tick_and_draw(*piece.sprite, artist, m_time);
    }
}

void Field::reset_cell_positions()
{
    for (int y = 0; y < m_grid.y; ++y)
        for (int x = 0; x < m_grid.x; ++x)
            if (const SharedPtr<Cell> c = cell({x, y}))
                c->set_position(cell_to_pixel({x, y}));
}

} // namespace tev
