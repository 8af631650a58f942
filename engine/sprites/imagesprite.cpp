/*
 * Lays up to two textures over the sprite's rectangle and draws the result as one quad or a grid
 * of them. Setters, load and read change the fields and invalidate; build_quads then asks the
 * textures for their rectangles and spreads these across the vertices, and prepare replaces the
 * coordinates of projective layers. Drawing and the alpha hit test both call ensure_prepared
 * before they use that built state. The secondary colour stays out of it: draw_self hands it to
 * the Artist at each draw in blend mode.
 */
#include "engine/sprites/imagesprite.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "engine/base/class.h"
#include "engine/base/enumdesc.h"
#include "engine/base/rtti.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/render/artist.h"
#include "engine/res/reshandledesc.h"
#include "engine/skin/skinreader.h"

namespace tev {

namespace {

// The enumeration as its 32-bit value in records.
void write_placement(AutoStream& s, ArtTexturePlacement p) { s << static_cast<i32>(p); }
void read_placement(AutoStream& s, ArtTexturePlacement& p)
{
    i32 v = 0;
    s >> v;
    p = static_cast<ArtTexturePlacement>(v);
}

// The flag picks the layer: false writes the primary texture's u0/v0, true the secondary's u1/v1.
void set_pair(Vertex& v, bool second, float u, float t)
{
    if (second) {
        v.u1 = u;
        v.v1 = t;
    } else {
        v.u0 = u;
        v.v0 = t;
    }
}

} // namespace

ImageSprite::ImageSprite() = default;

// The two texture rectangles are copied as well, so primary_rect() and secondary_rect() answer as
// the source does until the copy builds its own quads.
ImageSprite::ImageSprite(const ImageSprite& other)
    : Sprite(other),
      m_texture(other.m_texture),
      m_placement(other.m_placement),
      m_tbegin(other.m_tbegin),
      m_tsize(other.m_tsize),
      m_secondary_texture(other.m_secondary_texture),
      m_secondary_placement(other.m_secondary_placement),
      m_secondary_tbegin(other.m_secondary_tbegin),
      m_secondary_tsize(other.m_secondary_tsize),
      m_secondary_color(other.m_secondary_color),
      m_grid(other.m_grid),
      m_rect(other.m_rect),
      m_secondary_rect(other.m_secondary_rect)
{
}

ImageSprite::~ImageSprite() = default;

// ---------------------------------------------------------------------------------------------
// Records

void ImageSprite::write(BStream& s) const
{
    AutoStream& out = s;
    // read takes the fields in exactly this order. A new field belongs at the end under a higher
    // version, so that older records still line up.
    write_version(s, 3);
    Sprite::write(s);
    out << m_texture << m_secondary_texture;
    write_placement(out, m_placement);
    out << m_tbegin << m_tsize << m_grid;
    write_placement(out, m_secondary_placement);
    out << m_secondary_tbegin << m_secondary_tsize << m_secondary_color;
}

void ImageSprite::read(BStream& s)
{
    AutoStream& in = s;
    const u8 version = read_version(s, 3);
    Sprite::read(s);
    invalidate();
    in >> m_texture >> m_secondary_texture;
    read_placement(in, m_placement);
    in >> m_tbegin >> m_tsize;
    // A version 1 record, for example, ends after the grid, so the secondary placement, tbegin,
    // tsize and colour stay as they were before the read.
    if (version >= 1)
        in >> m_grid;
    if (version >= 2) {
        read_placement(in, m_secondary_placement);
        in >> m_secondary_tbegin >> m_secondary_tsize;
    }
    if (version >= 3)
        in >> m_secondary_color;
}

void ImageSprite::load(const SkinPath& path)
{
    Sprite::load(path);
    invalidate();

    static const StrCache k_texture("texture");
    static const StrCache k_placement("placement");
    static const StrCache k_tbegin("tbegin");
    static const StrCache k_tsize("tsize");
    static const StrCache k_secondary_texture("secondary_texture");
    static const StrCache k_secondary_placement("secondary_placement");
    static const StrCache k_secondary_tbegin("secondary_tbegin");
    static const StrCache k_secondary_tsize("secondary_tsize");

    // The grid and the secondary colour have no skin key here and keep their values.
    SkinPath p(path);
    read_skin_child(p, k_texture, m_texture);
    read_skin_child(p, k_placement, m_placement);
    read_skin_child(p, k_tbegin, m_tbegin);
    read_skin_child(p, k_tsize, m_tsize);
    read_skin_child(p, k_secondary_texture, m_secondary_texture);
    read_skin_child(p, k_secondary_placement, m_secondary_placement);
    read_skin_child(p, k_secondary_tbegin, m_secondary_tbegin);
    read_skin_child(p, k_secondary_tsize, m_secondary_tsize);
}

// ---------------------------------------------------------------------------------------------
// Slots

void ImageSprite::enum_resources(const ResourceVisitor& visitor)
{
    Sprite::enum_resources(visitor);
    visitor(m_texture);
    visitor(m_secondary_texture);
}

// typeid looks at the dynamic type, so an object of a derived class answers false unless that
// class overrides this itself.
bool ImageSprite::plain_update() const { return typeid(*this) == typeid(ImageSprite); }

void ImageSprite::build_quads()
{
    // Starting from zero quads means that the early return for an unusable grid below leaves
    // nothing of the previous build to draw.
    set_quad_count(0);
    Texture* first = m_texture.get();
    if (first)
        first->uv_rect(m_rect, m_size, m_placement, m_tbegin, m_tsize);
    Texture* second = m_secondary_texture.get();
    if (second)
        second->uv_rect(m_secondary_rect, m_size, m_secondary_placement, m_secondary_tbegin, m_secondary_tsize);

    const float px = m_pivot.x, py = m_pivot.y;
    const float w = m_size.x, h = m_size.y;
    const Rect<float>& a = m_rect;
    const Rect<float>& b = m_secondary_rect;
    // A factor of 0 wipes the second pair when no secondary texture is set; m_secondary_rect alone
    // would not do, as it may still hold the rectangle of an earlier build.
    const float sa = second ? 1.0f : 0.0f;

    if (m_grid.x == 1 && m_grid.y == 1) {
        SpriteQuad& q = set_quad_count(1)[0];
        // Corners run top-left, top-right, bottom-right, bottom-left, and fx/fy give the same
        // corners as fractions of the texture rectangle. A 100 by 40 box with pivot (50, 20) spans
        // x from -50 to 50 and y from -20 to 20.
        const float x[4] = {-px, w - px, w - px, -px};
        const float y[4] = {-py, -py, h - py, h - py};
        const float fx[4] = {0.0f, 1.0f, 1.0f, 0.0f};
        const float fy[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        for (int i = 0; i < 4; ++i) {
            Vertex& v = q.v[i];
            v.x = x[i];
            v.y = y[i];
            v.set_color(m_color);
            v.u0 = a.x + a.width * fx[i];
            v.v0 = a.y + a.height * fy[i];
            // Without a secondary texture the second pair carries nothing.
            v.u1 = sa * (b.x + b.width * fx[i]);
            v.v1 = sa * (b.y + b.height * fy[i]);
        }
        return;
    }

    // The product is taken in 64 bits because two large ints would overflow: 70000 by 70000 is 4.9
    // billion. Once it is within the limit, the casts to int and u32 below lose nothing; 256 by
    // 256 is exactly 65536 and still passes.
    const i64 cols = m_grid.x, rows = m_grid.y;
    if (cols <= 0 || rows <= 0 || cols * rows > max_grid_quads)
        return;
    const int c = int(cols), r = int(rows);
    SpriteQuad* quads = set_quad_count(u32(c * r));
    // Walks the grid's points, one more than the quads in each direction, and copies each vertex
    // into the up to four quads that meet there, so neighbours share identical corners. In a 2 by
    // 2 grid the centre point (i = j = 1) becomes corner 0 of quad 3, corner 1 of quad 2, corner 2
    // of quad 0 and corner 3 of quad 1. The conditions drop the neighbours that would lie outside
    // the grid.
    for (int j = 0; j <= r; ++j) {
        const float fy = float(j) / float(r);
        for (int i = 0; i <= c; ++i) {
            const float fx = float(i) / float(c);
            Vertex v;
            v.x = -px + w * fx;
            v.y = -py + h * fy;
            v.set_color(m_color);
            set_pair(v, false, a.x + a.width * fx, a.y + a.height * fy);
            if (second)
                set_pair(v, true, b.x + b.width * fx, b.y + b.height * fy);
            else
                set_pair(v, true, 0.0f, 0.0f);
            if (i < c && j < r)
                quads[j * c + i].v[0] = v;
            if (i > 0 && j < r)
                quads[j * c + i - 1].v[1] = v;
            if (i > 0 && j > 0)
                quads[(j - 1) * c + i - 1].v[2] = v;
            if (i < c && j > 0)
                quads[(j - 1) * c + i].v[3] = v;
        }
    }
}

void ImageSprite::prepare()
{
    // The base step must come first: the projective coordinates below are worked out from the
    // vertex positions it leaves behind.
    Sprite::prepare();
    const bool first = m_placement == atp_projective;
    const bool second = m_secondary_placement == atp_projective;
    if (!first && !second)
        return;
    // A layer that is not projective, or has no texture, stays null here, and its pair keeps what
    // build_quads wrote.
    Texture* t0 = first ? m_texture.get() : nullptr;
    Texture* t1 = second ? m_secondary_texture.get() : nullptr;
    SpriteQuad* quads = quad_storage();
    for (u32 q = 0; q < quad_count(); ++q) {
        for (Vertex& v : quads[q].v) {
            if (t0) {
                // uv_clamped takes the size before the begin, the reverse of uv_rect. Both are
                // Vector2<int>, so a mix-up would compile without complaint.
                const Vector2<float> uv = t0->uv_clamped(m_tsize, m_tbegin, v.position());
                v.u0 = uv.x;
                v.v0 = uv.y;
            }
            if (t1) {
                const Vector2<float> uv = t1->uv_clamped(m_secondary_tsize, m_secondary_tbegin, v.position());
                v.u1 = uv.x;
                v.v1 = uv.y;
            }
        }
    }
}

void ImageSprite::draw_self(Artist& artist)
{
    if (m_render_state & render_state::second_blend)
        artist.set_texture_factor(m_secondary_color);
    artist.set_render_state(m_render_state);
    artist.set_textures(m_texture.get(), m_secondary_texture.get());
    // This may rebuild the quads, so the pointer and the count are fetched only afterwards.
    ensure_prepared();
    const SpriteQuad* q = quads();
    for (u32 i = 0, n = quad_count(); i < n; ++i)
        artist.draw_quad(q[i].v);
}

bool ImageSprite::hit_test(const Vector2<float>& point) const
{
    // The base shapes decide first; the alpha test can only add hits to theirs, never take one
    // away.
    if (Sprite::hit_test(point))
        return true;
    if (m_shape != shape_visible)
        return false;
    Texture* t = m_texture.get();
    if (!t)
        return false;
    // Both m_world and the texture rectangle that opaque_at reads must be current before the point
    // is mapped back into local space.
    ensure_prepared();
    Matrix3 inverse;
    m_world.inverse(inverse);
    const Vector2<float> l = inverse.transform_point(point);
    const float px = m_pivot.x, py = m_pivot.y;
    // The box is half-open: with width 100 and pivot 50, x = -50 is inside and x = 50 is not. A
    // box of zero width or height therefore holds no point, which keeps opaque_at from dividing by
    // zero. Written as a negation, the test also rejects NaN coordinates.
    if (!(l.x >= -px && l.x < m_size.x - px && l.y >= -py && l.y < m_size.y - py))
        return false;
    return opaque_at(*t, l.x + px, l.y + py);
}

bool ImageSprite::opaque_at(Texture& t, float x, float y) const
{
    // Scales the box position into the texture rectangle: with x = 50 in a box 100 wide and a
    // rectangle from u = 0.25 with width 0.5, u is 0.25 + 50 * 0.5 / 100 = 0.5. The top byte of
    // the pixel is its alpha, and any value but 0 counts as a hit.
    const Vector2<float> uv(m_rect.x + x * m_rect.width / m_size.x, m_rect.y + y * m_rect.height / m_size.y);
    return (t.pixel_at(uv) >> 24) != 0;
}

// ---------------------------------------------------------------------------------------------
// Properties

void ImageSprite::property(int op, int id, void* data)
{
    using P = PropertyOwner;
    using Handle = ResHandle<Texture>;
    // Properties exchange these integer pairs as two floats. On the way back the values pass
    // through round_int, and the setters ignore an unchanged pair, so an animation moving within
    // one whole number causes no rebuild.
    auto pair_get = [](const Vector2<int>& from) {
        return [&from](float* v) { v[0] = float(from.x), v[1] = float(from.y); };
    };
    // A true answer ends the call, while listing returns false and so runs on through each
    // property and the base class. With id -1, every operation but listing stops at this first
    // property.
    if (P::answer<Handle>(
            op, id, data, SP_TEXTURE, "Texture", 1, [this](Handle* v) { v[0] = m_texture; },
            [this](const Handle* v) { set_texture(v[0]); }))
        return;
    if (P::answer<float>(op, id, data, SP_TBEGIN, "Texture Position", 2, pair_get(m_tbegin),
                         [this](const float* v) { set_tbegin({round_int(v[0]), round_int(v[1])}); }))
        return;
    if (P::answer<float>(op, id, data, SP_TSIZE, "Texture Size", 2, pair_get(m_tsize),
                         [this](const float* v) { set_tsize({round_int(v[0]), round_int(v[1])}); }))
        return;
    if (P::answer<Handle>(
            op, id, data, SP_SEC_TEXTURE, "Secondary Texture", 1, [this](Handle* v) { v[0] = m_secondary_texture; },
            [this](const Handle* v) { set_secondary_texture(v[0]); }))
        return;
    if (P::answer<float>(op, id, data, SP_SEC_TBEGIN, "Secondary Texture Position", 2, pair_get(m_secondary_tbegin),
                         [this](const float* v) { set_secondary_tbegin({round_int(v[0]), round_int(v[1])}); }))
        return;
    if (P::answer<float>(op, id, data, SP_SEC_TSIZE, "Secondary Texture Size", 2, pair_get(m_secondary_tsize),
                         [this](const float* v) { set_secondary_tsize({round_int(v[0]), round_int(v[1])}); }))
        return;
    if (P::answer<float>(
            op, id, data, SP_SEC_ALPHA, "Secondary Alpha", 1, [this](float* v) { v[0] = m_secondary_color.a; },
            [this](const float* v) {
                // Works on a copy so that red, green and blue survive; an alpha of 1.5 is stored
                // as 1.
                Color c = m_secondary_color;
                c.a = std::clamp(v[0], 0.0f, 1.0f);
                set_secondary_color(c);
            }))
        return;
    // Only the lowest bit of the value counts: 3 turns blending on, 2 turns it off.
    if (P::answer<int>(
            op, id, data, SP_SEC_BLEND, "Secondary Blend", 1,
            [this](int* v) { v[0] = (m_render_state & render_state::second_blend) ? 1 : 0; },
            [this](const int* v) {
                // Only bit 9 is the property's: a larger value must not reach the other state bits.
                set_render_state((m_render_state & ~render_state::second_blend) |
                                 ((static_cast<u32>(v[0]) & 1u) << 9));
            }))
        return;
    Sprite::property(op, id, data);
}

// ---------------------------------------------------------------------------------------------
// Fields

void ImageSprite::set_texture(const ResHandle<Texture>& texture)
{
    // Setting the same handle again returns early and keeps the built quads; the other setters
    // here follow the same pattern.
    if (texture == m_texture)
        return;
    m_texture = texture;
    invalidate();
}

void ImageSprite::set_secondary_texture(const ResHandle<Texture>& texture)
{
    if (texture == m_secondary_texture)
        return;
    m_secondary_texture = texture;
    invalidate();
}

void ImageSprite::set_placement(ArtTexturePlacement p)
{
    if (p == m_placement)
        return;
    m_placement = p;
    invalidate();
}

void ImageSprite::set_secondary_placement(ArtTexturePlacement p)
{
    if (p == m_secondary_placement)
        return;
    m_secondary_placement = p;
    invalidate();
}

void ImageSprite::set_tbegin(Vector2<int> v)
{
    if (v == m_tbegin)
        return;
    m_tbegin = v;
    invalidate();
}

void ImageSprite::set_tsize(Vector2<int> v)
{
    if (v == m_tsize)
        return;
    m_tsize = v;
    invalidate();
}

void ImageSprite::set_secondary_tbegin(Vector2<int> v)
{
    if (v == m_secondary_tbegin)
        return;
    m_secondary_tbegin = v;
    invalidate();
}

void ImageSprite::set_secondary_tsize(Vector2<int> v)
{
    if (v == m_secondary_tsize)
        return;
    m_secondary_tsize = v;
    invalidate();
}

void ImageSprite::set_secondary_color(const Color& c)
{
    if (c == m_secondary_color)
        return;
    // No invalidate is needed because the vertices do not contain this colour; the next draw_self
    // reads it afresh.
    m_secondary_color = c;
}

void ImageSprite::set_grid(Vector2<int> g)
{
    if (g == m_grid)
        return;
    m_grid = g;
    invalidate();
}

// ---------------------------------------------------------------------------------------------
// Registration

void register_image_sprite_types()
{
    rtti::register_class<ImageSprite, Sprite>();
    // Records store these numbers, so renumbering a placement would change what saved sprites
    // mean.
    rtti::register_enum<ArtTexturePlacement>(
        {{"texel", 0}, {"full", 1}, {"stretch", 2}, {"tile", 3}, {"projective", 4}});
    rtti::register_enum<ArtAlign>(
        {{"begin", 0}, {"center", 1}, {"end", 2}, {"left", 0}, {"top", 0}, {"right", 2}, {"bottom", 2}});
}

} // namespace tev
