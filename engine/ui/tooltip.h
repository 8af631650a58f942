#pragma once

// A short text in a framed box beside the mouse, shown on behalf of another control, its owner.
// The game holds one, attached to the root; frames and panels call show when the mouse rests on a
// control with a hint. It then follows the mouse, keeping inside the screen, and hides itself as
// soon as the hover leaves the owner (also for one of the owner's children).
//
// Its sprite must hold a CanvasSprite "canvas" (the frame) and a TextSprite "caption" (the text).
//
// Ownership: the owner is only pointed to; the hover change clears it before the owner can go.
// The connections to the window's mouse moves and the UI's hover exist exactly while attached;
// a tooltip destroyed while attached drops them itself.
//
// A cover (the game's talk) is a control the tooltip never lies over: while the cover is shown the
// tooltip is not drawn, though it keeps its owner and shows again once the cover has gone.
//
// Failures: a sprite without its canvas or caption logs the error and leaves the tooltip hidden.

#include <string>

#include "engine/ui/control.h"

namespace tev {

class Tooltip : public Control {
public:
    explicit Tooltip(ControlIniter* initer);
    ~Tooltip() override;

    // The Control keys, then "max_length", "aspect" and "shift".
    void read_skin() override;
    // Connects the mouse moves (deferred) and the hover changes (at once).
    void on_attached() override;
    void on_detach() override;

    // Shows the text for the owner: the caption fitted, the canvas around it, the tooltip sized to
    // the canvas. The next mouse move places it.
    void show(Control* owner, const std::string& text);
    // The first of right-above, left-above, right-below, left-below that lies inside the screen;
    // where it was when none does.
    void follow_mouse(Vector2<int> mouse);
    void on_hover_changed(Control* hovered);
    // Null for none. The cover is only pointed to: whoever sets it clears it before it goes.
    void set_cover(const Control* cover) { m_cover = cover; }
    // Nothing while the cover is shown; otherwise as Control.
    void draw(Artist& artist) override;

    Control* owner() const { return m_owner; }
    int max_length() const { return m_max_length; }
    float aspect() const { return m_aspect; }
    const Vector2<int>& shift() const { return m_shift; }

private:
    void disconnect();

    Control* m_owner = nullptr;
    const Control* m_cover = nullptr;
    int m_max_length = 100;
    float m_aspect = 1.0f;
    Vector2<int> m_shift{10, 10};
    // Set by the destructor: posted moves it flushes find a tooltip that is going away.
    bool m_dying = false;
};

} // namespace tev
