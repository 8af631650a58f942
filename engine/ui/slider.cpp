#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/app/mainframe.h"
#include "engine/skin/skinreader.h"
#include "engine/ui/controliniter.h"

namespace tev {

namespace {

// A float that may lie beyond int's range (a point far off a long track) as the nearest int,
// truncated toward zero.
int saturate(double v)
{
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

} // namespace

// ---- pin -------------------------------------------------------------------------------------

SliderPin::SliderPin(ControlIniter* initer, Slider* slider) : Control(initer), m_slider(slider) {}

SliderPin::~SliderPin() { detach_from_parent(); }

void SliderPin::on_mouse_move(const Vector2<int>& p)
{
    (void)p;
    if (is_attached() && has_capture())
        m_slider->set_value_from_pos(m_slider->mouse_pos());
}

bool SliderPin::on_button(Key key, KeyState state)
{
    if (key == key_mouse_left && state == ks_press && is_attached() && m_ui) {
        capture_mouse(1);
        return Control::on_button(key, state);
    }
    if (key == key_mouse_left && state == ks_release && has_capture()) {
        if (is_attached())
            release_capture();
        m_slider->m_value_changed.emit(true);
    }
    return Control::on_button(key, state);
}

// ---- slider ----------------------------------------------------------------------------------

Slider::Slider(ControlIniter* initer) : Control(initer), m_pin(CIChild(this, StrCache("pin")), this)
{
    sign_deffered(m_click, this, [this] { jump_to_mouse(); });
}

Slider::~Slider()
{
    // Leaves the tree while the slider's own handlers still exist; a click still posted for a
    // slider that never was in the tree is dropped with it.
    detach_from_parent();
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(owner_id(this));
}

void Slider::read_skin()
{
    static const StrCache k_min_value("min_value"), k_max_value("max_value"), k_direction("direction"),
        k_border("border");
    Control::read_skin();
    SkinPath p(m_path);
    read_skin_child(p, k_min_value, m_min_value);
    read_skin_child(p, k_max_value, m_max_value);
    read_skin_child(p, k_direction, m_direction);
    read_skin_child(p, k_border, m_border);
    m_value = m_min_value;
}

void Slider::on_resized()
{
    Control::on_resized();
    update_pin();
}

Vector2<int> Slider::value_to_pos(int value) const
{
    // An empty range shows its one value at the first border.
    const std::int64_t range = std::int64_t(m_max_value) - m_min_value;
    const float t = range == 0 ? 0.0f : float(std::int64_t(value) - m_min_value) / float(range);
    const int along = saturate(double(m_border) + double(int(t * float(length() - 2 * m_border))));
    return m_direction == vertical ? Vector2<int>(0, along) : Vector2<int>(along, 0);
}

void Slider::update_pin()
{
    Vector2<int> p = value_to_pos(m_value);
    if (m_direction == vertical)
        p.y -= length() / 2;
    else
        p.x -= length() / 2;
    m_pin.set_position(p);
}

void Slider::set_value(int v)
{
    v = std::clamp(v, std::min(m_min_value, m_max_value), m_max_value);
    if (v == m_value)
        return;
    m_value = v;
    update_pin();
}

void Slider::set_max_value(int m)
{
    if (m_min_value == 0 && m_max_value == m)
        return;
    m_max_value = m;
    m_min_value = 0;
    m_value = std::clamp(m_value, std::min(0, m), m);
    update_pin();
}

void Slider::set_value_from_pos(const Vector2<int>& p)
{
    const int d = (m_direction == vertical ? p.y : p.x) - m_border;
    const int track = length() - 2 * m_border;
    // A track no longer than its borders has no room to tell values apart.
    int value = m_min_value;
    if (track > 0) {
        const float share = float(d) / float(track);
        const float offset = float(std::int64_t(m_max_value) - m_min_value) * share;
        value = saturate(double(m_min_value) + double(std::trunc(offset)));
    }
    if (value == m_value)
        return;
    set_value(value);
    m_value_changed.emit(!m_pin.has_capture());
}

void Slider::jump_to_mouse()
{
    // A click that was still pending when the slider left the tree has no mouse to jump to.
    if (!is_attached() || !m_ui)
        return;
    set_value_from_pos(mouse_pos());
}

} // namespace tev
