#pragma once

// The statistics dialog: frames per second (with the frames skipped as unchanged), draw calls, quads and drawn area of the renderer, the
// share of the last second in which the main loop did not sleep, and the mouse position in the
// hovered control. Its four text sprites ("fps", "load", "dips", "pos" under its node) are drawn
// by the dialog itself; their texts are set on every frame, the load once a second by a control
// timer that runs while the dialog is attached.
//
// Failures: only the skin reads of the dialog and its sprites.

#include <string>

#include "engine/sprites/textsprite.h"
#include "engine/ui/dialog.h"

namespace tev {

class DebugDialog : public Dialog {
public:
    static constexpr int load_period_ms = 1000;

    explicit DebugDialog(ControlIniter* initer);
    ~DebugDialog() override;

    // The Dialog keys, then the sprites "fps", "load", "dips" and "pos".
    void read_skin() override;
    void draw(Artist& artist) override;
    // As a dialog's, then the load timer starts over.
    void on_attach() override;

    // The timer's call with its running time: the load of the time since the last call.
    bool update_load(int elapsed);

    // Hundredths as a decimal number without trailing zeros: 150 "1.5", 205 "2.05", 300 "3".
    static std::string hundredths_text(long hundredths);
    // The drawn area in screens of 1024 x 768, as hundredths rounded half away from zero.
    static long area_hundredths(float area);

    const TextSprite& fps() const { return m_fps; }
    const TextSprite& dips() const { return m_dips; }
    const TextSprite& load_text() const { return m_load; }
    const TextSprite& pos() const { return m_pos; }

protected:
    int m_last_time = 0;
    int m_last_slept = 0;
    TextSprite m_fps;
    TextSprite m_dips;
    TextSprite m_load;
    TextSprite m_pos;
};

} // namespace tev
