#pragma once

// The options dialog: the player's settings, which the current profile keeps: full screen,
// hardware cursors, relaxed mode (the game kind) and the volumes of effects, ambience and music,
// shown 0 to 100 on sliders. Moving the music slider changes the music group's volume at once; a
// final change of the effect or ambience slider (a click on the track, the pin let go) plays that
// slider's example at the chosen volume. "ok" stores every setting in the profile, applies it and
// saves the profile file; every ending puts the music group back to the profile's volume, so
// "cancel" undoes the preview.
//
// The main menu opens it with a credits button ("dialogs.options2"), the in-game menus without
// ("dialogs.options"), the match-3 screen's also without the relaxed-mode box. The full-screen box
// is offered only when the desktop is larger than the window's design size both ways (or cannot
// be read): elsewhere the game is full screen anyway, and accepting turns full screen off.
//
// Ownership: built on the caller's stack and run modally; its child controls are members. The
// sliders' and buttons' handlers are deferred calls under the dialog.
//
// Failures: the skin's errors pass on from the read. An example sample that cannot be loaded
// plays nothing (the resource manager logs why). Without a current profile nothing is shown from
// or stored into one.

#include "engine/base/signal.h"
#include "engine/res/reshandle.h"
#include "engine/sound/sound.h"
#include "engine/ui/button.h"
#include "engine/ui/checkbox.h"
#include "engine/ui/dialog.h"
#include "engine/ui/slider.h"

namespace tev {

class OptionsDlg : public Dialog {
public:
    // The channel groups of the profile's volumes, and the one the examples play on, which has no
    // volume of its own: an example is heard at the slider's volume.
    static constexpr int effects_group = 0;
    static constexpr int music_group = 1;
    static constexpr int ambient_group = 2;
    static constexpr int example_group = 3;

    OptionsDlg(bool credits_allowed, bool relaxed_allowed, int fade_time_ms, ControlIniter* initer);
    // Runs the handlers still posted while the controls are whole.
    ~OptionsDlg() override;

    // As a dialog, then every control from the current profile, and the fade-in.
    void on_attach() override;
    // The dialog's keys, then "effect_example" and "ambient_example".
    void read_skin() override;
    // "ok" stores, applies and saves; any result restores the music group's volume.
    void on_end(StrCache result) override;

    // A slider's value for a volume 0..1: times 100, rounded half away from zero, held in the
    // slider's range.
    static int slider_value(const Slider& slider, float volume);

    Socket<void()> m_credits_requested;

    CheckBox& fullscreen() { return m_fullscreen; }
    CheckBox& hardware_cursors() { return m_hardware_cursors; }
    CheckBox& relaxed_mode() { return m_relaxed_mode; }
    Slider& effect_volume() { return m_effect_volume; }
    Slider& ambient_volume() { return m_ambient_volume; }
    Slider& music_volume() { return m_music_volume; }
    Button& credits() { return m_credits; }
    Button& ok() { return m_ok; }
    Button& cancel() { return m_cancel; }
    const Sound& example() const { return m_example; }

private:
    void on_effect_volume(bool final);
    void on_ambient_volume(bool final);
    void on_music_volume();
    // Plays the sample once on the example channel, stopping what it still plays.
    void play_example(const ResHandle<Sample>& sample, int value);

    bool m_relaxed_allowed;
    bool m_credits_allowed;
    CheckBox m_fullscreen;
    CheckBox m_hardware_cursors;
    CheckBox m_relaxed_mode;
    Slider m_effect_volume;
    Slider m_ambient_volume;
    Slider m_music_volume;
    Sound m_example{100, example_group};
    ResHandle<Sample> m_effect_example;
    ResHandle<Sample> m_ambient_example;
    Button m_credits;
    Button m_ok;
    Button m_cancel;
    int m_fade_time;
};

} // namespace tev
