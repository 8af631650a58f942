#pragma once

// The title frame: the bottom frame of a run, read from "frames.title_frame" (a backdrop and the
// title music). The program lives while it is on the stack: when it leaves, the program ends.
//
// Until the main menu and the map are built over it, a left click plays: the profile "default" is
// made current when none is (created when missing), its game is begun when it has not started, the
// quest starts (without a map scene) and the location of the profile's room is shown, as the map
// will show it, until it is left, when the title shows again. A right click plays the content
// missions instead, one a click, in turn. Escape over the game comes back to the title; on the
// title it leaves it.

#include "engine/ui/frame.h"

namespace tev {

class TitleFrame : public Frame {
public:
    // The mission a click plays: the first of the content room.
    static constexpr int first_mission = 101;

    TitleFrame();
    ~TitleFrame() override;

    // A profile with a started game current, the quest started, then the location run modally.
    void play();
    // The next content mission on a game frame, run modally.
    void play_mission();
    // Pops the title.
    void leave();

    // ---- Control and Frame -----------------------------------------------------------------
    // A left press plays (on the next step, outside the input's handling); Escape as above.
    bool on_button(Key key, KeyState state) override;
    void on_attached() override;
    void on_detach() override;

private:
    // The content mission the next right click plays.
    int m_next_mission = first_mission;
};

} // namespace tev
