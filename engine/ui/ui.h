#pragma once

// The UI service: it stands between the main window and the control tree. It owns the root
// control and keeps the tree's bookkeeping: the hovered control, the focus, the capture stack, the
// key-listener stack and the control timers, and it chooses the cursor (a hardware cursor given to
// the window, or a software cursor sprite in its own sprite layer).
//
// Ownership: the UI owns the root, the layer sprite and the timers; it holds plain pointers to the
// controls in its stacks, which the detach pass clears (on_control_detached), so none of them ever
// points to a detached control. The window and the screen belong to their services.
//
// Failures: releasing a capture the control does not hold only logs "Control have not mouse
// capture.". Skin reads of the constructor and of the root throw the skin's errors.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/app/service.h"
#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "engine/base/signal.h"
#include "engine/skin/skinpath.h"
#include "engine/sprites/sprite.h"
#include "engine/window/window.h"

namespace tev {

class Artist;
class Control;
class RootControl;

class UI : public SkinnedService {
public:
    struct Capture {
        Control* control;
        // 0: the mouse is confined to the control's subtree; 1: the control alone gets the mouse
        // (the window then holds the system's mouse capture).
        int mode;
    };

    // The period of the timers task and of the draw task.
    static constexpr int task_period_ms = 10;

    struct Timer {
        int period = 0;
        int elapsed = 0;
        std::function<bool(int)> callback;
        bool dead = false;
    };

    // Checks the Mainframe, the resource manager and the skin, in that order ("Unable to start
    // service [ui]. ..."), then makes the UI and registers it, which starts it.
    static SharedPtr<UI> start_service(const SkinPath& node, const SharedPtr<Window>& window, Artist* screen);
    // Unregisters the UI, which stops it.
    void stop_service();

    // Reads "name", "hw_cursor" and "dblclick_time" under the node.
    UI(const SkinPath& node, const SharedPtr<Window>& window, Artist* screen);
    ~UI() override;

    void initialize() override { start(); }
    void shutdown() override { stop(); }

    // Creates the root from "<node>.root_control", sized to the window's format (its size without
    // one), and makes it the bottom key listener; connects to the window's input (deferred: each
    // event is handled one scheduler step after the window message) and its resize (at once);
    // adds the timers task and the draw task, 10 ms each; takes the profile's cursor switch.
    virtual void start();
    // Removes the tasks, drops the focus and the hover, detaches what is still attached to the
    // root, releases the root, and lets go of the window and the profile.
    virtual void stop();
    // Called by the attach pass: a new child under the resting mouse takes the hover at once.
    virtual void on_control_attached(Control* c);
    // Called by the detach pass: every reference to the control is dropped.
    virtual void on_control_detached(Control* c);

    // ---- window input (connected by start) ------------------------------------------------
    // Moves the hovered control's mouse, then, outside a mouse capture, hit-tests again.
    void on_mouse_move(const Vector2<int>& pos);
    void on_mouse_enter();
    void on_mouse_leave();
    // Keyboard keys go to the key listeners; mouse keys to the hovered control alone (when shown
    // and enabled), a second press of the same key within "dblclick_time" as a double click.
    void on_key(Key key, KeyState state);
    void on_char(char32_t c);
    void on_wheel(int delta);
    void on_resize();

    // ---- timers and drawing ---------------------------------------------------------------
    // A timer called with its running time; it ends when the callback returns false or its owner
    // is detached. Period 0 calls it at every tick, otherwise once per period boundary. A null
    // owner, an empty callback or a negative period logs "Invalid timer. Ignored.".
    void create_timer(Control* owner, std::function<bool(int)> callback, int period);
    void tick_timers();
    // Letterbox bars (the whole screen on the first frame or without a format), the tree clipped
    // to the format, then the sprite layer with the software cursor. The frame is kept and
    // presented only when it differs from the last presented one or the window's picture was lost
    // (exposed, resized, a device reset); else it counts as skipped (m_unchanged).
    void draw();
    // Every frame presented, changed or not: for measuring what a frame costs.
    void set_present_every_frame(bool every) { m_present_every_frame = every; }

    // ---- hover, capture, focus ------------------------------------------------------------
    // Hit-tests at the last mouse position, within the capture's rule, and sets the hover.
    void update_hover();
    // update_hover when the control or one of its descendants is under the mouse.
    void check_hover(Control* c);
    void set_capture(Control* c, int mode);
    void release_capture(Control* c);
    bool has_mouse_capture() const;
    Control* capture_top() const { return m_captures.empty() ? nullptr : m_captures.back().control; }
    void set_focus(Control* c);
    Control* focus() const { return m_focus; }
    Control* hovered() const { return m_hovered; }
    const Vector2<int>& mouse_position() const { return m_mouse; }
    const std::vector<Capture>& captures() const { return m_captures; }

    // ---- key listeners --------------------------------------------------------------------
    // Pushes on top, also when the control is there already.
    void add_key_listener(Control* c);
    // Erases every occurrence; how many there were.
    int remove_key_listener(Control* c);
    const std::vector<Control*>& key_listeners() const { return m_key_listeners; }

    // ---- cursor ---------------------------------------------------------------------------
    void update_cursor();
    void set_hw_cursor(bool hw);
    void show_cursor(bool shown);
    bool hw_cursor() const { return m_hw_cursor; }
    bool cursor_shown() const { return m_cursor_shown; }
    // A hardware cursor file the folder lacks is named on the error channel the first time this UI
    // meets it (every change of cursor asks for it again; the folder is looked at once).
    void tell_cursor_left_out(const FilePath& name, const std::string& why);
    const SharedPtr<Sprite>& sw_cursor() const { return m_sw_cursor; }
    const Sprite& layer() const { return m_layer; }

    RootControl* root() const { return m_root.get(); }
    const SharedPtr<Window>& window() const { return m_window; }
    Artist* screen() const { return m_screen; }
    // Whether the draw task would present a frame now: a shown window, a screen and a root.
    bool can_present() const;
    int dblclick_time() const { return m_dblclick_time; }

    Socket<void(Control*)> m_hover_changed;
    Socket<void(Key, KeyState)> m_key;
    // After each frame the draw task presented.
    Socket<void()> m_presented;
    // After each frame the draw task left out because nothing on the screen changed.
    Socket<void()> m_unchanged;

protected:
    // Walks the key listeners from the top, skipping hidden and disabled ones, until one handles.
    void offer(const std::function<bool(Control*)>& handler);
    void draw_letterbox();
    void place_sw_cursor();
    // No control hovered any more: the old one left, the signal and the cursor.
    void drop_hover();
    // The hover change: leave, enter, the signal and the cursor.
    void set_hover(Control* c);
    void set_sw_cursor(const SharedPtr<Sprite>& sprite);
    void forget_press() { m_last_press_time = 0, m_last_press_key = key_none; }

    SharedPtr<Window> m_window;
    SharedPtr<RootControl> m_root;
    Artist* m_screen;
    bool m_cursor_shown = true;
    bool m_hw_cursor = false;
    SharedPtr<Sprite> m_sw_cursor;
    std::set<std::string> m_cursors_left_out;
    Sprite m_layer;
    int m_dblclick_time = 0;
    Control* m_hovered = nullptr;
    Vector2<int> m_mouse{0, 0};
    Control* m_focus = nullptr;
    int m_last_press_time = 0;
    Key m_last_press_key = key_none;
    std::vector<Capture> m_captures;
    std::vector<Control*> m_key_listeners;
    int m_last_tick = 0;
    std::multimap<Control*, Timer> m_timers;
    std::uintptr_t m_timers_task = 0;
    std::uintptr_t m_draw_task = 0;

private:
    SkinPath m_node;
    bool m_first_frame = true;
    bool m_present_every_frame = false;
    int m_tick_depth = 0;
};

} // namespace tev
