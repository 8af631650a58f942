/*
 * Holds the mode rules and coordinate mapping of the main window, along with desktop queries,
 * clipboard access and key names. The constructor reads the wished mode from the skin, and
 * fix_format later settles it against the desktop, choosing size and rectangle before
 * update_transform derives both matrices from size and format. Point mapping uses those matrices,
 * while the picture rectangle is worked out separately in integers. Mode switches run fix_format
 * first, then the virtual hooks, then the resize signal, so listeners see settled values.
 */
#include "engine/window/window.h"

#include <cmath>
#include <string>

#include "engine/base/enumdesc.h"
#include "engine/base/exception.h"
#include "engine/base/log.h"
#include "engine/base/tstream.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinreader.h"
#include "platform/sdl/window.h"

namespace tev {

// Desktop services over the platform's video layer ----------------------------------------------

bool get_desktop_video_mode(VideoMode& mode)
{
    // On failure the caller's mode is left untouched.
    sdl::DisplayMode m;
    if (!sdl::desktop_display_mode(m)) {
        error_log() << "Failed to get_desktop_video_mode." << t_io::endl;
        return false;
    }
    mode.width = m.width;
    mode.height = m.height;
    mode.bits_per_pixel = m.bits_per_pixel;
    mode.frequency = m.refresh_rate;
    return true;
}

void enum_video_modes(std::vector<VideoMode>& modes)
{
    modes.clear();
    for (const sdl::DisplayMode& m : sdl::display_modes())
        modes.push_back(VideoMode{m.width, m.height, m.bits_per_pixel, m.refresh_rate});
}

void set_clipboard_text(const std::string& text) { sdl::set_clipboard_text(text); }

std::string get_clipboard_text() { return sdl::clipboard_text(); }

// Helpers ----------------------------------------------------------------------------------------

Recti centered_rect(Vector2<int> centre, Vector2<int> size)
{
    // A width of 5 centred on 10 starts at 10 - 2 = 8 and covers 8 to 12.
    return Recti(centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y);
}

// The cast drops the fraction, so half is added in the value's own direction: 2.5 becomes 3.0 and
// gives 3, -2.5 becomes -3.0 and gives -3.
int round_half_away(float v) { return static_cast<int>(v + std::copysign(0.5f, v)); }

TStream& operator<<(TStream& s, Key v) { return rtti::write_enum(s, v); }
TStream& operator>>(TStream& s, Key& v) { return rtti::read_enum(s, v); }

// The stream operators above work by these names, so a new Key needs an entry here before it can
// be written or read as text.
void register_window_types()
{
    rtti::EnumBase* keys = rtti::register_enum<Key>({{"key_mouse_left", key_mouse_left},
                                                     {"key_mouse_right", key_mouse_right},
                                                     {"key_mouse_middle", key_mouse_middle},
                                                     {"key_none", key_none}});
    for (int digit = 1; digit <= 9; ++digit)
        keys->add("key_" + std::to_string(digit), key_0 + digit);
    keys->add("key_0", key_0);
    keys->add("key_f2", key_f2);
    keys->add("key_f3", key_f3);
    // The names count from 1 but the offset from key_f1 counts from 0: f = 6 gives key_f1 + 5,
    // which is key_f6.
    for (int f = 6; f <= 12; ++f)
        keys->add("key_f" + std::to_string(f), key_f1 + f - 1);
    keys->add("key_escape", key_escape);
    keys->add("key_enter", key_enter);
    keys->add("key_space", key_space);
    for (char c = 'a'; c <= 'z'; ++c)
        keys->add(std::string("key_") + c, key_a + (c - 'a'));
}

// Window -----------------------------------------------------------------------------------------

namespace {

// The base class needs the name before the constructor body runs; reading through a copy leaves
// the caller's path as it was.
std::string service_name_at(const SkinPath& path)
{
    SkinPath p(path);
    return read_service_name(p);
}

// Products of sizes in 64 bits: a format read from the skin may be large.
long long product(int a, int b) { return static_cast<long long>(a) * b; }

} // namespace

Window::Window(const SkinPath& path) : SkinnedService(service_name_at(path)), m_skin_path(path)
{
    static const StrCache k_fullscreen("fullscreen");
    static const StrCache k_color_depth("color_depth");
    static const StrCache k_size("size");
    static const StrCache k_fixed("fixed");

    SkinPath p(path);
    read_skin_child(p, k_fullscreen, m_fullscreen);
    read_skin_child(p, k_color_depth, m_color_depth);
    Vector2<int> size;
    read_skin_child(p, k_size, size);
    bool fixed = false;
    read_skin_child(p, k_fixed, fixed);
    // A format without area would divide by zero in every transform.
    if (size.x <= 0 || size.y <= 0)
        TEV_THROW(ServiceException, *this,
                  "invalid size (" + std::to_string(size.x) + "," + std::to_string(size.y) + ") at node [" +
                      path.str() + "]");
    m_size = size;
    // Only a fixed size becomes a design format. Otherwise design and client coordinates are the
    // same and the transforms stay identity.
    m_format = fixed ? size : no_format;
    update_transform();
}

Window::~Window() = default;

void Window::initialize() { fix_format(); }

bool Window::query_desktop_mode(VideoMode& mode) { return get_desktop_video_mode(mode); }

void Window::query_video_modes(std::vector<VideoMode>& modes) { enum_video_modes(modes); }

void Window::fix_format()
{
    log() << "Fixing format" << t_io::endl;
    VideoMode desktop;
    if (has_format()) {
        const long long fx = m_format.x;
        // Equality counts as not fitting, since a frame needs room too: a 1024 × 768 format on a
        // 1024 × 768 desktop goes full screen.
        const long long fy = m_format.y;
        // A window with its frame would not fit on the desktop.
        if (!m_fullscreen && query_desktop_mode(desktop) && (desktop.width <= fx || desktop.height <= fy))
            m_fullscreen = true;
        if (m_fullscreen) {
            bool listed = false;
            if (query_desktop_mode(desktop)) {
                std::vector<VideoMode> modes;
                query_video_modes(modes);
                // The refresh rate is not compared; size and colour depth decide.
                for (const VideoMode& m : modes) {
                    if (m.width == desktop.width && m.height == desktop.height &&
                        m.bits_per_pixel == desktop.bits_per_pixel) {
                        listed = true;
                        break;
                    }
                }
            }
            // This outranks the fit test above, so a format too large for the desktop still ends
            // in a window when the desktop's mode is not listed.
            if (!listed)
                m_fullscreen = false;
        }
        if (m_fullscreen) {
            // Full screen survives to here only if a listed mode matched, so desktop has been
            // filled by a successful query.
            m_color_depth = static_cast<int>(desktop.bits_per_pixel);
            m_size = Vector2<int>(static_cast<int>(desktop.width), static_cast<int>(desktop.height));
        } else {
            m_size = m_format;
        }
    }

    // Only the chosen mode's rectangle is set; the other keeps its earlier value.
    if (m_fullscreen) {
        m_fullscreen_rect = WindowRect{0, 0, m_size.x, m_size.y};
    } else {
        // The platform places the client area itself and the window manager adds any frame
        // outside it, so the window is the client area, centred on the primary screen.
        VideoMode screen;
        int left = 0;
        int top = 0;
        // A 1280 × 720 window on a 1920 × 1080 desktop gets left 320 and top 180, so the rectangle
        // is {320, 180, 1600, 900}. If the desktop cannot be read, the window sits at the origin.
        if (query_desktop_mode(screen)) {
            left = static_cast<int>((static_cast<long long>(screen.width) - m_size.x) / 2);
            top = static_cast<int>((static_cast<long long>(screen.height) - m_size.y) / 2);
        }
        m_windowed_rect = WindowRect{left, top, left + m_size.x, top + m_size.y};
    }
    update_transform();
    log() << "Fixed format" << t_io::endl;
}

void Window::set_fullscreen(bool on)
{
    if (on == m_fullscreen)
        return;
    // Must come before the flag changes, because the hook is meant to record the position while
    // the old mode still holds.
    store_window_rect();
    m_fullscreen = on;
    // May turn m_fullscreen back; the steps after it run all the same, so handlers should ask
    // fullscreen() and not assume the wish was granted.
    fix_format();
    apply_style();
    mode_changed();
    resize_signal.emit();
}

// Unlike set_fullscreen it does not return early when the mode is unchanged, and it does not store
// the window's position first.
void Window::reapply_mode()
{
    fix_format();
    apply_style();
    mode_changed();
    resize_signal.emit();
}

// Must run after every change of m_size or m_format. With a format, all four sides have to be
// above zero, as each ends up as a divisor or a factor of one.
void Window::update_transform()
{
    if (!has_format()) {
        m_transform = Matrix3::identity();
        m_inverse_transform = Matrix3::identity();
        return;
    }
    const int W = m_size.x;
    const int H = m_size.y;
    const int fx = m_format.x;
    const int fy = m_format.y;
    float w;
    float h;
    // Compares W / H with fx / fy without dividing. Client 1920 × 1080 with format 1024 × 768:
    // 1105920 < 1474560, so height limits the picture, w is 1440, the scale 1.40625 and the left
    // bar 240.
    if (product(H, fx) < product(W, fy)) {
        w = static_cast<float>(product(H, fx)) / static_cast<float>(fy);
        h = static_cast<float>(H);
    } else {
        w = static_cast<float>(W);
        h = static_cast<float>(product(W, fy)) / static_cast<float>(fx);
    }
    const Vector2<float> offset(W * 0.5f - w * 0.5f, H * 0.5f - h * 0.5f);
    const Vector2<float> scale(w / static_cast<float>(fx), h / static_cast<float>(fy));
    m_transform = Matrix3::from_transform(scale, 0.0f, offset);
    // The inverse of that scale and offset, taken from the format directly: inverting the matrix
    // in floats puts a client pixel on a design boundary just short of it (32 / 1.6 = 19.99998),
    // and the mouse signal truncates.
    const Vector2<float> inverse(static_cast<float>(fx) / w, static_cast<float>(fy) / h);
    // Undoes client = design * scale + offset, hence the offset is scaled by the inverse and
    // negated.
    m_inverse_transform =
        Matrix3::from_transform(inverse, 0.0f, Vector2<float>(-offset.x * inverse.x, -offset.y * inverse.y));
}

Vector2<int> Window::map_point(Vector2<float> design) const
{
    const Vector2<float> client = m_transform.transform_point(design);
    return Vector2<int>(round_half_away(client.x), round_half_away(client.y));
}

// Points on the bars are not clamped: with a left bar of 240 and scale 1.40625, client x 0 gives
// about -170.7.
Vector2<float> Window::unmap_point(Vector2<int> client) const
{
    return m_inverse_transform.transform_point(
        Vector2<float>(static_cast<float>(client.x), static_cast<float>(client.y)));
}

Recti Window::format_rect() const
{
    const int W = m_size.x;
    const int H = m_size.y;
    if (!has_format())
        return Recti(0, 0, W, H);
    const int fx = m_format.x;
    const int fy = m_format.y;
    int w;
    int h;
    // Has to choose the same limiting side as update_transform, or the viewport and the mouse
    // mapping would disagree.
    if (product(H, fx) < product(W, fy)) {
        w = static_cast<int>(product(H, fx) / fy);
        h = H;
    } else {
        w = W;
        h = static_cast<int>(product(W, fy) / fx);
    }
    // Each half is truncated on its own, so this can differ from the transform's offset by a
    // fraction: W 1367 and w 1024 give 683 - 512 = 171, against 171.5 there.
    return Recti(W / 2 - w / 2, H / 2 - h / 2, w, h);
}

} // namespace tev
