/*
 * Edits a UTF-8 string at a caret and mirrors it into a caption sprite. The caret counts code
 * points while the string is indexed in bytes, so each insertion or erasure goes through
 * offset_of. Keys arrive in on_button and typed characters in on_char; both change m_text, refresh
 * the caption and then emit signals. Focus, attachment and detachment switch the editing state,
 * which decides whether the caption shows the caret.
 */
#include "engine/ui/editbox.h"

#include <algorithm>

#include "engine/base/system.h"
#include "engine/base/textutil.h"
#include "engine/render/artist.h"
#include "engine/skin/skinreader.h"

namespace tev {

namespace {

// The keys the box edits with that the Key table does not name.
enum : int { vk_end = 35, vk_home = 36, vk_insert = 45, vk_shift = 16, vk_control = 17 };

// A font holds glyphs up to U+FFFF; anything above has none.
bool font_shows(const Font& font, char32_t c) { return c <= 0xFFFF && font.has_char(static_cast<char16_t>(c)) > 0; }

} // namespace

EditBox::EditBox(ControlIniter* initer) : Control(initer) {}

// Detaching here, while the object is still an EditBox, lets virtual calls made on the way reach
// its overrides and finds m_caption alive.
EditBox::~EditBox() { detach_from_parent(); }

void EditBox::read_skin()
{
    static const StrCache k_max_chars("max_chars"), k_multiline("multiline"), k_permanent_focus("permanent_focus"),
        k_caption("caption"), k_text_inset("text_inset");
    Control::read_skin();
    SkinPath p(m_path);
    int max_chars = 0;
    read_skin_child(p, k_max_chars, max_chars);
    // A negative value becomes 0, which means no limit; cast directly, it would turn into a huge
    // unsigned number.
    m_max_chars = static_cast<unsigned>(std::max(0, max_chars));
    read_skin_child(p, k_multiline, m_multiline);
    read_skin_child(p, k_permanent_focus, m_permanent_focus);
    m_caption.load(p + k_caption);
    if (skin_node_exists(p + k_text_inset, true)) {
        read_skin_child(p, k_text_inset, m_text_inset);
        m_text_inset = std::max(0, m_text_inset);
    }
    // Control::read_skin writes m_size without calling on_resized, so the caption's first
    // rectangle is set here, once size and inset are known.
    m_caption.set_rect(text_rect());
}

// ---- text and caret --------------------------------------------------------------------------

unsigned EditBox::length() const { return static_cast<unsigned>(utf8_length(m_text)); }

// Walks from the start, one code point at a time. In "aéb", index 2 gives byte 3, as "é" takes two
// bytes; an index past the end gives the size of the text.
std::size_t EditBox::offset_of(unsigned index) const
{
    std::size_t pos = 0;
    for (unsigned i = 0; i < index && pos < m_text.size(); ++i)
        decode_utf8_code_point(m_text, pos);
    return pos;
}

void EditBox::set_text(const std::string& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Moved before the refresh, which uses the caret to place the bar; the old index may lie
    // beyond the new text.
    m_caret = length();
    refresh_caption();
    m_text_changed.emit();
}

void EditBox::set_caret(unsigned index)
{
    index = std::min(index, length());
    if (index == m_caret)
        return;
    m_caret = index;
    // Outside editing the caption has no bar, so a caret move changes nothing in it.
    if (m_editing)
        refresh_caption();
    m_caret_moved.emit();
}

void EditBox::refresh_caption()
{
    // The bar goes into a copy, so m_text never contains it: "ab" with the caret at 1 shows "a|b".
    // Call this after a change of text, caret or editing state.
    std::string shown = m_text;
    if (m_editing)
        shown.insert(offset_of(m_caret), "|");
    m_caption.set_text(shown);
}

// Removes the code point after the caret, so the caret must be below length(). Emitting the
// signals is left to the callers.
void EditBox::erase_at_caret()
{
    const std::size_t begin = offset_of(m_caret);
    std::size_t end = begin;
    decode_utf8_code_point(m_text, end);
    m_text.erase(begin, end - begin);
    refresh_caption();
}

void EditBox::paste()
{
    const std::string pasted = get_clipboard_text();
    m_text.insert(offset_of(m_caret), pasted);
    // Advanced only after the insertion, since offset_of needs the old caret; it ends up behind
    // the pasted text.
    m_caret += static_cast<unsigned>(utf8_length(pasted));
    refresh_caption();
    m_text_changed.emit();
}

// ---- editing ---------------------------------------------------------------------------------

void EditBox::start_editing()
{
    // A second start while editing keeps the caret in place and does not add the key listener
    // again.
    if (m_editing)
        return;
    m_caret = length();
    m_editing = true;
    if (is_attached())
        add_key_listener();
    refresh_caption();
}

void EditBox::stop_editing()
{
    // Enter, Escape, loss of focus and detachment can overlap; only the first call has an effect.
    if (!m_editing)
        return;
    if (is_attached())
        remove_key_listener();
    m_editing = false;
    refresh_caption();
}

void EditBox::on_focus() { start_editing(); }

void EditBox::on_unfocus()
{
    if (!m_permanent_focus)
        stop_editing();
}

void EditBox::on_attached()
{
    if (m_permanent_focus)
        start_editing();
}

void EditBox::on_detach()
{
    // Comes before the base handling because the key listener is removed only while the box is
    // attached.
    stop_editing();
    Control::on_detach();
}

bool EditBox::on_button(Key key, KeyState state)
{
    Control::on_button(key, state);
    if (state != ks_press)
        return true;
    switch (static_cast<int>(key)) {
    case key_back:
        if (m_caret > 0) {
            // Backspace steps back and then erases forward: "abc" with the caret at 2 becomes "ac"
            // with the caret at 1.
            --m_caret;
            erase_at_caret();
            m_caret_moved.emit();
            m_text_changed.emit();
        }
        break;
    case key_enter:
        if (!m_multiline) {
            m_entered.emit();
            // Called explicitly because on_unfocus leaves a box with permanent focus editing.
            stop_editing();
            unfocus();
        }
        break;
    case key_escape:
        stop_editing();
        unfocus();
        break;
    case vk_end:
        set_caret(length());
        break;
    case vk_home:
        set_caret(0);
        break;
    case key_left:
        if (m_caret > 0)
            set_caret(m_caret - 1);
        break;
    case key_right:
        if (m_caret < length())
            set_caret(m_caret + 1);
        break;
    case vk_insert:
        // Control is tested first, so Insert with both Control and Shift held copies.
        if (!is_key_up(vk_control))
            set_clipboard_text(m_text);
        else if (!is_key_up(vk_shift))
            paste();
        break;
    case key_delete:
        if (m_caret < length()) {
            erase_at_caret();
            m_text_changed.emit();
        }
        break;
    default:
        break;
    }
    return true;
}

bool EditBox::on_char(char32_t c)
{
    if (m_max_chars != 0 && length() >= m_max_chars)
        return true;
    // Control characters are swallowed, except for carriage return in a multiline box, which is
    // stored below as a line feed without a glyph check.
    if (c < 32 && !(c == 13 && m_multiline))
        return true;
    const Font* font = m_caption.font();
    if (!font)
        return true;
    if (c == 13)
        c = 10;
    else if (!font_shows(*font, c))
        return true;
    std::string typed;
    append_utf8(typed, c);
    m_text.insert(offset_of(m_caret), typed);
    ++m_caret;
    refresh_caption();
    m_text_changed.emit();
    return true;
}

// ---- layout and drawing ----------------------------------------------------------------------

void EditBox::on_resized()
{
    Control::on_resized();
    m_caption.set_rect(text_rect());
}

void EditBox::draw(Artist& artist)
{
    Control::draw(artist);
    artist.push_scissor(text_rect());
    m_caption.draw(artist);
    artist.pop_scissor();
}

} // namespace tev
