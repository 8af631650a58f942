#pragma once

// The scene frame: one story scene of the game data shown as a slide show. Each slide brings an
// animated picture (its own copy of the slide's sprite file), an optional caption picture and an
// optional text; the player moves on with Enter, Space or a left click once the picture has
// reported "phase" 1, skips with the "skip" button, and leaves with any key after the last slide.
//
// The pictures talk to the frame through their sprite logic: "phase" 1 (the picture is in, the
// player may move on), "phase" 3 (the picture has left, the next slide comes) and "swap" (the
// picture sinks below the "blacker", among the older slides by their order numbers). The frame
// drives them through their "state" field: 0 shown, 1 leaving, 2 reset. Its own sprite gets state
// bits 16 (a picture is shown), 32 (a slide without picture), 64 and 128 (the slide has a text);
// the skin decides what they show. The text variables "text" and "skip" carry the slide's text and
// the skip button's caption.
//
// Skin ("frames.scene_frame" for the game): the Frame keys, a sprite holding a child "slides" that
// holds a child "blacker", and the button "skip".
//
// Failures: a sprite without "slides" or "blacker" is logged when the skin is read and shows no
// slide (the frame still leaves by the skip button or a key); a scene number the game data does
// not have is logged and the frame behaves as a scene without slides and without music; a slide
// picture that gives no sprite is shown as a slide without picture.

#include <string>

#include "engine/base/sharedptr.h"
#include "engine/sprites/spritelogic.h"
#include "engine/ui/button.h"
#include "engine/ui/frame.h"

namespace tev {

struct SceneData;
class Sprite;

class SceneFrame : public Frame {
public:
    // The fade-in of the push runs this long before the first slide.
    static constexpr int start_wait = 1200;
    // A slide without picture comes this long after the player moved on.
    static constexpr int text_delay = 300;
    // A caption joins the slide stack with this order, in front of every slide.
    static constexpr int caption_order = 10000;
    // State bits of the frame's own sprite.
    enum : unsigned {
        sb_picture = 16,
        sb_no_picture = 32,
        sb_text = 64 | 128,
        sb_all = sb_picture | sb_no_picture | sb_text,
    };

    // The scene's music becomes the frame's; the skip button's click finishes the frame (deferred).
    SceneFrame(ControlIniter* initer, int scene);
    ~SceneFrame() override;

    // Shows slide m_next, or, after the last one, turns the skip caption into "continue".
    void next_slide();
    // The player moves on from the slide on screen.
    void advance();
    // An event of the current slide picture's logic (the frame hears only those).
    void on_slide_event(const SpriteLogic::Event& event);
    // Pops the frame through black; scene 1 with the demon's alarm and a longer fade.
    void finish();

    // The scene record; null for a scene number the game data does not have.
    const SceneData* scene() const;

    const SharedPtr<Sprite>& slide() const { return m_slide; }
    const SharedPtr<Sprite>& caption() const { return m_caption; }
    int phase() const { return m_phase; }
    bool can_advance() const { return m_can_advance; }
    bool finished() const { return m_finished; }
    Button& skip() { return m_skip; }
    int scene_number() const { return m_scene; }
    int next() const { return m_next; }
    // The slide stack and its darkening layer; null when the skin lacks them.
    Sprite* slides() const { return m_slides.get(); }
    Sprite* blacker() const { return m_blacker.get(); }

    // ---- Control and Frame -----------------------------------------------------------------
    // The Frame keys; then the slide stack is looked up.
    void read_skin() override;
    bool on_button(Key key, KeyState state) override;
    void on_attached() override;
    void on_detach() override;

private:
    // Sets (on) or clears the frame sprite's state bits of the mask.
    void set_bits(unsigned mask, bool on);
    // A run-once task of the frame, due after ms.
    void post(int ms, void (SceneFrame::*call)());

    SharedPtr<Sprite> m_slide;
    SharedPtr<Sprite> m_caption;
    int m_phase = -1;
    bool m_can_advance = false;
    bool m_finished = false;
    Button m_skip;
    int m_scene = 0;
    int m_next = 0;
    SharedPtr<Sprite> m_slides;
    SharedPtr<Sprite> m_blacker;
    // Cleared by the destructor: a slide event heard afterwards does nothing.
    SharedPtr<bool> m_alive{new bool(true)};
};

} // namespace tev
