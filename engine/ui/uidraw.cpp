// The draw task: letterbox bars, the control tree, then the sprite layer with the software cursor.
#include <cmath>

#include "engine/render/artist.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"

namespace tev {

namespace {

const Color letterbox_color(0.0f, 0.0f, 0.0f, 1.0f);

// The screen rectangle is in floats, so an edge less than a tenth off counts as flush and gets no
// bar.
bool nearly_equal(float a, float b) { return std::fabs(a - b) < 0.1f; }

// Grown by 2 on every side, so no seam shows at the picture's edge.
Rect<float> bar(float x, float y, float w, float h) { return Rect<float>(x - 2, y - 2, w + 4, h + 4); }

} // namespace

bool UI::can_present() const { return m_window && m_window->is_visible() && m_root && m_screen; }

void UI::draw()
{
    if (!can_present())
        return;
    // When the scene does not begin, the frame ends here with neither signal emitted.
    if (!(m_present_every_frame ? m_screen->begin_scene() : m_screen->begin_kept_scene()))
        return;
    Artist& artist = *m_screen;
    draw_letterbox();
    const Vector2<int> format = m_window->format();
    const bool has_format = m_window->has_format();
    // Push and pop both test the value stored above, so they stay paired even if rendering the
    // tree changes the window's format.
    if (has_format)
        artist.push_scissor(Rect<float>(0.0f, 0.0f, float(format.x), float(format.y)));
    m_root->render(artist);
    if (has_format)
        artist.pop_scissor();
    // Placed before the layer is drawn, so the cursor sprite shows at this frame's mouse position
    // and over the tree.
    place_sw_cursor();
    SpriteBase::tick(m_layer, m_last_tick);
    m_layer.draw(artist);
    artist.end_scene();
    if (artist.presented())
        m_presented.emit();
    else
        m_unchanged.emit();
}

void UI::draw_letterbox()
{
    Artist& artist = *m_screen;
    if (m_first_frame) {
        m_first_frame = false;
        artist.clear(letterbox_color);
        return;
    }
    const Rect<float> r = artist.screen_rect();
    const float w = float(m_window->format().x);
    const float h = float(m_window->format().y);
    const bool across = nearly_equal(r.x, 0.0f) && nearly_equal(r.width, w);
    const bool down = nearly_equal(r.y, 0.0f) && nearly_equal(r.height, h);
    if (across && down)
        return;
    if (!across && !down) {
        artist.clear(letterbox_color);
        return;
    }
    artist.reset_state();
    // With an 800 × 600 format and a screen rectangle at x = -100, 1000 wide and 600 high, down
    // holds: the left bar starts at -100 and is 100 wide, the right one starts at 800 and is -100
    // + 1000 - 800 = 100 wide, before bar() grows both.
    if (across) {
        artist.fill_rect(bar(r.x, r.y, r.width, -r.y), letterbox_color);
        artist.fill_rect(bar(0.0f, h, r.width, r.y + r.height - h), letterbox_color);
    } else {
        artist.fill_rect(bar(r.x, r.y, -r.x, r.height), letterbox_color);
        artist.fill_rect(bar(w, 0.0f, r.x + r.width - w, r.height), letterbox_color);
    }
}

void UI::place_sw_cursor()
{
    if (!m_sw_cursor)
        return;
    // The hovered control chooses the sprite's state bits, so without one the sprite is hidden.
    if (!m_hw_cursor && m_hovered) {
        unsigned mask = 0;
        unsigned state = 0;
        m_hovered->sprite_state(m_sw_cursor.get(), mask, state);
        m_sw_cursor->set_state_bits(mask, state);
        m_sw_cursor->set_position(m_mouse);
        m_sw_cursor->set_hidden(false);
    } else {
        m_sw_cursor->set_hidden(true);
    }
}

} // namespace tev
