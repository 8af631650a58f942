#pragma once

// The edit box: one or more lines of UTF-8 text typed by the user. Editing starts when the box
// gains the focus (at once on attachment for a box with permanent focus); while editing, the box
// is a UI key listener, so keys and characters reach it wherever the mouse is, it handles every
// one of them, and its caption shows "|" at the caret. Ctrl+Insert copies the whole text to the
// clipboard, Shift+Insert pastes.
//
// Text: the caret, "max_chars", Backspace, Delete and the arrows count code points, never bytes. A
// typed character is kept only when the caption's font has a glyph for it (fonts hold glyphs up
// to U+FFFF); a paste is inserted as it comes.
//
// Signals: m_text_changed after typing, Backspace, Delete, a paste or a different set_text;
// m_caret_moved when set_caret moves the caret and on Backspace; m_entered on Enter in a
// single-line box, which then stops editing and gives up the focus.
//
// Ownership: the caption is a text sprite held by value and drawn by the box under the text
// rectangle's scissor: the box inset by 2 pixels at the top and bottom and by "text_inset" (2
// unless the skin says) at the sides, so that the text keeps off the edges of the box's art.

#include <string>

#include "engine/base/signal.h"
#include "engine/sprites/textsprite.h"
#include "engine/ui/control.h"

namespace tev {

class EditBox : public Control {
public:
    explicit EditBox(ControlIniter* initer);
    ~EditBox() override;

    // The control's keys, then "max_chars", "multiline", "permanent_focus" and "caption" (the
    // caption's text sprite node); "text_inset" when the node has it.
    void read_skin() override;
    // The own sprite, then the caption clipped to the text rectangle.
    void draw(Artist& artist) override;
    // Control's handling first (a left press focuses), then the editing keys on a press. Always
    // true.
    bool on_button(Key key, KeyState state) override;
    // Types one code point when the limit, the control-character rule and the font allow. Always
    // true.
    bool on_char(char32_t c) override;
    void on_focus() override;
    void on_unfocus() override;
    void on_attached() override;
    void on_detach() override;
    // Places the caption on the text rectangle.
    void on_resized() override;

    // A different text: caret at the end, caption refreshed, m_text_changed. No limit applies.
    void set_text(const std::string& text);
    // A different index (clamped to the text's length): caption refreshed, m_caret_moved.
    void set_caret(unsigned index);
    void refresh_caption();
    void start_editing();
    void stop_editing();

    const std::string& text() const { return m_text; }
    // In code points.
    unsigned caret() const { return m_caret; }
    unsigned length() const;
    bool editing() const { return m_editing; }
    unsigned max_chars() const { return m_max_chars; }
    bool multiline() const { return m_multiline; }
    bool permanent_focus() const { return m_permanent_focus; }
    TextSprite& caption() { return m_caption; }
    Recti text_rect() const { return Recti(m_text_inset, 2, m_size.x - 2 * m_text_inset, m_size.y - 4); }
    int text_inset() const { return m_text_inset; }

    Socket<void()> m_entered;
    Socket<void()> m_text_changed;
    Socket<void()> m_caret_moved;

protected:
    // The editing keys' effects.
    void erase_at_caret();
    void paste();
    // The byte offset of a code point index.
    std::size_t offset_of(unsigned index) const;

    unsigned m_caret = 0;
    bool m_editing = false;
    std::string m_text;
    unsigned m_max_chars = 0;
    bool m_multiline = false;
    bool m_permanent_focus = false;
    int m_text_inset = 2;
    TextSprite m_caption;
};

} // namespace tev
