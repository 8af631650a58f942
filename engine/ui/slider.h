#pragma once

// The slider: an integer value between a minimum and a maximum, shown by a pin (the child control
// "pin") along a track that is the slider's own width or height. Dragging the pin or clicking the
// track changes the value; every change the user makes is reported through m_value_changed, with
// false while the pin is still being dragged and true for a final change. Owners set values and
// ranges through set_value and set_max_value, which report nothing.
//
// The track's ends are inset by the border. An empty range (maximum equal to minimum) puts the pin
// at the first border; a track no longer than its two borders gives the minimum for every point.
//
// Ownership: the slider holds its pin by value; the pin keeps a plain pointer back. A click on the
// track is handled one scheduler step later (a deferred call under the slider's id); a click still
// pending when the slider leaves the tree is dropped.

#include "engine/base/signal.h"
#include "engine/ui/control.h"

namespace tev {

class Slider;

// The draggable part: a left press takes the mouse (capture mode 1) until the release.
class SliderPin : public Control {
public:
    SliderPin(ControlIniter* initer, Slider* slider);
    ~SliderPin() override;

    // While it holds the capture: the value follows the mouse.
    void on_mouse_move(const Vector2<int>& p) override;
    // Press takes the capture; a release with the capture lets it go and reports a final change.
    bool on_button(Key key, KeyState state) override;

    Slider* slider() const { return m_slider; }

private:
    Slider* m_slider;
};

class Slider : public Control {
public:
    enum Direction : int { horizontal = 0, vertical = 1 };

    explicit Slider(ControlIniter* initer);
    ~Slider() override;

    // The control's keys, then "min_value", "max_value", "direction", "border"; the value becomes
    // the minimum. The pin is placed by the next resize.
    void read_skin() override;
    void on_resized() override;

    // The local point of a value on the track: along the direction the border plus the value's
    // share of the track between the borders, truncated; 0 across it.
    Vector2<int> value_to_pos(int value) const;
    // Centres the pin on the value's point (the pin's declared position, measured from the
    // slider's centre) and lays it out.
    void update_pin();
    // Clamped to the range; silent.
    void set_value(int v);
    // Range 0..m, value clamped; silent. Nothing at all when the range already is 0..m.
    void set_max_value(int m);
    // Maps the point to a value (unclamped); when that differs from the value, sets it (clamped)
    // and emits, true unless the pin holds the capture.
    void set_value_from_pos(const Vector2<int>& p);
    // The deferred handler of the slider's own click: the value jumps to the mouse.
    void jump_to_mouse();

    int value() const { return m_value; }
    int min_value() const { return m_min_value; }
    int max_value() const { return m_max_value; }
    Direction direction() const { return m_direction; }
    int border() const { return m_border; }
    SliderPin& pin() { return m_pin; }
    const SliderPin& pin() const { return m_pin; }

    Socket<void(bool)> m_value_changed;

protected:
    // The track's length: width or height.
    int length() const { return m_direction == vertical ? m_size.y : m_size.x; }

    int m_min_value = 0;
    int m_max_value = 100;
    int m_value = 100;
    Direction m_direction = horizontal;
    int m_border = 16;
    SliderPin m_pin;
};

} // namespace tev

TEV_TYPE_NAME(tev::Slider::Direction, "enum tev::Slider::Direction");
