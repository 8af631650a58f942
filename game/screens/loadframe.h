#pragma once

// The load frame: loads the registered resources a filter accepts while it shows a progress bar,
// then fades out and pops itself. The game service builds it from "frames.load_frame" whenever
// resource groups are to be loaded and pushes it modally.
//
// The skin node has the child "progress", a share box whose share "common" shows the percentage
// loaded.
//
// Failures: none of its own; a resource that cannot be loaded leaves the register (Res::preload).
// Stopping the Mainframe ends the loading at the next report.

#include "engine/res/res.h"
#include "engine/ui/frame.h"
#include "engine/ui/sharebox.h"

namespace tev {

class LoadFrame : public Frame {
public:
    // The fade out and the fade in when the frame leaves.
    static constexpr int leave_fade = 250;
    // The wait after each report, so that the bar is drawn.
    static constexpr int report_wait = 5;

    LoadFrame(const Res::Filter& filter, ControlIniter* initer);
    ~LoadFrame() override;

    // Once the fade-in has run: loads what the filter accepts, reporting to on_progress, then
    // pops the frame with a black fade of leave_fade out and in. Posted when the frame is attached.
    void run();
    // The percentage (rounded, halves away from zero) on the bar, then report_wait of the main
    // loop; true, to stop the loading, once the Mainframe has stopped.
    bool on_progress(float fraction);

    ShareBox& progress() { return m_progress; }
    const Res::Filter& filter() const { return m_filter; }

    // ---- Control and Frame -----------------------------------------------------------------
    void on_attach() override;

private:
    Res::Filter m_filter;
    ShareBox m_progress;
};

} // namespace tev
