#pragma once

// The title frame: the bottom frame of a run, read from "frames.title_frame" (its picture and the
// title music). The program lives while it is on the stack: when it leaves, the program ends.
//
// Once attached it runs the title flow on the next scheduler step: it tells the player about a
// profile file that was damaged and kept aside ("dialogs.profile_broken") or that the system would
// not let the game read ("dialogs.profile_unreadable"), asks for the first profile
// ("dialogs.new_profile") or for a choice among the profiles ("dialogs.select_profile") while none
// is current, then runs the main menu ("dialogs.main") modally. When the menu ends (the program
// is quitting) the title pops itself. A first profile made on a machine that drew fewer than 50
// frames in the last full second gets hardware cursors.
//
// Its texts may show "&profile_name" (the current profile's name, following a new selection one
// step later) and "&version_name" (the program's version).

#include <cstdint>
#include <string>

#include "engine/ui/frame.h"

namespace tev {

class TitleFrame : public Frame {
public:
    // Below this many frames a second a first profile gets hardware cursors.
    static constexpr unsigned slow_fps = 50;

    // From "frames.title_frame".
    TitleFrame();
    explicit TitleFrame(ControlIniter* initer);
    ~TitleFrame() override;

    // "profile_name" and "version_name", then the control's variables.
    bool find_var(const std::string& name, std::string& value) const override;
    // Follows the current profile's name, and posts the title flow.
    void on_attach() override;
    void on_detach() override;
    void on_uncovered() override {}

    // The title flow: the broken-file message, a profile made current, the main menu, the title
    // popped.
    void run_title();

private:
    // The title flow, posted on attachment until it runs.
    std::uintptr_t m_title_task = 0;
};

} // namespace tev
