#pragma once

// What the rest of the system sees of the main window: its signals, its client size, its design size (the
// "format"), full screen, colour depth, and the transform between design coordinates and client pixels. The game
// is laid out in the format; in a window the client area equals it, in full screen the window covers the desktop
// and the format is scaled to fit, centred with bars. APIWindow (apiwindow.h) is the implementation over the
// platform's window. The window layer (engine/window) sits over the skin and the sound; the renderer is above it.

#include <cstdint>
#include <vector>

#include "engine/app/service.h"
#include "engine/base/geometry.h"
#include "engine/base/signal.h"
#include "engine/base/system.h"
#include "engine/base/typedesc.h"
#include "engine/skin/skinpath.h"

namespace tev {

class Cursor;
class TStream;

// Windows virtual-key numbers, with the mouse buttons as keys 1, 2 and 4 (codes up to 6 count as
// mouse keys). Signals carry the raw number, so any code may arrive, named here or not.
enum Key : int {
    key_none = 0,
    key_mouse_left = 1,
    key_mouse_right = 2,
    key_mouse_middle = 4,
    key_back = 0x08,
    key_tab = 0x09,
    key_enter = 0x0D,
    key_shift = 0x10,
    key_control = 0x11,
    key_menu = 0x12,
    key_escape = 0x1B,
    key_space = 0x20,
    key_left = 0x25,
    key_up = 0x26,
    key_right = 0x27,
    key_down = 0x28,
    key_delete = 0x2E,
    key_0 = 0x30, key_1, key_2, key_3, key_4, key_5, key_6, key_7, key_8, key_9,
    key_a = 0x41, key_b, key_c, key_d, key_e, key_f, key_g, key_h, key_i, key_j, key_k, key_l, key_m,
    key_n, key_o, key_p, key_q, key_r, key_s, key_t, key_u, key_v, key_w, key_x, key_y, key_z,
    key_f1 = 0x70, key_f2, key_f3, key_f4, key_f5, key_f6, key_f7, key_f8, key_f9, key_f10, key_f11,
    key_f12,
};

inline constexpr int last_mouse_key = 6;
inline bool is_mouse_key(Key key) { return key > key_none && key <= last_mouse_key; }

// Not registered by name.
enum KeyState : int {
    ks_press = 0,
    ks_release = 1,
    ks_double_click = 2,
};

// An integer rectangle {x, y, width, height} around the centre, each half truncated toward zero.
Recti centered_rect(Vector2<int> centre, Vector2<int> size);

// Rounds half away from zero.
int round_half_away(float v);

class Window : public SkinnedService {
public:
    // The format's "none" value.
    static constexpr Vector2<int> no_format{-1, -1};

    ~Window() override;

    // Every mode change and resize also goes through these; handlers run during the emission.
    Socket<void(Key, KeyState)> key_signal;
    // Keys pressed while Alt is held, Alt itself and F10.
    Socket<void(Key, KeyState)> sys_key_signal;
    // One code point per typed character; Backspace, Tab, Enter and Escape give 8, 9, 13 and 27.
    Socket<void(char32_t)> char_signal;
    // 120 per notch, positive away from the user.
    Socket<void(int)> wheel_signal;
    Socket<void()> mouse_enter_signal;
    Socket<void()> mouse_leave_signal;
    // The cursor in design coordinates, each truncated toward zero.
    Socket<void(Vector2<int>)> mouse_move_signal;
    Socket<void()> resize_signal;
    // The window's pixels need drawing again: it was exposed, shown or restored.
    Socket<void()> expose_signal;
    Socket<void()> destroy_signal;
    Socket<void()> close_signal;
    // True when the window became active (focused and not minimised).
    Socket<void(bool)> activate_signal;

    // Fixes the mode (fix_format).
    void initialize() override;

    // A Cursor other than a platform cursor (or none) hides the mouse over the window.
    virtual void set_cursor(Cursor* cursor) = 0;
    // In design coordinates, each rounded half away from zero.
    virtual Vector2<int> cursor_position() = 0;
    virtual void set_cursor_position(Vector2<int> design) = 0;
    virtual void capture() = 0;
    virtual void release_capture() = 0;
    virtual void show(bool on) = 0;
    // Shown and not minimised.
    virtual bool is_visible() = 0;
    virtual bool is_active() = 0;
    // The platform window the draw service hands the device; null for a window without one (the
    // device then draws offscreen).
    virtual void* native_handle() const { return nullptr; }

    // The mode rules: full screen when a windowed frame would not fit on the desktop, a window when
    // the desktop's mode is not among the display modes (or cannot be read); the size (the desktop's
    // in full screen, the format's in a window), both rectangles and the transforms follow.
    // Without a format only the rectangles and transforms are set.
    virtual void fix_format();
    // Gives the existing window the mode's style and rectangle.
    virtual void apply_style() {}
    // Outside full screen: keeps where the window is now.
    virtual void store_window_rect() {}
    // After a mode change, before the resize signal.
    virtual void mode_changed() {}

    // Switches the mode at run time; nothing when it is the current one. fix_format may refuse the
    // wish.
    void set_fullscreen(bool on);
    // The desktop's current mode, as the mode rules learn it; false when it cannot be read.
    bool desktop_mode(VideoMode& mode) { return query_desktop_mode(mode); }
    // fix_format, apply_style, mode_changed, then the resize signal.
    void reapply_mode();
    void update_transform();

    bool has_format() const { return m_format != no_format; }
    Vector2<int> design_size() const { return has_format() ? m_format : m_size; }
    // Design point to client pixels, rounded half away from zero.
    Vector2<int> map_point(Vector2<float> design) const;
    // Client pixels to design point, not rounded.
    Vector2<float> unmap_point(Vector2<int> client) const;
    // The picture inside the client area, in client pixels: the renderer's viewport.
    Recti format_rect() const;

    const Vector2<int>& size() const { return m_size; }
    const Vector2<int>& format() const { return m_format; }
    bool fullscreen() const { return m_fullscreen; }
    int color_depth() const { return m_color_depth; }
    int max_display_frequency() const { return m_max_display_frequency; }
    const Matrix3& transform() const { return m_transform; }
    const Matrix3& inverse_transform() const { return m_inverse_transform; }
    const SkinPath& skin_path() const { return m_skin_path; }

    // {left, top, right, bottom} of the client area in each mode.
    struct WindowRect {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        int width() const { return right - left; }
        int height() const { return bottom - top; }
        bool operator==(const WindowRect&) const = default;
    };
    const WindowRect& fullscreen_rect() const { return m_fullscreen_rect; }
    const WindowRect& windowed_rect() const { return m_windowed_rect; }

protected:
    // Reads "name", "fullscreen", "color_depth", "size" and "fixed" from the node; a size without
    // area is refused ("SERVICE [<name>]: invalid size (<w>,<h>) at node [<path>]").
    explicit Window(const SkinPath& path);

    // Where the mode rules learn the desktop; the platform's by default.
    virtual bool query_desktop_mode(VideoMode& mode);
    virtual void query_video_modes(std::vector<VideoMode>& modes);

    SkinPath m_skin_path;
    Vector2<int> m_size;
    Vector2<int> m_format = no_format;
    bool m_fullscreen = false;
    int m_color_depth = 32;
    int m_max_display_frequency = 60;
    Matrix3 m_inverse_transform;
    Matrix3 m_transform;
    WindowRect m_fullscreen_rect;
    WindowRect m_windowed_rect;
};

// Key by its registered name (a number without a name fails as the enumeration does).
TStream& operator<<(TStream& s, Key v);
TStream& operator>>(TStream& s, Key& v);

// The Key enumeration under its names.
void register_window_types();

} // namespace tev

TEV_TYPE_NAME(tev::Key, "enum tev::Key");
