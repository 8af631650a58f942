#pragma once

// Bitmap fonts: one texture holding every glyph image, and per character the glyph's cell in that
// texture with its spacing. Read from the "HGEFONT" text format:
//
//     [HGEFONT]
//     Bitmap="data/fonts/sans_12.png"
//     Char=" ",0,0,2,17,0,4        character, x, y, width, height, pre, post
//     Char=41,2,0,9,17,0,1         two or more characters: a hexadecimal code
//     Padding=1,1,1,1              top, bottom, left, right (optional)
//
// A one-character token is that character (one UTF-8 code point); a longer one is a hexadecimal
// code, cut to 16 bits. Text is measured and laid out in UTF-16 units; a character without a glyph
// is skipped without moving the pen.

#include <map>
#include <string_view>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/types.h"
#include "engine/render/texture.h"
#include "engine/render/vertex.h"
#include "engine/res/reshandle.h"
#include "engine/res/resloader.h"

namespace tev {

class TStream;

struct Glyph {
    // The cell in the texture, in texels, and the pen offsets before and after it (from the file).
    i32 x = 0;
    i32 y = 0;
    i32 width = 0;
    i32 height = 0;
    i32 pre = 0;
    i32 post = 0;
    // The cell in texture coordinates; 0 until the texture is loaded.
    float u = 0.0f;
    float v = 0.0f;
    float du = 0.0f;
    float dv = 0.0f;
    // width - padding left - padding right, set by load_references.
    i32 advance = 0;
};

// One glyph's four corners: top-left, top-right, bottom-right, bottom-left.
struct FontQuad {
    Vertex v[4];
};

class Font : public Resource {
public:
    using Glyphs = std::map<char16_t, Glyph>;

    Font() = default;
    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Reads the text format. False when the first token is not "HGEFONT"; a malformed file throws
    // the text stream's error. Earlier glyphs are dropped; the texture handle changes only when
    // the name differs.
    bool parse(TStream& s);

    // Loads the texture, then computes the line height, the advances and the texture coordinates.
    // The numbers are computed before the texture is asked for; a texture that gives nothing leaves
    // the coordinates at 0. A texture load failure passes on.
    void load_references() override;
    void enum_resources(const EnumCallback& callback) override { callback(m_texture); }

    // The sum of pre + advance + post over the characters that have a glyph.
    int text_width(std::u16string_view text) const;
    bool has_glyph(char16_t c) const { return m_glyphs.count(c) != 0; }
    int has_char(char16_t c) const { return static_cast<int>(m_glyphs.count(c)); }
    const Glyph* glyph(char16_t c) const;

    // Appends one quad per drawable glyph, pen starting at (x, y); pen ends where the text ends.
    // Vertex colours are brilliance_color of each corner. A glyph of zero or negative size moves
    // the pen but makes no quad.
    void build_quads(std::u16string_view text, int x, int y, std::vector<FontQuad>& out, Vector2<int>& pen,
                     const Color& color, float brilliance) const;

    // The loaded texture; never loads.
    Texture* texture() const;
    const ResHandle<Texture>& texture_handle() const { return m_texture; }
    const Glyphs& glyphs() const { return m_glyphs; }
    i32 line_height() const { return m_line_height; }
    i32 padding_top() const { return m_padding_top; }
    i32 padding_bottom() const { return m_padding_bottom; }
    i32 padding_left() const { return m_padding_left; }
    i32 padding_right() const { return m_padding_right; }

private:
    ResHandle<Texture> m_texture;
    Glyphs m_glyphs;
    i32 m_line_height = 0;
    i32 m_padding_top = 0;
    i32 m_padding_bottom = 0;
    i32 m_padding_left = 0;
    i32 m_padding_right = 0;
};

// The base colour with three colour waves of the given strength laid over it by the vertex
// position; alpha is kept. A brilliance closer to 0 than FLT_EPSILON gives the base colour.
Color brilliance_color(Vector2<float> position, const Color& base, float brilliance);

// Reads ".fnt" files; other extensions give nothing.
class FontLoader : public SimpleResLoader {
public:
    SharedPtr<Resource> load_from_file(const ResKey& key, const SharedPtr<ResFile>& file) override;
};

} // namespace tev

TEV_TYPE_NAME(tev::Font, "class tev::Font");
