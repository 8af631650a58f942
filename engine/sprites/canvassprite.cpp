/*
 * Draws a texture as a frame of nine pieces and places the children inside it. build_quads cuts
 * the canvas and the texture block along the borders, and opaque_at repeats that cut for a single
 * point, so a change to one must be made in the other. fit_content derives the canvas size and
 * m_shift from the content; draw_self turns the shift into a transform for the children, which
 * draw_post removes.
 */
#include "engine/sprites/canvassprite.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/class.h"
#include "engine/render/artist.h"
#include "engine/render/texture.h"
#include "engine/skin/skinreader.h"

namespace tev {

CanvasSprite::CanvasSprite(const CanvasSprite& other)
    : ImageSprite(other),
      m_left(other.m_left),
      m_right(other.m_right),
      m_top(other.m_top),
      m_bottom(other.m_bottom),
      m_left_def(other.m_left_def),
      m_right_def(other.m_right_def),
      m_top_def(other.m_top_def),
      m_bottom_def(other.m_bottom_def),
      m_shift(other.m_shift)
{
}

void CanvasSprite::load(const SkinPath& path)
{
    ImageSprite::load(path);
    static const StrCache k_left("left");
    static const StrCache k_right("right");
    static const StrCache k_top("top");
    static const StrCache k_bottom("bottom");
    static const StrCache k_left_def("left_def");
    static const StrCache k_right_def("right_def");
    static const StrCache k_top_def("top_def");
    static const StrCache k_bottom_def("bottom_def");
    SkinPath p(path);
    read_skin_child(p, k_left, m_left);
    read_skin_child(p, k_right, m_right);
    read_skin_child(p, k_top, m_top);
    read_skin_child(p, k_bottom, m_bottom);
    read_skin_child(p, k_left_def, m_left_def);
    read_skin_child(p, k_right_def, m_right_def);
    read_skin_child(p, k_top_def, m_top_def);
    read_skin_child(p, k_bottom_def, m_bottom_def);
    // The quads are built from the borders just read, so earlier ones no longer fit.
    invalidate();
}

void CanvasSprite::build_quads()
{
    Texture* first = m_texture.get();
    Texture* second = m_secondary_texture.get();

    // Positions are relative to the pivot: the canvas's top-left corner is at (-px, -py).
    const float px = m_pivot.x, py = m_pivot.y;
    const float w = m_size.x, h = m_size.y;
    const float L = float(m_left), R = float(m_right), T = float(m_top), B = float(m_bottom);
    const i32 l = m_left, r = m_right, t = m_top, b = m_bottom;
    const i32 tw = m_tsize.x, th = m_tsize.y;
    // The source's right column and bottom row start one texel early: the block's last column
    // and row are never shown.
    const i32 rx = tw - r - 1, by = th - b - 1;
    // Example: a block 32 texels wide with borders of 8 gives rx = 23 and mw = 15. The pieces take
    // columns 0-7, 8-22 and 23-30, and column 31 stays unseen.
    const i32 mw = tw - l - r - 1, mh = th - t - b - 1;

    struct Piece {
        float x, y, w, h;
        Vector2<int> offset, texels;
    };
    const Piece pieces[9] = {
        {-px, -py, L, T, {0, 0}, {l, t}},                                // top-left
        {L - px, -py, w - L - R, T, {l, 0}, {mw, t}},                    // top
        {w - R - px, -py, R, T, {rx, 0}, {r, t}},                        // top-right
        {w - R - px, T - py, R, h - T - B, {rx, t}, {r, mh}},            // right
        {w - R - px, h - B - py, R, B, {rx, by}, {r, b}},                // bottom-right
        {L - px, h - B - py, w - L - R, B, {l, by}, {mw, b}},            // bottom
        {-px, h - B - py, L, B, {0, by}, {l, b}},                        // bottom-left
        {-px, T - py, L, h - T - B, {0, t}, {l, mh}},                    // left
        {L - px, T - py, w - L - R, h - T - B, {l, t}, {mw, mh}},        // middle
    };

    SpriteQuad* quads = set_quad_count(9);
    for (int i = 0; i < 9; ++i) {
        const Piece& p = pieces[i];
        // Without a texture the rectangles stay zero: the nine quads are still laid out, with all
        // their texture coordinates 0.
        Rect<float> a(0.0f, 0.0f, 0.0f, 0.0f);
        Rect<float> s(0.0f, 0.0f, 0.0f, 0.0f);
        if (first)
            first->uv_rect(a, Vector2<float>(p.w, p.h), atp_stretch, m_tbegin + p.offset, p.texels);
        // The same offsets and sizes are used in the second texture, counted from its own start,
        // so its block must be laid out like the first one's.
        if (second)
            second->uv_rect(s, Vector2<float>(p.w, p.h), atp_stretch, m_secondary_tbegin + p.offset, p.texels);
        // Corners run top-left, top-right, bottom-right, bottom-left. fx and fy give the same
        // corners as fractions of the texture rectangle, so the four arrays must keep one order.
        const float x[4] = {p.x, p.x + p.w, p.x + p.w, p.x};
        const float y[4] = {p.y, p.y, p.y + p.h, p.y + p.h};
        const float fx[4] = {0.0f, 1.0f, 1.0f, 0.0f};
        const float fy[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        for (int c = 0; c < 4; ++c) {
            Vertex& v = quads[i].v[c];
            v = Vertex(x[c], y[c], m_color, a.x + a.width * fx[c], a.y + a.height * fy[c]);
            if (second) {
                v.u1 = s.x + s.width * fx[c];
                v.v1 = s.y + s.height * fy[c];
            }
        }
    }
}

void CanvasSprite::draw_self(Artist& artist)
{
    // The canvas draws itself before the push, so its own picture is not moved by the children's
    // offset.
    ImageSprite::draw_self(artist);
    const Vector2<int> offset = content_offset();
    artist.push_transform(Vector2<float>(float(offset.x), float(offset.y)));
}

void CanvasSprite::draw_post(Artist& artist) { artist.pop_transform(); }

bool CanvasSprite::opaque_at(Texture& t, float x, float y) const
{
    const float w = m_size.x, h = m_size.y;
    // The piece's span along one axis: its start on screen, its length, its texel offset and size.
    struct Span {
        float start, length;
        i32 offset, texels;
    };
    // Example: on a canvas 100 wide with borders of 8 and a block of 32, at = 95 gives start 92,
    // length 8, offset 23, texels 8; at = 50 gives start 8, length 84, offset 8, texels 15. Where
    // borders overlap on a small canvas, the first test wins.
    auto span = [](float at, float extent, i32 before, i32 after, i32 block) -> Span {
        if (at < float(before))
            return {0.0f, float(before), 0, before};
        if (at >= extent - float(after))
            return {extent - float(after), float(after), block - after - 1, after};
        return {float(before), extent - float(before) - float(after), before, block - before - after - 1};
    };
    const Span sx = span(x, w, m_left, m_right, m_tsize.x);
    const Span sy = span(y, h, m_top, m_bottom, m_tsize.y);
    // A point beyond a border of zero width gets a span of length 0, as at = 100 on a canvas 100
    // wide with no right border. Leaving here avoids dividing by that length below.
    if (!(sx.length > 0.0f && sy.length > 0.0f))
        return false;
    Rect<float> a;
    t.uv_rect(a, Vector2<float>(sx.length, sy.length), atp_stretch, m_tbegin + Vector2<int>(sx.offset, sy.offset),
               Vector2<int>(sx.texels, sy.texels));
    // The point's fraction of the piece becomes the same fraction of its texture rectangle: x = 50
    // in a piece from 8 to 92 is halfway.
    const Vector2<float> uv(a.x + (x - sx.start) / sx.length * a.width, a.y + (y - sy.start) / sy.length * a.height);
    // The top byte is the alpha; even the faintest non-zero value counts as a hit.
    return (t.pixel_at(uv) >> 24) != 0;
}

void CanvasSprite::fit_content(float width, float height)
{
    m_shift = Vector2<int>(0, 0);
    // Example: content 100 with insets 4 and 12 gives inner 84 and shift 4. With borders of 16 the
    // canvas is 116 wide and the content runs from 12 to 112. Content of 8 is smaller than the
    // insets: inner is 0 and shift 2.
    auto fit = [](float content, i32 before, i32 after, int& shift) {
        const float d = float(before) + float(after);
        // Avoids dividing by zero; the shift keeps the 0 set above.
        if (d == 0.0f)
            return content;
        const float inner = std::max(0.0f, content - d);
        shift = round_int((content - inner) * float(before) / d);
        return inner;
    };
    const float inner_w = fit(width, m_left_def, m_right_def, m_shift.x);
    const float inner_h = fit(height, m_top_def, m_bottom_def, m_shift.y);
    set_size(Vector2<float>(inner_w + float(m_left) + float(m_right), inner_h + float(m_top) + float(m_bottom)));
}

void CanvasSprite::set_borders(i32 left, i32 right, i32 top, i32 bottom)
{
    m_left = left;
    m_right = right;
    m_top = top;
    m_bottom = bottom;
    invalidate();
}

// Nothing is invalidated, as the quads do not depend on the insets; they count from the next
// fit_content on.
void CanvasSprite::set_insets(i32 left, i32 right, i32 top, i32 bottom)
{
    m_left_def = left;
    m_right_def = right;
    m_top_def = top;
    m_bottom_def = bottom;
}

void register_canvas_sprite_types() { rtti::register_class<CanvasSprite, ImageSprite>(); }

} // namespace tev
