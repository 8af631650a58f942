/*
 * Lays out a text as wrapped and aligned lines of glyph quads and draws them. The raw text is
 * preprocessed into a display text, build_quads splits that into words, gathers them into lines
 * and has the font make the quads, and the base class then moves these into world space. There are
 * two caches: m_layout_valid covers only the display text, while invalidate covers the quads. A
 * change of text has to drop both; a change of font, alignment or brilliance needs only the
 * second.
 */
#include "engine/sprites/textsprite.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/class.h"
#include "engine/base/rtti.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/render/artist.h"
#include "engine/skin/skinreader.h"
#include "engine/skin/textpreprocessor.h"
#include "engine/sprites/propertyowner.h"

namespace tev {

namespace {

// Truncation toward zero, held inside the int range (NaN gives 0).
i64 trunc_i64(float v)
{
    if (!(v == v))
        return 0;
    // Clamped as double because the largest int has no exact float; a limit rounded up to 2^31
    // would let a value past the int range.
    return static_cast<i64>(std::clamp(std::trunc(double(v)), double(std::numeric_limits<i32>::min()),
                                       double(std::numeric_limits<i32>::max())));
}

int saturate(i64 v)
{
    return static_cast<int>(std::clamp<i64>(v, std::numeric_limits<i32>::min(), std::numeric_limits<i32>::max()));
}

// Where a span of `used` starts inside `room` beginning at `origin`; the half rounds toward zero.
i64 align_start(ArtAlign a, i64 origin, i64 room, i64 used)
{
    switch (a) {
    case aa_center:
        // A span of 40 in a room of 100 starts 30 in. One of 103 starts at -1 and sticks out on
        // both sides.
        return origin + (room - used) / 2;
    case aa_end:
        return origin + room - used;
    default:
        return origin;
    }
}

void write_align(AutoStream& s, ArtAlign a) { s << static_cast<i32>(a); }
void read_align(AutoStream& s, ArtAlign& a)
{
    i32 v = 0;
    s >> v;
    a = static_cast<ArtAlign>(v);
}

} // namespace

TextSprite::TextSprite() = default;

// Takes over the settings but not the display text or glyph quads. The copy builds its own, since
// the preprocessor asks query_data of the object that holds the text.
TextSprite::TextSprite(const TextSprite& other)
    : Sprite(other),
      m_font(other.m_font),
      m_text(other.m_text),
      m_valign(other.m_valign),
      m_halign(other.m_halign),
      m_brilliance(other.m_brilliance)
{
}

TextSprite::~TextSprite() = default;

// ---------------------------------------------------------------------------------------------
// Records

void TextSprite::write(BStream& s) const
{
    AutoStream& out = s;
    write_version(s, 0);
    Sprite::write(s);
    out << m_font << m_text;
    write_align(out, m_valign);
    write_align(out, m_halign);
    out << m_brilliance;
}

void TextSprite::read(BStream& s)
{
    AutoStream& in = s;
    read_version(s, 0);
    Sprite::read(s);
    // Both caches are dropped because the font and text they were made from are replaced next.
    invalidate();
    m_layout_valid = false;
    in >> m_font >> m_text;
    read_align(in, m_valign);
    read_align(in, m_halign);
    in >> m_brilliance;
}

void TextSprite::load(const SkinPath& path)
{
    Sprite::load(path);
    invalidate();

    static const StrCache k_font("font");
    static const StrCache k_text("text");
    static const StrCache k_valign("valign");
    static const StrCache k_halign("halign");
    static const StrCache k_brilliance("brilliance");

    SkinPath p(path);
    read_skin_child(p, k_font, m_font);
    read_skin_child(p, k_text, m_text);
    m_layout_valid = false;
    read_skin_child(p, k_valign, m_valign);
    read_skin_child(p, k_halign, m_halign);
    read_skin_child(p, k_brilliance, m_brilliance);
}

// ---------------------------------------------------------------------------------------------
// Slots

void TextSprite::enum_resources(const ResourceVisitor& visitor)
{
    Sprite::enum_resources(visitor);
    visitor(m_font);
}

void TextSprite::refresh()
{
    Sprite::refresh();
    // The display text goes too, though m_text is unchanged, because the answers query_data gives
    // may have changed.
    m_layout_valid = false;
    invalidate();
}

bool TextSprite::next_word(std::u16string_view text, std::size_t pos, Word& word)
{
    const std::size_t n = text.size();
    // Spaces are skipped before a word and never returned, so spaces at the end of a text yield no
    // word. The caller goes on from word.end: "ab  c\nd" gives "ab", "c", a line break and "d".
    while (pos < n && text[pos] == u' ')
        ++pos;
    if (pos >= n)
        return false;
    word.begin = pos;
    // A line break is a word of its own, so two in a row start two lines and leave an empty one
    // between.
    if (text[pos] == u'\n') {
        word.end = pos + 1;
        word.line_break = true;
        return true;
    }
    while (pos < n && text[pos] != u' ' && text[pos] != u'\n')
        ++pos;
    word.end = pos;
    word.line_break = false;
    return true;
}

void TextSprite::build_quads()
{
    // Cleared before the early return, so a sprite without font or text keeps no quads or line
    // count from an earlier layout.
    set_quad_count(0);
    m_glyph_quads.clear();
    m_line_count = 0;
    Font* f = font();
    const std::u16string& text = display_text();
    if (!f || text.empty())
        return;

    struct Line {
        i64 width = 0;
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    std::vector<Line> lines;
    const std::u16string_view view(text);
    std::size_t pos = 0;
    Word w;
    while (next_word(view, pos, w)) {
        // Measured from pos, not from the word's first letter, so the spaces before a word count
        // toward the line's width.
        i64 width = w.line_break ? 0 : f->text_width(view.substr(pos, w.end - pos));
        // A word that does not fit opens a new line: with 60 of 100 used, a word of 45 with its
        // space would reach 105. One wider than the sprite gets a line to itself and sticks out.
        if (lines.empty() || w.line_break || float(lines.back().width + width) > m_size.x) {
            // A line break's own character is no part of the line it starts.
            const std::size_t begin = w.line_break ? w.end : w.begin;
            lines.push_back(Line{0, begin, begin});
            // A word that opens a line drops its leading spaces and is measured again without
            // them. Spaces straight after a line break stay as an indent, because the break has
            // already opened the line.
            if (!w.line_break && w.begin != pos)
                width = f->text_width(view.substr(w.begin, w.end - w.begin));
        }
        // The end moves only to the end of a word, so spaces at a wrap are neither drawn nor
        // counted when the line is aligned.
        lines.back().end = w.end;
        lines.back().width += width;
        pos = w.end;
    }

    m_line_count = saturate(static_cast<i64>(lines.size()));
    const i64 line_height = f->line_height();
    const i64 x0 = trunc_i64(-m_pivot.x);
    const i64 y0 = trunc_i64(-m_pivot.y);
    const i64 width = trunc_i64(m_size.x);
    const i64 height = trunc_i64(m_size.y);
    // The lines are aligned as one block: three lines of 20 in a height of 100, centred, start 20
    // below the top.
    i64 y = align_start(m_valign, y0, height, static_cast<i64>(lines.size()) * line_height);
    Vector2<int> pen;
    for (const Line& line : lines) {
        const i64 x = align_start(m_halign, x0, width, line.width);
        f->build_quads(view.substr(line.begin, line.end - line.begin), saturate(x), saturate(y), m_glyph_quads, pen,
                       m_color, m_brilliance);
        y += line_height;
    }

    // The number of quads is known only once every line is built. They are copied into the base
    // class's storage because prepare transforms the vertices there in place.
    SpriteQuad* quads = set_quad_count(static_cast<u32>(m_glyph_quads.size()));
    for (std::size_t i = 0; i < m_glyph_quads.size(); ++i)
        std::copy(std::begin(m_glyph_quads[i].v), std::end(m_glyph_quads[i].v), quads[i].v);
}

void TextSprite::draw_self(Artist& artist)
{
    artist.set_render_state(m_render_state);
    // Without a font nothing is drawn, though the render state has been set by then.
    const Font* f = m_font.loaded_get();
    if (!f)
        return;
    artist.set_texture(f->texture());
    artist.set_second_texture(nullptr);
    const SpriteQuad* q = quads();
    for (u32 i = 0; i < quad_count(); ++i)
        artist.draw_quad(q[i].v);
}

// ---------------------------------------------------------------------------------------------
// Properties

void TextSprite::property(int op, int id, void* data)
{
    // Only the text property is answered here; other ids go on to the base class. Writing goes
    // through set_text so that both caches are dropped.
    if (PropertyOwner::answer<std::string>(
            op, id, data, SP_TEXT, "Text", 1, [this](std::string* v) { v[0] = m_text; },
            [this](const std::string* v) { set_text(v[0]); }))
        return;
    Sprite::property(op, id, data);
}

// ---------------------------------------------------------------------------------------------
// Fields

void TextSprite::set_text(const std::string& text)
{
    // Setting an equal text keeps the display text as it is, even if the values put into it have
    // changed; refresh is the way to renew those.
    if (text == m_text)
        return;
    m_text = text;
    m_layout_valid = false;
    invalidate();
}

const std::u16string& TextSprite::display_text()
{
    // Preprocessing runs at the first request after the flag is dropped, and layout and fit_size
    // share its result.
    if (!m_layout_valid) {
        m_display_text.clear();
        preprocess_text(m_text, m_display_text,
                        [this](const std::string& name, std::string& out) { return query_data(name, out); });
        m_layout_valid = true;
    }
    return m_display_text;
}

void TextSprite::set_font(const FilePath& name)
{
    if (name == m_font.name())
        return;
    m_font.set_name(name);
    invalidate();
}

void TextSprite::set_valign(ArtAlign a)
{
    if (a == m_valign)
        return;
    m_valign = a;
    invalidate();
}

void TextSprite::set_halign(ArtAlign a)
{
    if (a == m_halign)
        return;
    m_halign = a;
    invalidate();
}

void TextSprite::set_brilliance(float b)
{
    if (b == m_brilliance)
        return;
    m_brilliance = b;
    invalidate();
}

void TextSprite::fit_size(int maximum, float aspect)
{
    const std::u16string& text = display_text();
    Font* f = text.empty() ? nullptr : font();
    // With no text, no font or no room allowed, the sprite shrinks to nothing.
    if (!f || maximum <= 0) {
        set_size(Vector2<float>(0.0f, 0.0f));
        return;
    }

    const std::u16string_view view(text);
    // The width the whole text would take on one line; the loop below finds the widest single
    // word.
    const int total = f->text_width(view);
    int widest = 0;
    Word w;
    for (std::size_t pos = 0; next_word(view, pos, w); pos = w.end) {
        if (!w.line_break)
            widest = std::max(widest, f->text_width(view.substr(w.begin, w.end - w.begin)));
    }

    const int line_height = f->line_height();
    // The text's area is line height times total width, and a box of that area with the wanted
    // aspect has this width: height 20, total 500 and aspect 4 give 200, for an ideal height of
    // 50.
    const int s = round_int(std::sqrt(double(line_height) * double(total) * double(aspect)));
    // The maximum gives way to the widest word: with a maximum of 150 and a word of 180 the width
    // is 180, so no word has to stick out.
    const int width = std::max(std::min(maximum, s), std::min(widest, total));
    // This size is provisional and serves only to set the wrapping width. The layout has to run
    // before the final size is set, because build_quads is what counts the lines: three lines of
    // 20 then give a height of 60.
    set_size(Vector2<int>(width, width));
    ensure_prepared();
    set_size(Vector2<float>(float(width), float(i64(line_height) * m_line_count)));
}

// ---------------------------------------------------------------------------------------------
// Registration

void register_text_sprite_types() { rtti::register_class<TextSprite, Sprite>(); }

} // namespace tev
