// Bitmap fonts for the program folder: renders DejaVu Sans with FreeType into one page image per
// font and writes its HGEFONT description.
//
//   tev_fontgen <program folder> <DejaVuSans.ttf> <DejaVuSans-Bold.ttf>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/genutil.h"

namespace tev::tools {
namespace {

// Every glyph cell keeps this many empty pixels on each side, so neighbouring cells never bleed
// into each other when the page is filtered.
constexpr int kPadding = 1;

struct FontSpec {
    const char* name;
    bool bold;
    int pixels;
    const char* folder = "data/fonts/";
};

// The 40 px title font is only the opening story's caption: it lives with that scene's files, so
// the story's resource group loads it, not the start-up.
constexpr FontSpec kFonts[] = {
    {"sans_12", false, 12}, {"sans_16", false, 16}, {"sans_20", false, 20}, {"sans_28", false, 28},
    {"sans_bold_12", true, 12}, {"sans_bold_16", true, 16}, {"sans_bold_20", true, 20},
    {"sans_bold_28", true, 28}, {"sans_bold_40", true, 40, "data/story/0/"},
};

// Latin-1, Latin Extended-A, the rest of Windows-1252, basic Cyrillic, typographic punctuation and
// the replacement character that bad UTF-8 turns into.
std::vector<std::uint32_t> code_points()
{
    std::vector<std::uint32_t> out;
    auto range = [&](std::uint32_t a, std::uint32_t b) {
        for (std::uint32_t c = a; c <= b; ++c)
            out.push_back(c);
    };
    range(0x20, 0x7E);
    range(0xA0, 0x17F);
    for (std::uint32_t c : {0x192u, 0x2C6u, 0x2DCu})
        out.push_back(c);
    out.push_back(0x401);
    range(0x410, 0x44F);
    out.push_back(0x451);
    for (std::uint32_t c : {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Au, 0x201Cu, 0x201Du, 0x201Eu,
                            0x2020u, 0x2021u, 0x2022u, 0x2026u, 0x2030u, 0x2039u, 0x203Au, 0x20ACu,
                            0x2122u, 0xFFFDu})
        out.push_back(c);
    return out;
}

// A printable ASCII character stands for itself in quotes; everything else is written as its code
// point in hexadecimal, at least two digits so that it is never taken literally.
std::string char_token(std::uint32_t code)
{
    if (code >= 0x20 && code <= 0x7E && code != '"' && code != '\\')
        return std::string("\"") + char(code) + "\"";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X", unsigned(code));
    return buf;
}

struct Rendered {
    std::uint32_t code = 0;
    int left = 0, top = 0, advance = 0;
    int width = 0, rows = 0;
    std::vector<std::uint8_t> alpha;
};

class Library {
public:
    Library()
    {
        if (FT_Init_FreeType(&m_lib))
            throw std::runtime_error("FreeType did not start");
    }
    ~Library() { FT_Done_FreeType(m_lib); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    FT_Library get() const { return m_lib; }

private:
    FT_Library m_lib = nullptr;
};

class Face {
public:
    Face(const Library& lib, const std::string& file)
    {
        if (FT_New_Face(lib.get(), file.c_str(), 0, &m_face))
            throw std::runtime_error("cannot open font " + file);
    }
    ~Face() { FT_Done_Face(m_face); }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    FT_Face get() const { return m_face; }

private:
    FT_Face m_face = nullptr;
};

std::vector<Rendered> render(FT_Face face, int pixels)
{
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)))
        throw std::runtime_error("cannot set size " + std::to_string(pixels));
    std::vector<Rendered> out;
    for (const std::uint32_t code : code_points()) {
        const FT_UInt index = FT_Get_Char_Index(face, code);
        if (index == 0)
            continue; // the face lacks it: the font simply has no glyph for it
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER))
            throw std::runtime_error("cannot render glyph " + char_token(code));
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.rows > 0)
            throw std::runtime_error("unexpected pixel mode for " + char_token(code));
        Rendered r;
        r.code = code;
        r.left = slot->bitmap_left;
        r.top = slot->bitmap_top;
        r.advance = int((slot->advance.x + 32) >> 6);
        r.width = int(bm.width);
        r.rows = int(bm.rows);
        r.alpha.resize(std::size_t(r.width) * std::size_t(r.rows));
        for (int y = 0; y < r.rows; ++y)
            for (int x = 0; x < r.width; ++x)
                r.alpha[std::size_t(y) * std::size_t(r.width) + std::size_t(x)] =
                    bm.buffer[std::ptrdiff_t(y) * bm.pitch + x];
        if (r.width == 0 || r.rows == 0) {
            r.width = r.rows = 0;
            r.alpha.clear();
        }
        out.push_back(std::move(r));
    }
    return out;
}

void make_font(const std::filesystem::path& root, const FontSpec& spec, FT_Face face)
{
    const std::vector<Rendered> glyphs = render(face, spec.pixels);

    // One cell height for every glyph: the face's ascent and descent, grown to hold any glyph that
    // reaches beyond them, so nothing is cut.
    const FT_Size_Metrics& m = face->size->metrics;
    int ascent = int((m.ascender + 63) >> 6);
    int descent = int((-m.descender + 63) >> 6);
    for (const Rendered& g : glyphs) {
        if (g.rows == 0)
            continue;
        ascent = std::max(ascent, g.top);
        descent = std::max(descent, g.rows - g.top);
    }
    const int cell_h = ascent + descent + 2 * kPadding;

    std::vector<PackBox> boxes;
    for (const Rendered& g : glyphs)
        boxes.push_back({g.width + 2 * kPadding, cell_h, 0, 0});
    int page_w = 0, page_h = 0;
    if (!pack(boxes, 0, 2048, page_w, page_h))
        throw std::runtime_error(std::string("glyphs of ") + spec.name + " do not fit a page");

    // White everywhere, coverage in alpha, so the vertex colour tints the text.
    Canvas page(page_w, page_h, {255, 255, 255, 0});
    const std::string base = std::string(spec.folder) + spec.name;
    std::vector<std::string> lines = {"[HGEFONT]", "Bitmap=\"" + base + ".png\""};
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const Rendered& g = glyphs[i];
        const PackBox& b = boxes[i];
        const int ink_x = b.x + kPadding, ink_y = b.y + kPadding + ascent - g.top;
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
                page.set(ink_x + x, ink_y + y,
                         {255, 255, 255, g.alpha[std::size_t(y) * std::size_t(g.width) + std::size_t(x)]});
        // The pen moves by pre + (cell width - paddings) + post, which is the glyph's advance; the
        // cell is drawn from pen + pre - padding, which puts the ink at the bearing.
        const int pre = g.left;
        const int post = g.advance - g.left - g.width;
        lines.push_back("Char=" + char_token(g.code) + "," + std::to_string(b.x) + "," +
                        std::to_string(b.y) + "," + std::to_string(b.w) + "," + std::to_string(b.h) +
                        "," + std::to_string(pre) + "," + std::to_string(post));
    }
    const std::string p = std::to_string(kPadding);
    lines.push_back("Padding=" + p + "," + p + "," + p + "," + p);

    // The page is white: grey and alpha hold all of it, and decode faster at the start-up.
    write_file(root, base + ".png", encode_png_grey_alpha(page));
    write_file(root, base + ".fnt", crlf(lines));
}

} // namespace
} // namespace tev::tools

int main(int argc, char** argv)
{
    using namespace tev::tools;
    return run_main("tev_fontgen", [&] {
        if (argc != 4)
            throw std::runtime_error("usage: tev_fontgen <program folder> <regular.ttf> <bold.ttf>");
        const std::filesystem::path root = argv[1];
        Library lib;
        Face regular(lib, argv[2]);
        Face bold(lib, argv[3]);
        for (const FontSpec& spec : kFonts)
            make_font(root, spec, spec.bold ? bold.get() : regular.get());
    });
}
