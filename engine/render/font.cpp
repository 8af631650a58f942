/*
 * Turns a text font description into glyph cells with spacing, then measures strings and lays them
 * out as textured quads. Parsing stores raw file numbers and names the texture without loading it.
 * load_references must run next, since it derives the line height, advances and texture
 * coordinates that measuring and layout read; until then those are 0 in a new font. Measuring and
 * layout share the same pen arithmetic and skip characters without a glyph.
 */
#include "engine/render/font.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/files.h"
#include "engine/base/textutil.h"
#include "engine/base/tstream.h"

namespace tev {

namespace {

// File values are arbitrary 32-bit numbers: sums of them are taken in 64 bits and held at the
// 32-bit limits rather than wrapped.
i32 saturate(i64 v)
{
    return static_cast<i32>(std::clamp<i64>(v, std::numeric_limits<i32>::min(), std::numeric_limits<i32>::max()));
}

// The character a "Char" token names: one code point as itself, anything longer as a hexadecimal
// code cut to 16 bits. False for a code point the 16-bit text cannot hold.
bool glyph_code(const std::string& token, char16_t& code)
{
    // The decoder must use up the whole token for it to count as one character. So "A" gives 0x41
    // directly, "41" stops after the "4" and is read as hexadecimal 0x41, and a lone "4" is the
    // digit character 0x34, not code 4. A longer code such as "10041" loses its upper bits and
    // becomes 0x0041.
    if (!token.empty()) {
        std::size_t pos = 0;
        const char32_t cp = decode_utf8_code_point(token, pos);
        if (pos == token.size()) {
            if (cp > 0xFFFF)
                return false;
            code = static_cast<char16_t>(cp);
            return true;
        }
    }
    code = static_cast<char16_t>(static_cast<u32>(parse_hex(token)) & 0xFFFFu);
    return true;
}

int read_int(TStream& s)
{
    int v = 0;
    s >> v;
    return v;
}

} // namespace

Font::~Font() = default;

bool Font::parse(TStream& s)
{
    s.check_eof();
    if (s.token() != "HGEFONT")
        return false;
    s.next_token();

    s.expect("Bitmap");
    s.expect("=");
    FilePath bitmap;
    s >> bitmap;
    // Setting the id is skipped for an unchanged name, so parsing again leaves the existing handle
    // as it is.
    if (bitmap != m_texture.name())
        m_texture.set_id(ResID(bitmap, 0));

    m_glyphs.clear();
    while (s.is("Char")) {
        s.next_token();
        s.expect("=");
        char16_t code = 0;
        // An unusable character is still followed by its six numbers. They are read before the
        // glyph is dropped so that the stream stands at the next entry.
        const bool usable = glyph_code(s.read_token(), code);
        Glyph g;
        i32* fields[] = {&g.x, &g.y, &g.width, &g.height, &g.pre, &g.post};
        for (i32* f : fields) {
            s.expect(",");
            *f = read_int(s);
        }
        // A repeated character replaces the earlier entry.
        if (usable)
            m_glyphs[code] = g;
    }

    // Padding is optional, so the values of an earlier parse are cleared first. Reading ends after
    // this block; anything later stays in the stream.
    m_padding_top = m_padding_bottom = m_padding_left = m_padding_right = 0;
    if (s.is("Padding")) {
        s.next_token();
        s.expect("=");
        m_padding_top = read_int(s);
        s.expect(",");
        m_padding_bottom = read_int(s);
        s.expect(",");
        m_padding_left = read_int(s);
        s.expect(",");
        m_padding_right = read_int(s);
    }
    return true;
}

void Font::load_references()
{
    // An empty font has no first glyph to take the height from: it measures as nothing.
    m_line_height = m_glyphs.empty()
                        ? 0
                        : saturate(i64(m_glyphs.begin()->second.height) - m_padding_bottom - m_padding_top);
    // The cell includes the padding, the advance does not: width 9 with 1 left and 1 right
    // advances 7. Likewise a first glyph 17 high with 1 top and 1 bottom gives a line height of
    // 15, where first means the lowest character code, not the first in the file.
    for (auto& [code, g] : m_glyphs) {
        g.advance = saturate(i64(g.width) - m_padding_right - m_padding_left);
        g.u = g.v = g.du = g.dv = 0.0f;
    }

    // This may throw; the zeroed coordinates above then remain instead of ones from a previous
    // texture.
    m_texture.resolve();
    const Texture* t = texture();
    if (!t || t->width() <= 0 || t->height() <= 0)
        return;
    for (auto& [code, g] : m_glyphs) {
        const Rect<float> uv = t->uv_of_rect(Rect<int>(g.x, g.y, g.width, g.height));
        g.u = uv.x;
        g.v = uv.y;
        g.du = uv.width;
        g.dv = uv.height;
    }
}

const Glyph* Font::glyph(char16_t c) const
{
    auto it = m_glyphs.find(c);
    return it == m_glyphs.end() ? nullptr : &it->second;
}

int Font::text_width(std::u16string_view text) const
{
    i64 width = 0;
    for (char16_t c : text) {
        if (const Glyph* g = glyph(c))
            width += i64(g->pre) + g->advance + g->post;
    }
    return saturate(width);
}

void Font::build_quads(std::u16string_view text, int x, int y, std::vector<FontQuad>& out, Vector2<int>& pen,
                       const Color& color, float brilliance) const
{
    // The pen is kept in 64 bits across the loop and narrowed just for the result, so a long text
    // cannot wrap it.
    i64 px = x;
    pen = Vector2<int>(x, y);
    for (char16_t c : text) {
        const Glyph* g = glyph(c);
        if (!g)
            continue;
        px += g->pre;
        if (g->width > 0 && g->height > 0) {
            // The quad covers the full cell but is shifted back by the padding. With pen 10, width
            // 9, left and right padding 1, pre 0 and post 1, it spans 9 to 18 and the pen moves to
            // 18, so the next quad starts at 17 and the padded edges overlap.
            const float x0 = float(px - m_padding_left);
            const float y0 = float(i64(y) - m_padding_top);
            const float x1 = x0 + float(g->width);
            const float y1 = y0 + float(g->height);
            FontQuad q;
            q.v[0] = Vertex(x0, y0, color, g->u, g->v);
            q.v[1] = Vertex(x1, y0, color, g->u + g->du, g->v);
            q.v[2] = Vertex(x1, y1, color, g->u + g->du, g->v + g->dv);
            q.v[3] = Vertex(x0, y1, color, g->u, g->v + g->dv);
            for (Vertex& v : q.v)
                v.set_color(brilliance_color(v.position(), color, brilliance));
            out.push_back(q);
        }
        px += i64(g->advance) + g->post;
        pen.x = saturate(px);
    }
}

Texture* Font::texture() const
{
    return m_texture.loaded_get();
}

Color brilliance_color(Vector2<float> position, const Color& base, float brilliance)
{
    if (std::fabs(brilliance) < std::numeric_limits<float>::epsilon())
        return base;
    constexpr float k = 0.9090909f;
    // The result stays within plus or minus brilliance. The channels sample the same wave at
    // different offsets, so they vary separately; red at position (0, 0) gets sin(0) and keeps its
    // base value.
    auto wave = [&](float dx, float dy) {
        const float c = std::cos(k * (position.y + dy));
        return brilliance * std::sin(k * (position.x + dx)) * c * c;
    };
    auto clamp01 = [](float t) { return std::clamp(t, 0.0f, 1.0f); };
    return Color(clamp01(base.r + wave(0.0f, 0.0f)), clamp01(base.g + wave(57.0f, -41.0f)),
                 clamp01(base.b + wave(132.0f, -143.0f)), base.a);
}

SharedPtr<Resource> FontLoader::load_from_file(const ResKey& key, const SharedPtr<ResFile>& file)
{
    if (!file || !file->buffer || key_extension(key) != "fnt")
        return {};
    // The texture is not loaded here. If parse throws, the error passes to the caller and the
    // shared pointer drops the half-read font.
    SharedPtr<Font> font(new Font);
    TStream s(file->buffer.get());
    if (!font->parse(s))
        return {};
    return font;
}

} // namespace tev
