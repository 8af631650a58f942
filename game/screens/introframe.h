#pragma once

// The intro frame: one picture over the whole screen (a logo at start-up) until a key or a button
// or 2500 ms shown, then a fade to black and the frame pops itself. The game service builds one per logo
// from "frames.intro_frame" and gives it its picture.
//
// Failures: the frame's own sprite must be an image sprite; another kind is told on the "error"
// channel when the skin is read, and the frame then shows no picture.

#include "engine/render/texture.h"
#include "engine/res/reshandle.h"
#include "engine/ui/frame.h"

namespace tev {

class ImageSprite;

class IntroFrame : public Frame {
public:
    // How long the picture shows unless the player presses something.
    static constexpr int show_time = 2500;
    // The fade to black when no other fade runs.
    static constexpr int leave_fade = 1500;

    explicit IntroFrame(ControlIniter* initer);
    ~IntroFrame() override;

    // Takes the picture unless its sprite shows it already.
    void set_image(const ResHandle<Texture>& picture);
    // Pops the frame through black: over the time a fade still running has run so far (turning
    // the picture back the way it came), else over leave_fade. Replaces the running fade.
    void leave();

    // The frame's sprite as an image sprite; null for another kind.
    ImageSprite* image() const;

    // ---- Control and Frame -----------------------------------------------------------------
    void read_skin() override;
    // Any key or button, press or release: the intro ends.
    bool on_button(Key key, KeyState state) override;
    // The keys, and the timer that ends it from the first frame presented with it (at once when
    // nothing can be presented).
    void on_attached() override;
    void on_detach() override;

private:
    void start_showing();
};

} // namespace tev
