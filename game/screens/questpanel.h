#pragma once

// The quest panel: the bottom panel of the adventure screens (the location and the map each own
// one, from "panels.quest"). Its children, in order: the knapsack ("knapsack"), the hint button
// ("hint", whose sprite holds the 72-pixel image "filler" that rises with the hint charge) and the
// notepad ("notepad"). The panel keeps them in step with the current profile and the quest
// engine's signals, plays the pickup effects when a thing is given, and passes clicks on things
// and on the hint button to the quest engine.
//
// Every attached panel follows the signals, also under a covering frame; a panel that is not
// visible changes its data and lays its children out at once, without effects or sounds. The
// quest signals and the children's signals reach the panel as deferred calls, so the panel reacts
// after the quest engine (or the input) has finished.
//
// Failures: a thing removed that the knapsack does not hold is logged ("Thing <thing> not found
// in knapsack.") and ignored; a hint button without its "filler" image is logged when the panel
// is attached and the charge then moves nothing.

#include "engine/base/sharedptr.h"
#include "engine/base/strcache.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "game/screens/knapsack.h"
#include "game/screens/notepad.h"

namespace tev {

class ImageSprite;
class PlayFrame;
class Sprite;

class QuestPanel : public Control {
public:
    // The filler's full height, and the hint charge in ms that fills it.
    static constexpr int filler_height = 72;
    static constexpr int full_charge = 30000;

    QuestPanel(ControlIniter* initer, PlayFrame* frame);
    ~QuestPanel() override;

    // The slots, the task lines and the hint filler from the current profile, then the quest's
    // signals.
    void on_attached() override;
    // Lets the quest's signals go, then as Control.
    void on_detach() override;

    // The fill, 0 to 72, of a hint charge: charge * 72 / 30000, clamped.
    static int fill_of(int charge);
    // The filler at the charge; at a full charge with effects while visible, the "hint_full"
    // sound and "effects.hint_ready" at the hint button's centre.
    void show_hint_charge(int charge, bool effects);
    // One piece of a thing into the knapsack, with its effect while visible.
    void add_thing(StrCache thing, unsigned slot);

    void on_thing_given(StrCache thing, unsigned slot, const SharedPtr<Sprite>& source);
    void on_thing_removed(StrCache thing);
    void on_held_thing_changed(StrCache thing);
    void on_task_added(StrCache task);
    void on_task_removed(StrCache task);
    void on_thing_clicked(StrCache thing);
    void on_thing_hovered(StrCache thing);
    void on_hint_clicked();

    PlayFrame* frame() const { return m_frame; }
    Knapsack& knapsack() { return m_knapsack; }
    Button& hint_button() { return m_hint_button; }
    // The hint button's centre on the screen.
    Vector2<int> hint_button_centre();
    Notepad& notepad() { return m_notepad; }
    // The hint button's filler; null when its sprite has none.
    ImageSprite* filler() const;

protected:
    PlayFrame* m_frame;
    Knapsack m_knapsack;
    Button m_hint_button;
    Notepad m_notepad;

private:
    void disconnect();
    // The play frame's effects layer: the one way the panel shows effects outside itself.
    void add_to_frame(const SharedPtr<Sprite>& effect);
    void show_on_frame(const SkinPath& path, Vector2<int> screen_point);

    bool m_connected = false;
    // Cleared by the destructor: a call still posted then does nothing.
    SharedPtr<bool> m_alive{new bool(true)};
};

} // namespace tev
