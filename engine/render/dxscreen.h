#pragma once

// A screen: the render target of one window on the draw service's device, with the DXArtist that
// draws into it. DXScreen is the window the device was made for (the device's own back buffer);
// DXMultiScreen is any further window, with a swap chain of its own. A screen gives up and
// recreates its device objects around device resets, and rebuilds its presentation parameters
// (resetting the device) when its window is resized, switches mode or changes activation.

#include <memory>

#include "engine/base/sharedptr.h"
#include "platform/gfx/device.h"

namespace tev {

class DXArtist;
class Window;

class DXScreen : public SharedObject {
public:
    // Fills the presentation parameters for the window and follows its resize (at once) and
    // activate (posted to the scheduler) signals. The device is not touched: restore makes the
    // screen usable.
    explicit DXScreen(const SharedPtr<Window>& window);
    ~DXScreen() override;
    DXScreen(const DXScreen&) = delete;
    DXScreen& operator=(const DXScreen&) = delete;

    // Selects the render target and begins the device scene.
    virtual bool begin();
    virtual gfx::Result present();
    virtual void acquire_surfaces();
    // Takes the surfaces and remakes the artist's buffers; the caller keeps the result as valid.
    virtual bool restore();
    // Gives up the artist's buffers and the surfaces.
    virtual void release();
    // New presentation parameters for the window, then a device reset.
    virtual void on_format_changed();

    // Resets the device with this screen's parameters; every screen gives up its device objects
    // before and restores them after.
    void reset_device();
    // Ends the device scene and presents; failures are only logged.
    void end_and_present();

    Window* window() const { return m_window.get(); }
    DXArtist* artist() const { return m_artist.get(); }
    const SharedPtr<DXArtist>& shared_artist() const { return m_artist; }
    gfx::PresentParameters& present_parameters() { return m_params; }
    const gfx::PresentParameters& present_parameters() const { return m_params; }
    gfx::Surface* render_target() const { return m_render_target.get(); }
    bool valid() const { return m_valid; }
    void set_valid(bool valid) { m_valid = valid; }

protected:
    SharedPtr<Window> m_window;
    SharedPtr<DXArtist> m_artist;
    gfx::PresentParameters m_params;
    std::unique_ptr<gfx::Surface> m_render_target;
    std::unique_ptr<gfx::Surface> m_depth_stencil;
    bool m_valid = false;
};

class DXMultiScreen : public DXScreen {
public:
    explicit DXMultiScreen(const SharedPtr<Window>& window) : DXScreen(window) {}
    ~DXMultiScreen() override;

    gfx::Result present() override;
    void acquire_surfaces() override;
    // Makes the swap chain first; false when it cannot be made.
    bool restore() override;
    void release() override;

    gfx::SwapChain* swap_chain() const { return m_swap_chain.get(); }

private:
    std::unique_ptr<gfx::SwapChain> m_swap_chain;
};

} // namespace tev
