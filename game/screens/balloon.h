#pragma once

// The speech balloon of the talk dialog: a control whose sprite is the balloon's art and which
// holds the reply buttons of the phrase on screen. A press on it moves the talk on once the
// balloon's appearance has played.
//
// Its sprite must hold a CanvasSprite "canvas" (the frame, stretched around the content), a
// TextSprite "text", a sprite "picture_container" and a sprite "mouse" (the click prompt), and
// have a timer of its own (the appearance). Each reply button reads the node "button" below the
// balloon's own node.
//
// Ownership: the balloon owns its buttons. A button taken off the balloon is kept until the next
// change of the buttons, so that a button whose click ended the talk is not destroyed inside its
// own click.
//
// Failures: a sprite part that is missing or of another kind is logged through log_error with the
// node and the name when the skin is read; its part stays null and the dialog skips the steps that
// need it. Without a timer the balloon can always advance.

#include <functional>
#include <string>
#include <vector>

#include "engine/base/sharedptr.h"
#include "engine/ui/control.h"

namespace tev {

class CanvasSprite;
class TextSprite;

class Balloon : public Control {
public:
    // The sprites of the balloon's art, found when the skin is read; null when missing.
    struct Parts {
        CanvasSprite* canvas = nullptr;
        TextSprite* text = nullptr;
        Sprite* picture_container = nullptr;
        Sprite* mouse = nullptr;
    };

    explicit Balloon(ControlIniter* initer);
    ~Balloon() override;

    // The Control keys, then the sprite's parts checked.
    void read_skin() override;
    // A press moves the talk on when the parent is a talk dialog that can advance; else as a
    // control.
    bool on_button(Key key, KeyState state) override;

    // A button read from "<balloon>.button", its variable "caption" set, the callback on its
    // click; it stands in a row of `count` spread evenly across the balloon, at `index`.
    void add_button(const std::string& caption, std::function<void()> on_click, int index, int count);
    // Every button detached, the last one first.
    void clear_buttons();
    // The width of one reply button ("sx" of its node); 0 when the node has none.
    int button_width() const;

    // Lays out again on a change.
    void set_y_snap(YSnap snap);

    const Parts& parts() const { return m_parts; }
    const std::vector<SharedPtr<Control>>& buttons() const { return m_buttons; }

private:
    Parts m_parts;
    std::vector<SharedPtr<Control>> m_buttons;
    std::vector<SharedPtr<Control>> m_retired;
};

} // namespace tev
