#pragma once

// The draw service "dxdraw". It makes the graphics driver and the device for the main window,
// keeps one screen per window, brackets each frame of a screen, and restores every screen after a
// device loss. Everything that draws (the artists, the screens, the textures) reaches the device
// through the one DXDraw, reachable through instance() while it exists.
//
// Full screen is the window's desktop full screen: the device never switches the display mode.
// The adapter's modes are only logged, and a full-screen back buffer takes the format of a mode of
// the window's size when there is one, else the desktop's.

#include <memory>
#include <string>
#include <vector>

#include "engine/app/service.h"
#include "engine/base/sharedptr.h"
#include "engine/skin/skinpath.h"
#include "platform/gfx/device.h"

namespace tev {

class APIWindow;
class Artist;
class DXScreen;
class ResLoader;
class TStream;
class Window;

class DXDraw : public SkinnedService {
public:
    // Needs the Mainframe, the resource manager and the skin ("Unable to start service [dxdraw].
    // ..." otherwise); makes the service for the node and the window and registers it, which
    // initialises it. Without a window it opens a hidden one from the child node "default_window".
    static void start_service(const SkinPath& path, const SharedPtr<Window>& window);
    static void stop_service();
    static DXDraw* instance() { return s_instance; }

    DXDraw(const SkinPath& path, const SharedPtr<Window>& window);
    ~DXDraw() override;
    DXDraw(const DXDraw&) = delete;
    DXDraw& operator=(const DXDraw&) = delete;

    // Driver, adapter log, desktop mode, device, the main window's screen, a black clear.
    // Throws ServiceException "ERROR: Can't create D3D interface" / "ERROR: Can't create D3D
    // device", or Exception "Can't determine desktop video mode".
    void initialize() override;
    // Drops the loaded textures and takes the texture and atlas loaders out of the resource manager,
    // then releases every screen, the device and the driver.
    void shutdown() override;

    // The artist of the window's screen, made (as a further screen) on first use.
    Artist* get_screen(const SharedPtr<Window>& window);
    DXScreen* find_screen(Window* window) const;
    // The frame bracket of the artists: false when the frame must be skipped (device lost, reset
    // failed, screen not restorable). Null means the service's window.
    bool begin_scene(Window* window);
    void end_scene();

    // The presentation parameters for the window in its mode; never throws.
    void fill_present_parameters(Window* window, gfx::PresentParameters& params);
    // Resets a device that awaits it and restores every screen; false while the device cannot draw.
    bool check_device();
    // Restores the screen (its result is the valid flag), then keeps it.
    void add_screen(const SharedPtr<DXScreen>& screen);
    // Clears the current render target's viewport.
    void clear(u32 argb);

    gfx::Driver* driver() const { return m_driver.get(); }
    gfx::Device* device() const { return m_device.get(); }
    const gfx::DisplayMode& desktop_mode() const { return m_desktop; }
    const SharedPtr<Window>& window() const { return m_window; }
    bool window_given() const { return m_window_given; }
    bool vertical_sync() const { return m_vertical_sync; }
    // Asks for presentation in step with the display (on by default), from the next parameters
    // filled on (a screen's restore or reset).
    void set_vertical_sync(bool on) { m_vertical_sync = on; }
    // The shortest time between two presented frames that drawing should keep: 0 when presenting
    // already waits for the display, else one refresh of the desktop mode (60 Hz when unknown).
    float frame_period_ms() const;
    bool depth_buffer() const { return m_depth_buffer; }
    const std::vector<SharedPtr<DXScreen>>& screens() const { return m_screens; }
    DXScreen* current_screen() const { return m_current; }

    // Display-format preference: R5G6B5 1, X1R5G5B5 2, A1R5G5B5 3, X8R8G8B8 4, A8R8G8B8 5, else 0.
    static int format_rank(gfx::Format format);
    // The platform window behind a window service, for the device; null when it has none.
    static gfx::WindowHandle native_window(Window* window);

private:
    static DXDraw* s_instance;

    SkinPath m_path;
    SharedPtr<Window> m_window;
    bool m_window_given;
    APIWindow* m_default_window = nullptr; // the window the service made itself, when none was given
    bool m_vertical_sync = true;
    bool m_depth_buffer = false;
    std::vector<SharedPtr<DXScreen>> m_screens;
    DXScreen* m_current = nullptr;
    std::unique_ptr<gfx::Driver> m_driver;
    std::unique_ptr<gfx::Device> m_device;
    gfx::DisplayMode m_desktop;
    // Added to the resource manager at initialisation, taken out again at shutdown.
    SharedPtr<ResLoader> m_atlas_loader;
    SharedPtr<ResLoader> m_texture_loader;
};

// The draw service's channel, or "dxdraw" while there is no service.
TStream& draw_log();

} // namespace tev
