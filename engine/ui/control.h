#pragma once

// The control tree: the base of every widget, dialog, frame and panel. A control has an integer
// rectangle in its parent's coordinates, a flag word (hidden, disabled, transparent, the first two
// also inherited from the parent), an optional sprite that draws it, optional cursors and text
// variables. A control is attached while it hangs under the UI's root; attaching and detaching run
// passes over the subtree that tell the control, and the UI, about it.
//
// Ownership: the tree owns nothing. Each owner keeps its child controls (as members or shared
// handles); the child list only points to them, and owners detach a control before destroying it.
// A child list may change while it is iterated (handlers attach and detach): a detach during an
// iteration only empties the slot, and the list is cleaned and re-sorted when the outermost
// iteration ends.
//
// Failures: the tree's own errors ("Control already attached to this parent." and the others) are
// logged, never thrown. Skin reads throw the skin's errors, which reach the owner through the
// initialiser (controliniter.h).

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <boost/noncopyable.hpp>

#include "engine/sprites/uicursorset.h"
#include "engine/window/window.h"
#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "engine/base/signal.h"
#include "engine/skin/skinpath.h"
#include "engine/ui/snaps.h"

namespace tev {

class Artist;
class ControlIniter;
class Sprite;
class UI;

class Control : boost::noncopyable {
public:
    // The flag word.
    enum : unsigned {
        f_hidden = 1,
        f_parent_hidden = 2,
        f_disabled = 4,
        f_parent_disabled = 8,
        f_transparent_self = 16,
        f_transparent_childs = 32,
        f_parent_transparent = 64,
        f_dblclicks = 256,
        // What a parent writes into its children.
        f_inherited = f_parent_hidden | f_parent_disabled | f_parent_transparent,
    };
    // The state bits a control reports to its sprite (the skin's VF_ constants).
    enum : unsigned {
        vf_none = 0,
        vf_disabled = 1,
        vf_pointed = 2,
        vf_pressed = 4,
        vf_focused = 8,
        vf_checked = 16,
        vf_mask = 15,
    };
    enum Transparency : int { tr_none = 0, tr_self = 16, tr_childs = 32, tr_full = 48 };

    // Whether a key (Windows virtual-key number) is held down now; the platform's by default.
    using KeyDownQuery = std::function<bool(int vk)>;
    // Replaces the query (tests hold keys through it); an empty one restores the platform's.
    static void set_key_down_query(KeyDownQuery query);

    // Registers itself in the initialiser, whose completion gives the control its skin path (and
    // attaches a child) once the most derived constructor has finished.
    explicit Control(ControlIniter* initer);
    // Logs "Control destroyed before detach. On_detach will not called correctly." and detaches
    // when still attached; only this class's slots run in that detach.
    virtual ~Control();

    // ---- virtual operations ---------------------------------------------------------------
    virtual bool is_attached() const { return m_parent != nullptr; }
    virtual Recti local_rect() const { return Recti(0, 0, m_size.x, m_size.y); }
    // Screen (design) coordinates to this control's, and back.
    virtual void to_local(Vector2<int>& p) const;
    virtual void to_screen(Vector2<int>& p) const;
    // The sprite, state bits and clock applied first.
    virtual void draw(Artist& artist);
    // After the children.
    virtual void draw_over(Artist& artist) { (void)artist; }
    // The point is in the parent's coordinates; null when nothing of this subtree is hit there.
    virtual Control* hit_test(const Vector2<int>& p);
    virtual void sprite_state(Sprite* sprite, unsigned& mask, unsigned& state);
    // Own variables, then the parent's.
    virtual bool find_var(const std::string& name, std::string& value) const;
    virtual bool is_visible(unsigned flags) const { return (flags & (f_hidden | f_parent_hidden)) == 0; }
    virtual bool is_enabled(unsigned flags) const { return (flags & (f_disabled | f_parent_disabled)) == 0; }
    // Called on the parent to order two of its children.
    virtual bool z_less(const Control* a, const Control* b) const;
    virtual void on_mouse_enter();
    virtual void on_mouse_leave();
    virtual void on_mouse_move(const Vector2<int>& p) { (void)p; }
    virtual void on_wheel(int delta) { (void)delta; }
    // Left press focuses and presses (when enabled), left release after a press clicks, right
    // press calls the right-click function. Never handled.
    virtual bool on_button(Key key, KeyState state);
    virtual bool on_char(char32_t c)
    {
        (void)c;
        return false;
    }
    virtual void on_focus() {}
    virtual void on_unfocus() {}
    virtual void on_flags_changed(unsigned old_flags, unsigned new_flags);
    virtual void on_visible_changed(bool visible);
    virtual void on_enabled_changed(bool enabled);
    virtual void on_drop(const SharedPtr<Control>& dropped) { (void)dropped; }
    virtual void on_vars_changed();
    // Re-sorts the parent, lays out with force, takes the parent's inherited bits.
    virtual void on_attach();
    // After the whole subtree is attached.
    virtual void on_attached() {}
    // Clears the inherited bits.
    virtual void on_detach();
    virtual void on_moved() {}
    // Lays out again, stretches an IF_RECT sprite over the control, lays out the children.
    virtual void on_resized();
    // The control's keys under m_path, in their fixed order; "cursor" alone is optional.
    virtual void read_skin();

    // ---- tree -----------------------------------------------------------------------------
    void attach(Control* child);
    void detach(Control* child);
    void detach_from_parent();
    // Emptied slots skipped; null without a parent or at either end.
    Control* prev_brother() const;
    Control* next_brother() const;
    // Every child that is not an emptied slot; the list may change meanwhile.
    void for_each_child(const std::function<void(Control*)>& f);
    void for_each_child_reverse(const std::function<void(Control*)>& f);
    void sort_children();
    void resort_in_parent();
    Control* parent() const { return m_parent; }
    UI* ui() const { return m_ui; }
    // Drawing order, bottom first; may hold emptied slots (null) while iterated.
    const std::vector<Control*>& children() const { return m_children; }

    // ---- flags ----------------------------------------------------------------------------
    void set_flags(unsigned value, unsigned mask);
    void set_hidden(bool hidden) { set_flags(hidden ? f_hidden : 0u, f_hidden); }
    void hide() { set_hidden(true); }
    void set_disabled(bool disabled) { set_flags(disabled ? f_disabled : 0u, f_disabled); }
    // Asks the UI to hit-test again when the bits changed.
    void set_transparency(Transparency t);
    bool is_shown() const { return (m_flags & f_hidden) == 0; }
    bool visible() const { return is_visible(m_flags); }
    bool enabled() const { return is_enabled(m_flags); }
    Transparency transparency() const
    {
        return static_cast<Transparency>(m_flags & (f_transparent_self | f_transparent_childs));
    }
    unsigned flags() const { return m_flags; }
    // The bits this control passes to its children.
    unsigned inherited_flags() const;

    // ---- input helpers --------------------------------------------------------------------
    // The UI's mouse in local coordinates; (0, 0) without a UI.
    Vector2<int> mouse_pos() const;
    bool is_hovered() const;
    bool is_focused() const;
    void focus();
    void unfocus();
    bool has_capture() const;
    void capture_mouse(int mode);
    void release_capture();
    void add_key_listener();
    void remove_key_listener();
    // True without a UI, or when the key is not held down now.
    bool is_key_up(int vk) const;
    bool is_pressed() const { return m_pressed; }

    // ---- appearance -----------------------------------------------------------------------
    void set_color(const Color& color) { m_color = color; }
    const Color& color() const { return m_color; }
    void set_sprite(Sprite* sprite);
    void set_sprite(const SharedPtr<Sprite>& sprite);
    const SharedPtr<Sprite>& sprite() const { return m_sprite; }
    void set_cursor(const UICursor& cursor);
    // Takes the handle when the cursor it loads differs from the current one's.
    void set_hw_cursor(const ResHandle<Cursor>& cursor);
    void reset_cursor();
    void reset_hw_cursor();
    const UICursor& cursor() const { return m_cursor; }
    // This control's cursor, else the nearest ancestor's that has one; else the top ancestor's
    // empty slot.
    SharedPtr<Sprite>& find_sw_cursor();
    ResHandle<Cursor>& find_hw_cursor();
    // The set hands its selected record to this control's set_cursor.
    void own_cursor_set(UICursorSet& set);

    // ---- text variables -------------------------------------------------------------------
    void set_var(const std::string& key, const std::string& value);
    void refresh_vars();
    const std::map<std::string, std::string>& vars() const { return m_vars; }

    // ---- drawing --------------------------------------------------------------------------
    void render(Artist& artist);

    // ---- timers and animations (controltimers.cpp) ----------------------------------------
    // A UI timer owned by this control, called with the milliseconds since its creation until it
    // returns false or the control is detached; period 0 calls it at every tick. Without a UI it
    // logs "Unattached controls cannot create timers." and adds nothing.
    void create_timer(int period, std::function<bool(int)> callback);
    // Sets the colour to `from` and moves it to `to` with a sine ease-out over the duration. With
    // wait, the main loop runs for the duration before the call returns. A control that is not
    // attached keeps its colour.
    void fade_color(const Color& from, const Color& to, int duration, bool wait);
    // One step of a fade at the elapsed time; false once the end colour is set.
    static bool fade_color_step(Control& control, const Color& from, const Color& to, int duration, int elapsed);
    // One step of an animated move of the skin position (x, y), the snaps still applied; false
    // once the control stands at `to`. A duration of 0 ends at once.
    static bool move_step(Control& control, const Vector2<int>& from, const Vector2<int>& to, int duration,
                          int elapsed);

    // ---- paths (controliniter.cpp) --------------------------------------------------------
    // An absolute path reads the skin and resolves the relative children; an empty or relative
    // one clears the resolved path until the parent resolves it.
    void set_path(const SkinPath& path);
    // For a relative declared path: resolves it under the parent's, reads, resolves the children.
    void resolve_path(const SkinPath& parent_path);
    const SkinPath& path() const { return m_path; }
    const SkinPath& declared_path() const { return m_declared_path; }

    // ---- layout (controllayout.cpp) -------------------------------------------------------
    // Position and size from the skin values and snaps; then the following siblings while they
    // change. Without force an unchanged control notifies nobody.
    void update_layout(bool force);
    void set_x(int x);
    void set_position(Vector2<int> p);
    void set_size(Vector2<int> s);
    void set_x_snap(XSnap snap);
    void reset_snaps();
    const Vector2<int>& position() const { return m_pos; }
    const Vector2<int>& size() const { return m_size; }
    int x() const { return m_x; }
    int y() const { return m_y; }
    int z() const { return m_z; }
    int sx() const { return m_sx; }
    int sy() const { return m_sy; }
    XSnap x_snap() const { return m_x_snap; }
    YSnap y_snap() const { return m_y_snap; }
    SSnap sx_snap() const { return m_sx_snap; }
    SSnap sy_snap() const { return m_sy_snap; }
    ZSnap z_snap() const { return m_z_snap; }

    Socket<void()> m_click;
    Socket<void(bool)> m_hover;
    std::function<void()> m_right_click;

protected:
    Control* m_parent = nullptr;
    UI* m_ui = nullptr;
    std::vector<Control*> m_children;
    bool m_children_sorted = true;
    int m_iterating = 0;
    SkinPath m_path;
    SkinPath m_declared_path;
    int m_x = 0;
    int m_y = 0;
    int m_z = 0;
    int m_sx = 32;
    int m_sy = 32;
    XSnap m_x_snap = xs_left;
    YSnap m_y_snap = ys_top;
    SSnap m_sx_snap = ss_absolute;
    SSnap m_sy_snap = ss_absolute;
    ZSnap m_z_snap = zs_normal;
    Vector2<int> m_pos{0, 0};
    Vector2<int> m_size{32, 32};
    unsigned m_flags = 0;
    UICursor m_cursor;
    bool m_pressed = false;
    Color m_color{1.0f, 1.0f, 1.0f, 1.0f};
    SharedPtr<Sprite> m_sprite;
    std::map<std::string, std::string> m_vars;

private:
    friend class UI;

    void attach_pass(Control* parent);
    void detach_pass();
    // Steps of one layout without the walk along the siblings; true when the siblings follow.
    bool place(bool force);
    // The slot of this control in the parent's list, or -1.
    int index_in_parent() const;
    void bind_sprite_vars();
};

// The cursor the handle loads; none when it names nothing or cannot be loaded, which the UI given
// tells.
Cursor* loaded_cursor(const ResHandle<Cursor>& cursor, UI* ui);

// The control tree's enumeration that only the skin knows: how a list lays out its items.
struct ControlList {
    enum Formation : int { cf_left = 0, cf_right = 1, cf_top = 2, cf_bottom = 3 };
};

TStream& operator<<(TStream& s, Control::Transparency v);
TStream& operator>>(TStream& s, Control::Transparency& v);

} // namespace tev

TEV_TYPE_NAME(tev::Control::Transparency, "enum tev::Control::Transparency");
TEV_TYPE_NAME(tev::ControlList::Formation, "enum tev::ControlList::Formation");
