#pragma once

// Plays a frame animation on an image sprite by moving its texture window (tbegin, or the second
// texture's when secondary) across a grid of frames laid row by row from the texture's top left.
// Each frame is as large as the window; the timer's coefficient picks the frame.

#include "engine/base/geometry.h"
#include "engine/base/typedesc.h"
#include "engine/sprites/controller.h"

namespace tev {

class Sprite;

// The sprite's size as an integer pair, halves rounded away from zero.
Vector2<int> pixel_size(const Sprite& sprite);

class AnimationController : public SpriteController {
public:
    AnimationController() = default;
    AnimationController(const AnimationController& other) = default;
    ~AnimationController() override = default;

    // Version 0: the SpriteController record, start, count; secondary is not stored.
    void write(BStream& s) const override;
    void read(BStream& s) override;
    // The SpriteController keys, then "start", "count" and "secondary" (all mandatory).
    void load(const SkinPath& path) override;

    // Moves the window to the frame of the timer's coefficient; nothing without a timer, an image
    // sprite parent, a frame or a usable frame size.
    void apply() override;

    // Number of the first frame, counted from 1.
    i32 start_frame() const { return m_start; }
    void set_start_frame(i32 n) { m_start = n; }
    i32 count() const { return m_count; }
    void set_count(i32 n) { m_count = n; }
    bool secondary() const { return m_secondary; }
    void set_secondary(bool on) { m_secondary = on; }

private:
    i32 m_start = 1;
    i32 m_count = 1;
    bool m_secondary = false;
};

} // namespace tev

TEV_TYPE_NAME(tev::AnimationController, "class tev::AnimationController");
