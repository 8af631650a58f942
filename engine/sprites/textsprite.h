#pragma once

// The sprite kind that shows text in a bitmap font. The text is kept as written, macros included;
// for display it is expanded once (dictionary words, data asked of the sprite and its parents)
// into a wide string, broken into words, wrapped into lines no wider than the sprite and aligned
// inside its rectangle at whole pixels. A word wider than the sprite gets a line of its own and is
// never split; lines may reach outside the rectangle.

#include <string>
#include <string_view>
#include <vector>

#include "engine/base/typedesc.h"
#include "engine/base/types.h"
#include "engine/render/font.h"
#include "engine/res/reshandle.h"
#include "engine/sprites/imagesprite.h"
#include "engine/sprites/sprite.h"

namespace tev {

class TextSprite : public Sprite {
public:
    enum : int { SP_TEXT = 5000 };

    TextSprite();
    // Inside a clone scope (Sprite's copy); the copy expands its text again when first asked.
    TextSprite(const TextSprite& other);
    TextSprite& operator=(const TextSprite&) = delete;
    ~TextSprite() override;

    // Version 0: the Sprite record, the font handle, text, valign, halign, brilliance.
    void write(BStream& s) const override;
    void read(BStream& s) override;
    // The Sprite keys, then "font", "text" (the value taken whole), "valign", "halign",
    // "brilliance" (all mandatory).
    void load(const SkinPath& path) override;

    // The Sprite's resources, then the font.
    void enum_resources(const ResourceVisitor& visitor) override;
    // The lines of the display text as glyph quads in local coordinates.
    void build_quads() override;
    // The Sprite's refresh; the macros are expanded again on the next use.
    void refresh() override;
    // Render state, the font's texture, the quads. Nothing without a loaded font.
    void draw_self(Artist& artist) override;

    // 5000 "Text" (one std::string), then the Sprite ids.
    void property(int op, int id, void* data) override;

    // A different text is stored and laid out anew; an equal one changes nothing.
    void set_text(const std::string& text);
    const std::string& text() const { return m_text; }
    // The text with its macros expanded, expanding it when it changed since the last call.
    const std::u16string& display_text();

    // The font, loading it on first use (a load failure passes on); null for an empty name.
    Font* font() const { return m_font.get(); }
    const ResHandle<Font>& font_handle() const { return m_font; }
    // A different name releases the font and takes the new one.
    void set_font(const FilePath& name);

    ArtAlign valign() const { return m_valign; }
    ArtAlign halign() const { return m_halign; }
    void set_valign(ArtAlign a);
    void set_halign(ArtAlign a);
    float brilliance() const { return m_brilliance; }
    void set_brilliance(float b);

    // The number of lines of the last layout.
    i32 line_count() const { return m_line_count; }

    // Sizes the sprite as a text box about `aspect` times as wide as high, no wider than
    // `maximum` unless the widest word needs it, and as high as its lines. An empty text, no font
    // or a maximum not above 0 give (0, 0).
    void fit_size(int maximum, float aspect);

private:
    struct Word {
        std::size_t begin = 0;
        std::size_t end = 0;
        bool line_break = false;
    };
    // The next word from pos, skipping the spaces before it; false at the end of the text.
    static bool next_word(std::u16string_view text, std::size_t pos, Word& word);

    ResHandle<Font> m_font;
    std::string m_text;
    ArtAlign m_valign = aa_begin;
    ArtAlign m_halign = aa_begin;
    float m_brilliance = 0.0f;
    bool m_layout_valid = false;
    std::u16string m_display_text;
    i32 m_line_count = 0;
    std::vector<FontQuad> m_glyph_quads;
};

// Registration of the text sprite (part of register_sprite_types).
void register_text_sprite_types();

} // namespace tev

TEV_TYPE_NAME(tev::TextSprite, "class tev::TextSprite");
