/*
 * Edits the board cell by cell under the brush. CrateTool::apply walks the brush and hands each
 * position to the tool's apply_cell, which looks the cell up in the frame's current field.
 * CreateCellTool wraps that walk, because the board has to be large enough before it and can be
 * cropped only after it. Two flags span a walk: m_refused holds the refusal talk to one, and
 * m_border_dirty puts off the border to a single rebuild.
 */
#include "game/editor/cratetools.h"

#include <algorithm>

#include "engine/render/artist.h"
#include "game/editor/editorframe.h"
#include "game/editor/itemtools.h"
#include "game/field/field.h"

namespace tev {

namespace {

// Grows the rectangle to take in the point; right and bottom are the last cells inside.
void extend(Rect<int>& r, const Vector2<int>& p)
{
    // A 5 x 4 rectangle at (0, 0) extended by (-2, 6) spans columns -2 to 4 and rows 0 to 6,
    // giving (-2, 0, 7, 7). A 0 x 0 one has its last cell at -1, so the same sums work for it.
    const int left = std::min(r.x, p.x);
    const int top = std::min(r.y, p.y);
    const int right = std::max(r.x + r.width - 1, p.x);
    const int bottom = std::max(r.y + r.height - 1, p.y);
    r = Rect<int>(left, top, right - left + 1, bottom - top + 1);
}

} // namespace

// CrateTool --------------------------------------------------------------------------------------

Field* CrateTool::field() const { return m_frame ? m_frame->m_field.get() : nullptr; }

void CrateTool::refuse()
{
    if (m_refused)
        return;
    m_refused = true;
    show_invalid_mode();
}

void CrateTool::apply(Key key)
{
    if (!field())
        return;
    // Without this, the first refusal would silence the talk for every later press.
    m_refused = false;
    const Vector2<int> origin = m_frame->m_brush_origin;
    const Vector2<int> size = m_frame->m_brush_size;
    for (int j = 0; j < size.y; ++j)
        for (int i = 0; i < size.x; ++i)
            apply_cell({origin.x + i, origin.y + j}, key);
}

void CrateTool::draw(Artist& artist)
{
    if (!m_frame)
        return;
    const Vector2<int> origin = m_frame->m_brush_origin;
    const Vector2<int> size = m_frame->m_brush_size;
    for (int j = 0; j < size.y; ++j)
        for (int i = 0; i < size.x; ++i) {
            const Vector2<int> at{origin.x + i, origin.y + j};
            Color colour = cell_color(at);
            colour.a = 64.0f / 255.0f;
            // Cell (2, 1) gets its corner at (79, 27). Squares of 50 at a step of 52 leave a gap
            // of 2 between neighbours.
            artist.fill_rect(Rect<float>(52.0f * float(at.x) - 25.0f, 52.0f * float(at.y) - 25.0f, 50.0f, 50.0f),
                             colour);
        }
}

// CreateCellTool ---------------------------------------------------------------------------------

void CreateCellTool::apply(Key key)
{
    Field* board = field();
    if (!board)
        return;
    m_border_dirty = false;
    const Vector2<int> origin = m_frame->m_brush_origin;
    const Vector2<int> size = m_frame->m_brush_size;
    if (key == key_mouse_left) {
        // The board grows over the brush first; the view follows so that the old cells stay put.
        // An empty board is 0 x 0 and grows from its corner like any other.
        Rect<int> r(0, 0, board->m_size.x, board->m_size.y);
        // Two opposite corners are enough to take in the whole brush. On a 5 x 4 board, a 3 x 2
        // brush at (4, 3) reaches (6, 4), and the board becomes 7 x 5.
        extend(r, origin);
        extend(r, {origin.x + size.x - 1, origin.y + size.y - 1});
        board->crop(r);
        // Growth to the right or down needs no scrolling, hence the min with 0. A brush starting
        // at column -3 scrolls by 156, three cells of 52.
        m_frame->scroll_view({-52.0f * float(std::min(origin.x, 0)), -52.0f * float(std::min(origin.y, 0))});
    }
    CrateTool::apply(key);
    if (key == key_mouse_right) {
        // The negative size marks that no cell has been found yet. The first one replaces the
        // rectangle instead of extending it, or the corner (0, 0) would stay in the crop even when
        // empty.
        Rect<int> r(0, 0, -1, -1);
        for (int y = 0; y < board->m_size.y; ++y)
            for (int x = 0; x < board->m_size.x; ++x) {
                if (!board->cell({x, y}))
                    continue;
                if (r.width <= 0 || r.height <= 0)
                    r = Rect<int>(x, y, 1, 1);
                else
                    extend(r, {x, y});
            }
        // No cell left: the empty board, 0 x 0.
        board->crop(r);
        // The opposite shift to growing: if the first two columns went, r.x is 2 and the view
        // scrolls by -104.
        m_frame->scroll_view({-52.0f * float(r.x), -52.0f * float(r.y)});
    }
    // Comes after the crop, so the border is built once and for the final board.
    if (m_border_dirty)
        board->build_border(true);
}

void CreateCellTool::apply_cell(const Vector2<int>& at, Key key)
{
    Field* board = field();
    if (!board)
        return;
    if (key == key_mouse_left && !board->cell(at)) {
        board->create_cell(at);
        // The cell is looked up again because the border needs a rebuild only if one was really
        // created.
        m_border_dirty = m_border_dirty || bool(board->cell(at));
    } else if (key == key_mouse_right && board->cell(at)) {
        board->remove_cell(at);
        m_border_dirty = true;
    }
}

// The other tools ----------------------------------------------------------------------------------

void RoadTool::apply_cell(const Vector2<int>& at, Key key)
{
    Field* board = field();
    const SharedPtr<Cell> cell = board ? board->cell(at) : nullptr;
    if (!cell || (key != key_mouse_left && key != key_mouse_right))
        return;
    // Only setting a road depends on the rules; clearing works in any level. A refusal returns
    // before the reshaping, as nothing has changed.
    if (key == key_mouse_left) {
        if (board->m_rules != gr_trail) {
            refuse();
            return;
        }
        cell->set_road(16);
    } else {
        cell->set_road(0);
    }
    // The neighbours are reshaped along with the cell, after its road value is stored. For (4, 7)
    // the area covers columns 3 to 5 and rows 6 to 8.
    board->for_each_cell_in({at.x - 1, at.y - 1, 3, 3},
                            [board](const Vector2<int>& p) { board->update_road_shape(p); });
}

void GloomTool::apply_cell(const Vector2<int>& at, Key key)
{
    Field* board = field();
    const SharedPtr<Cell> cell = board ? board->cell(at) : nullptr;
    // The key test keeps other keys from counting as a clear, since the value below is simply
    // whether the left button was used.
    if (cell && (key == key_mouse_left || key == key_mouse_right))
        cell->set_gloom(key == key_mouse_left);
}

void CleanTool::apply_cell(const Vector2<int>& at, Key key)
{
    Field* board = field();
    const SharedPtr<Cell> cell = board ? board->cell(at) : nullptr;
    if (cell && (key == key_mouse_left || key == key_mouse_right))
        cell->clean = key == key_mouse_left ? 1 : 0;
}

void IceTool::apply_cell(const Vector2<int>& at, Key key)
{
    Field* board = field();
    const SharedPtr<Cell> cell = board ? board->cell(at) : nullptr;
    // The left button stores the tool's own m_ice whatever the cell had before; it replaces and
    // does not add up.
    if (cell && (key == key_mouse_left || key == key_mouse_right))
        cell->set_ice(key == key_mouse_left ? m_ice : 0);
}

void PlateTool::apply_cell(const Vector2<int>& at, Key key)
{
    Field* board = field();
    const SharedPtr<Cell> cell = board ? board->cell(at) : nullptr;
    if (!cell)
        return;
    if (key == key_mouse_left) {
        // Tested for the left button alone, so plates can still be cleared in a fight level.
        if (board->m_rules == gr_fight)
            refuse();
        else
            cell->set_plate(m_plate);
    } else if (key == key_mouse_right) {
        cell->set_plate(0);
    }
}

} // namespace tev
