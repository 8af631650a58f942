// The UI's bookkeeping of the tree: hover, capture, focus, key listeners and the cursor choice.
#include "engine/ui/ui.h"

#include <algorithm>

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/base/system.h"
#include "engine/render/artist.h"
#include "engine/render/dxdraw.h"
#include "engine/res/res.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinreader.h"
#include "engine/ui/framepacer.h"
#include "engine/ui/rootcontrol.h"
#include "engine/window/profiles.h"

namespace tev {

namespace {

// Used in the constructor's initialiser list, because the base class needs the name before the
// body reads the other keys.
std::string node_name_at(const SkinPath& node)
{
    SkinPath p(node);
    return read_service_name(p);
}

} // namespace

UI::UI(const SkinPath& node, const SharedPtr<Window>& window, Artist* screen)
    : SkinnedService(node_name_at(node)), m_window(window), m_screen(screen), m_node(node)
{
    static const StrCache k_hw_cursor("hw_cursor"), k_dblclick_time("dblclick_time");
    read_skin_child(node, k_hw_cursor, m_hw_cursor);
    read_skin_child(node, k_dblclick_time, m_dblclick_time);
}

UI::~UI()
{
    m_timers.clear();
    m_captures.clear();
    m_key_listeners.clear();
    // Takes the cursor sprite out of m_layer while both members still exist.
    set_sw_cursor(SharedPtr<Sprite>());
}

SharedPtr<UI> UI::start_service(const SkinPath& node, const SharedPtr<Window>& window, Artist* screen)
{
    Mainframe* mainframe = Mainframe::instance();
    if (!mainframe)
        TEV_THROW(Exception, "Unable to start service [ui]. Mainframe not initialized correctly.");
    if (!Res::instance())
        TEV_THROW(Exception, "Unable to start service [ui]. [res] not initialized.");
    if (!Skin::instance())
        TEV_THROW(Exception, "Unable to start service [ui]. [skin] not initialized.");
    // The local pointer holds the new UI while it is registered; registering runs initialize and
    // so start, which means the caller gets a UI that is already running.
    SharedPtr<UI> ui(new UI(node, window, screen));
    mainframe->register_service(ui);
    return ui;
}

void UI::stop_service()
{
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->unregister_service(SharedPtr<Service>(this));
}

void UI::start()
{
    static const StrCache k_root_control("root_control");
    m_root = SharedPtr<RootControl>(new RootControl(this));
    m_root->set_path(m_node + k_root_control);
    m_root->set_position({0, 0});
    m_root->set_size(m_window ? m_window->design_size() : Vector2<int>{0, 0});
    m_root->reset_snaps();
    add_key_listener(m_root.get());
    if (m_window) {
        Window& w = *m_window;
        sign_deffered(w.mouse_move_signal, this, [this](Vector2<int> p) { on_mouse_move(p); });
        sign_deffered(w.wheel_signal, this, [this](int delta) { on_wheel(delta); });
        sign_deffered(w.mouse_leave_signal, this, [this] { on_mouse_leave(); });
        sign_deffered(w.mouse_enter_signal, this, [this] { on_mouse_enter(); });
        sign_deffered(w.key_signal, this, [this](Key key, KeyState state) { on_key(key, state); });
        sign_deffered(w.char_signal, this, [this](char32_t c) { on_char(c); });
        sign_instant(w.resize_signal, this, [this] { on_resize(); });
        // An exposed window has lost its picture, so the next frame must be presented even if
        // nothing in it changed.
        sign_instant(w.expose_signal, this, [this] {
            if (m_screen)
                m_screen->mark_stale();
        });
    }
    // Set before the timers task is added, so that the first tick measures time from here and not
    // from 0.
    m_last_tick = clock_ms();
    if (Mainframe* mainframe = Mainframe::instance()) {
        m_timers_task = mainframe->add_task([this] { tick_timers(); }, 0, task_period_ms, Mainframe::periodic);
        // Where presenting does not wait for the display, the task draws no more often than it shows.
        auto draw_when_due = [this, pacer = FramePacer()]() mutable {
            const DXDraw* service = DXDraw::instance();
            if (pacer.due(clock_ms(), service ? service->frame_period_ms() : 0.0f))
                draw();
        };
        // The task owns the pacer inside its mutable lambda, so the pacing state lasts from one
        // run to the next.
        m_draw_task = mainframe->add_task(draw_when_due, 0, task_period_ms, Mainframe::periodic);
    }
    // The profile's callback captures this, so stop has to replace it with an empty one before the
    // UI goes.
    UIProfile::set_target([this](bool hw) { set_hw_cursor(hw); });
}

void UI::stop()
{
    if (Mainframe* mainframe = Mainframe::instance()) {
        // The periodic tasks go first, so that neither a draw nor a timer tick can run while the
        // tree is being taken apart.
        mainframe->remove_task(m_draw_task);
        mainframe->remove_task(m_timers_task);
    }
    m_draw_task = m_timers_task = 0;
    if (m_focus) {
        Control* old = m_focus;
        old->on_unfocus();
        m_focus = nullptr;
    }
    if (m_hovered)
        drop_hover();
    // A control still attached would keep links to the released root and to this UI: its later
    // detach or destruction would reach freed memory.
    if (m_root) {
        // Each detach shortens the list, so the loop takes the last child again until none is
        // left.
        while (!m_root->children().empty())
            m_root->detach(m_root->children().back());
    }
    // The listener stack holds plain pointers, so the root must leave it before the reset can
    // destroy the root.
    remove_key_listener(m_root.get());
    m_root.reset();
    if (m_window) {
        Window& w = *m_window;
        w.mouse_move_signal.disconnect_owner(this);
        w.wheel_signal.disconnect_owner(this);
        w.mouse_leave_signal.disconnect_owner(this);
        w.mouse_enter_signal.disconnect_owner(this);
        w.key_signal.disconnect_owner(this);
        w.char_signal.disconnect_owner(this);
        w.resize_signal.disconnect_owner(this);
        w.expose_signal.disconnect_owner(this);
    }
    // Input still posted for the UI runs now, against an empty tree, not later against a UI that
    // may be gone.
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(owner_id(this));
    UIProfile::set_target({});
}

// ---- hover -----------------------------------------------------------------------------------

void UI::update_hover()
{
    Control* found = nullptr;
    // The top of the capture stack decides. Without a capture the whole tree is tested; under mode
    // 1 the capturer is hovered wherever the mouse is; under mode 0 the test stays within the
    // capturer's subtree, and a miss falls back to the capturer.
    if (m_captures.empty()) {
        found = m_root ? m_root->hit_test(m_mouse) : nullptr;
    } else if (m_captures.back().mode == 1) {
        found = m_captures.back().control;
    } else {
        Control* capturer = m_captures.back().control;
        Vector2<int> p = m_mouse;
        // A control's hit_test takes a point in its parent's coordinates, so the mouse position is
        // converted by the parent; a control without one takes it as it is.
        if (capturer->parent())
            capturer->parent()->to_local(p);
        found = capturer->hit_test(p);
        if (!found)
            found = capturer;
    }
    set_hover(found);
}

void UI::check_hover(Control* c)
{
    Vector2<int> p = m_mouse;
    if (c->parent())
        c->parent()->to_local(p);
    // A hit here only shows that the hover may have changed. The full update_hover still decides,
    // since a capture or another control on top can win.
    if (c->hit_test(p))
        update_hover();
}

// Needs a hovered control, as old is used without a null check. Unlike in set_hover, m_hovered is
// already null when the old control hears that the mouse left.
void UI::drop_hover()
{
    forget_press();
    Control* old = m_hovered;
    m_hovered = nullptr;
    old->on_mouse_leave();
    m_hover_changed.emit(nullptr);
    update_cursor();
}

void UI::set_hover(Control* c)
{
    if (c == m_hovered)
        return;
    // A press on the old control must not pair with one on the new control as a double click.
    forget_press();
    if (m_hovered)
        m_hovered->on_mouse_leave();
    // Changed between the two calls: on_mouse_leave still finds the old control hovered, while
    // on_mouse_enter, the signal and update_cursor find the new one.
    m_hovered = c;
    if (c)
        c->on_mouse_enter();
    m_hover_changed.emit(c);
    update_cursor();
}

void UI::on_control_attached(Control* c)
{
    // Only a direct child of the hovered control can take the hover here; a control attached
    // elsewhere leaves it alone.
    if (!m_hovered || c->parent() != m_hovered)
        return;
    Vector2<int> p = m_mouse;
    if (m_hovered->parent())
        m_hovered->parent()->to_local(p);
    // The test may return the hovered control itself when the child is not under the mouse;
    // set_hover then does nothing.
    if (Control* found = m_hovered->hit_test(p))
        set_hover(found);
}

void UI::on_control_detached(Control* c)
{
    remove_key_listener(c);
    // Read before the erase, so that the window's capture is released only if this control held
    // the last mode 1 entry.
    const bool had_mouse_capture = has_mouse_capture();
    std::erase_if(m_captures, [c](const Capture& e) { return e.control == c; });
    // A mouse capture left without its control would hold the pointer grab for good.
    if (had_mouse_capture && !has_mouse_capture() && m_window)
        m_window->release_capture();
    // Runs after the control's captures are erased; otherwise an entry left on the stack could
    // hand the hover straight back to it.
    if (m_hovered == c)
        update_hover();
    if (m_focus == c) {
        c->on_unfocus();
        m_focus = nullptr;
    }
    // The entries are marked, not erased, which keeps iterators into the map valid if a timer's
    // callback detaches its own owner.
    for (auto [it, end] = m_timers.equal_range(c); it != end; ++it)
        it->second.dead = true;
}

// ---- capture and focus -----------------------------------------------------------------------

bool UI::has_mouse_capture() const
{
    return std::any_of(m_captures.begin(), m_captures.end(), [](const Capture& e) { return e.mode == 1; });
}

void UI::set_capture(Control* c, int mode)
{
    // The window is captured only for the first mode 1 entry, and later ones share it. If A and
    // then B capture with mode 1, releasing B leaves the window captured, and releasing A frees
    // it.
    if (mode == 1 && !has_mouse_capture() && m_window)
        m_window->capture();
    m_captures.push_back(Capture{c, mode});
    update_hover();
}

void UI::release_capture(Control* c)
{
    // Searches from the top, so a control that captured several times gives up its latest entry
    // and keeps the earlier ones.
    auto it = std::find_if(m_captures.rbegin(), m_captures.rend(), [c](const Capture& e) { return e.control == c; });
    if (it == m_captures.rend()) {
        log_error("Control have not mouse capture.", __FILE__, __LINE__);
        return;
    }
    const bool had_mouse_capture = has_mouse_capture();
    // A reverse iterator's base lies one place after its element, hence the step: for an entry at
    // index 1, it.base() is index 2 and std::next(it).base() is index 1.
    m_captures.erase(std::next(it).base());
    update_hover();
    if (had_mouse_capture && !has_mouse_capture() && m_window)
        m_window->release_capture();
}

void UI::set_focus(Control* c)
{
    if (c == m_focus)
        return;
    // The old control hears of the loss while m_focus still points to it; the new one is told
    // after m_focus has changed.
    if (m_focus)
        m_focus->on_unfocus();
    m_focus = c;
    if (c)
        c->on_focus();
}

// ---- key listeners ---------------------------------------------------------------------------

void UI::add_key_listener(Control* c) { m_key_listeners.push_back(c); }

int UI::remove_key_listener(Control* c) { return static_cast<int>(std::erase(m_key_listeners, c)); }

// ---- cursor ----------------------------------------------------------------------------------

void UI::update_cursor()
{
    // With nothing hovered the root's cursor applies; c is null only when there is no root either,
    // and each branch below allows for that.
    Control* c = m_hovered ? m_hovered : m_root.get();
    if (!m_cursor_shown) {
        if (m_window)
            m_window->set_cursor(nullptr);
        set_sw_cursor(SharedPtr<Sprite>());
    } else if (m_hw_cursor) {
        if (m_window)
            m_window->set_cursor(c ? loaded_cursor(c->find_hw_cursor(), this) : nullptr);
    } else {
        // The window gets no cursor here, so that the sprite is not shown together with a hardware
        // one.
        if (m_window)
            m_window->set_cursor(nullptr);
        set_sw_cursor(c ? c->find_sw_cursor() : SharedPtr<Sprite>());
    }
}

void UI::tell_cursor_left_out(const FilePath& name, const std::string& why)
{
    // The name is recorded before the folder is searched, so a repeated call returns here whatever
    // the first search found.
    if (!m_cursors_left_out.insert(name.str()).second)
        return;
    // Only a file the folder lacks: one that is there but cannot be read has been named by its
    // loader.
    FilePath found = name;
    if (Res::instance() && !Res::instance()->find_file(found))
        log_error("A cursor is left out: " + why, __FILE__, __LINE__);
}

void UI::set_sw_cursor(const SharedPtr<Sprite>& sprite)
{
    if (sprite == m_sw_cursor)
        return;
    // The old sprite leaves the layer before m_sw_cursor is overwritten, because that pointer is
    // what identifies it. The layer thus holds at most one cursor sprite, and a null argument just
    // removes it.
    if (m_sw_cursor)
        m_layer.remove_child(m_sw_cursor.get());
    m_sw_cursor = sprite;
    if (m_sw_cursor)
        m_layer.add_child(m_sw_cursor);
}

void UI::set_hw_cursor(bool hw)
{
    if (hw == m_hw_cursor)
        return;
    // The flag has to change first, since update_cursor reads it to choose between the window's
    // cursor and the sprite.
    m_hw_cursor = hw;
    update_cursor();
}

void UI::show_cursor(bool shown)
{
    if (shown == m_cursor_shown)
        return;
    // Hiding keeps no record of the cursor; showing it again lets update_cursor look it up afresh
    // from the hovered control.
    m_cursor_shown = shown;
    update_cursor();
}

} // namespace tev
