#pragma once

// The clip box: a scrolling viewport that shows one content sprite, the fragment, clipped to the
// view (the control's rectangle inset by the skin's "ub", "bb", "lb", "rb"). The content is panned
// by the two scroll-bar sliders (children "hor_scroll" and "vert_scroll", each hidden while there is
// nothing to scroll its way), the wheel, or a drag with the middle button.
//
// Coordinates: content coordinates are local ones minus the view's top-left corner plus the
// scroll. The content size is the fragment's, rounded; the scroll runs from 0 to the largest
// scroll, the content size beyond the view's, never below 0.
//
// Ownership: the clip box holds its sliders by value and shares the fragment. A scroll bar's change
// reaches the clip box one scheduler step later (a deferred call under the clip box's id), and the
// clip box's own updates of the bars report nothing, so nothing feeds back.

#include "engine/base/sharedptr.h"
#include "engine/ui/slider.h"

namespace tev {

class Sprite;

class ClipBox : public Control {
public:
    explicit ClipBox(ControlIniter* initer);
    ~ClipBox() override;

    // The control's keys, then "ub", "bb", "lb", "rb" and "fragment" (a sprite, or "" for none).
    void read_skin() override;
    // The own sprite, then the fragment under the view's scissor, shifted by the scroll.
    void draw(Artist& artist) override;
    // During a middle drag the content follows the mouse.
    void on_mouse_move(const Vector2<int>& p) override;
    // 12 units a pixel, a positive delta scrolling up.
    void on_wheel(int delta) override;
    // The middle button drags (capture mode 1) and is always handled; other keys go to Control.
    bool on_button(Key key, KeyState state) override;
    // A drag does not outlive the tree.
    void on_detach() override;
    void on_resized() override;

    // Placed at (0, 0).
    void set_fragment(const SharedPtr<Sprite>& fragment);
    // Resizes the fragment; nothing without one.
    void set_content_size(Vector2<int> size);
    // Clamped to 0..largest scroll.
    void set_scroll(Vector2<int> scroll);
    // Range, visibility and value of both bars from the scroll; silent.
    void update_scrollbars();

    Recti view_rect() const;
    Vector2<int> content_size() const;
    Vector2<int> max_scroll() const;
    Vector2<int> to_content(Vector2<int> local) const;
    const Vector2<int>& scroll() const { return m_scroll; }
    bool dragging() const { return m_dragging; }
    const SharedPtr<Sprite>& fragment() const { return m_fragment; }
    Slider& hor_scroll() { return m_hor_scroll; }
    Slider& vert_scroll() { return m_vert_scroll; }

protected:
    // The bars' deferred handlers: the value is read when the call runs.
    void on_hor_scroll(bool final_change);
    void on_vert_scroll(bool final_change);

    Vector2<int> m_scroll{0, 0};
    int m_top_edge = 0;
    int m_bottom_edge = 0;
    int m_left_edge = 0;
    int m_right_edge = 0;
    bool m_dragging = false;
    Vector2<int> m_drag_anchor{0, 0};
    SharedPtr<Sprite> m_fragment;
    Slider m_hor_scroll;
    Slider m_vert_scroll;
};

} // namespace tev
