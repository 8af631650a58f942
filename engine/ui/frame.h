#pragma once

// Frames: the game's screens, controls that live on the frame manager's stack (framemanager.h),
// and the fades that run when a frame is pushed or popped. A fade is a colour curve over seconds;
// the manager draws the snapshot of the screen as it was before the change over the new state,
// tinted by the curve. A frame may name its music ("music" in its node, "empty" for none); the
// manager plays the music of the topmost frame that has one.
//
// Ownership: the manager holds the frames it stacks; a frame only points back to the manager that
// last pushed it.

#include "engine/anim/colorspline.h"
#include "engine/sound/audio.h"
#include "engine/ui/control.h"

namespace tev {

class FrameManager;

struct FrameFade {
    // Keys from seconds to colour; empty: no fade.
    ColorSpline colors;
    // While the fade runs no frame reacts to input.
    bool block_input = true;
    // Replaces a fade still running instead of being dropped.
    bool replace = false;

    // Darkens the old screen to black over out_ms, then lifts the black from the new one over
    // in_ms; keys at the same time replace each other, the later winning. Both 0: no fade.
    static FrameFade black_fade(int out_ms, int in_ms);
    static FrameFade black_fade_even(int ms) { return black_fade(ms / 2, ms / 2); }
    // The old screen grows transparent over the new one; 0: no fade.
    static FrameFade cross_fade(int ms);

    FrameFade& set_replace()
    {
        replace = true;
        return *this;
    }
    FrameFade& clear_block_input()
    {
        block_input = false;
        return *this;
    }
    bool empty() const { return colors.empty(); }
};

// A music request with the validity its owners keep beside it.
struct FrameMusic {
    MusicRequest request;
    bool valid = false;
};

class Frame : public Control {
public:
    explicit Frame(ControlIniter* initer);
    ~Frame() override;

    // The Control keys, then "music": any name but "empty" makes the music valid, resuming (-2).
    void read_skin() override;

    virtual void on_covered() {}
    virtual void on_uncovered() {}
    virtual void on_activate() {}
    virtual void on_deactivate() {}

    // Takes the request unless it holds it already; a pushed frame's manager then plays again.
    void set_music(const MusicRequest& request);
    const FrameMusic& music() const { return m_music; }
    bool is_top() const;
    void set_manager(FrameManager* manager) { m_manager = manager; }
    FrameManager* manager() const { return m_manager; }

protected:
    FrameManager* m_manager = nullptr;
    FrameMusic m_music;
};

} // namespace tev
