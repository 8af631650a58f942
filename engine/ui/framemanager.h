#pragma once

// The frame manager: a control holding the stack of frames (frame.h). Only the top frame is
// shown; the frames below stay attached and hidden. Push and pop may start a fade: the snapshot
// of the screen as last drawn, drawn over the frames in the curve's colour, with the manager's own
// disabled bit set while a blocking fade runs. The end of a fade is noticed only while the
// manager is drawn. The manager plays the music of the topmost frame that has one and brings back
// the music that played before when none has any more.
//
// Ownership: the manager holds its frames alive; a popped frame dies when its last other holder
// lets it go. The snapshot is kept until the next fade.
//
// Failures: popping an empty stack only logs "Frames stack empty.". A snapshot that cannot be
// taken ends the fade at the next drawing. A modal frame still stacked when its loop ends, by a
// stopped Mainframe or an error, is popped without a fade and the error passed on.

#include <vector>

#include "engine/ui/frame.h"

namespace tev {

class Texture;

class FrameManager : public Control {
public:
    explicit FrameManager(ControlIniter* initer = nullptr);
    ~FrameManager() override;

    // Black under the frames: what a frame leaves uncovered (a hidden picture, a bar over no
    // picture) must not keep the screen drawn before.
    void draw(Artist& artist) override;
    // The fade over the frames.
    void draw_over(Artist& artist) override;
    // A fade does not survive being attached again.
    void on_attached() override;

    void push(const FrameFade& fade, const SharedPtr<Frame>& frame);
    // Null pops the top; a frame pops down to and including it (a frame not stacked empties the
    // stack).
    void pop(Frame* frame, const FrameFade& fade);
    // Pushes and runs the main loop until the frame has left the stack.
    void push_modal(const FrameFade& fade, const SharedPtr<Frame>& frame);

    Frame* top() const { return m_frames.empty() ? nullptr : m_frames.back().get(); }
    Frame* bottom() const { return m_frames.empty() ? nullptr : m_frames.front().get(); }
    bool contains(const Frame* frame) const;
    // The frame pushed just above it; null for the top or a frame not stacked.
    Frame* above(Frame* frame) const;
    std::size_t frame_count() const { return m_frames.size(); }

    bool is_fading() const { return m_fade_start != -1; }
    // When the running fade began (clock_ms); -1 while none runs.
    int fade_start() const { return m_fade_start; }
    // Runs the main loop while a fade runs.
    void wait_fade();
    // Plays the topmost frame's music, else the music saved when the first frame music began.
    void update_music();

    const FrameFade& fade() const { return m_fade; }
    const SharedPtr<Texture>& snapshot() const { return m_snapshot; }
    const FrameMusic& saved_music() const { return m_saved_music; }

protected:
    void start_fade(const FrameFade& fade);
    void pop_top();
    void end_fade();
    void play(const MusicRequest& request);

    std::vector<SharedPtr<Frame>> m_frames;
    int m_fade_start = -1;
    FrameFade m_fade;
    SharedPtr<Texture> m_snapshot;
    FrameMusic m_saved_music;
};

} // namespace tev
