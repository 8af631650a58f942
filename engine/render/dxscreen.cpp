/*
 * Holds what one window needs to draw on the shared device: presentation parameters, the surfaces
 * drawn to, and an artist with its buffers. begin() selects the surfaces and opens the scene;
 * end_and_present() closes it and shows the picture. release() and restore() stand on either side
 * of a device reset, and m_valid records whether the last restore worked. The base screen uses the
 * device's own back buffer, while the further kind overrides these steps to draw into a swap chain
 * of its own.
 */
#include "engine/render/dxscreen.h"

#include <algorithm>
#include <vector>

#include "engine/base/signal.h"
#include "engine/base/tstream.h"
#include "engine/render/dxartist.h"
#include "engine/render/dxdraw.h"
#include "engine/window/window.h"

namespace tev {

namespace {

gfx::Device* screen_device()
{
    DXDraw* draw = DXDraw::instance();
    return draw ? draw->device() : nullptr;
}

} // namespace

// DXScreen ---------------------------------------------------------------------------------------

DXScreen::DXScreen(const SharedPtr<Window>& window) : m_window(window), m_artist(new DXArtist(window.get()))
{
    if (DXDraw* draw = DXDraw::instance())
        draw->fill_present_parameters(m_window.get(), m_params);
    if (!m_window)
        return;
    sign_instant(m_window->resize_signal, this, [this] { on_format_changed(); });
    // The posted call may run after the screen is gone; it then does nothing.
    WeakPtr<DXScreen> self(this);
    sign_deffered(m_window->activate_signal, this, [self](bool) {
        if (DXScreen* screen = self.get())
            screen->on_format_changed();
    });
}

DXScreen::~DXScreen()
{
    if (m_window) {
        // The resize handler holds a bare this, so it must be disconnected before the object goes.
        m_window->resize_signal.disconnect_owner(this);
        m_window->activate_signal.disconnect_owner(this);
    }
}

bool DXScreen::begin()
{
    gfx::Device* dev = screen_device();
    if (!dev)
        return false;
    // Every screen selects its own target, so a further screen drawn before leaves no trace here.
    if (m_render_target && gfx::failed(dev->set_render_target(m_render_target.get(), m_depth_stencil.get())))
        return false;
    return gfx::succeeded(dev->begin_scene());
}

gfx::Result DXScreen::present()
{
    gfx::Device* dev = screen_device();
    return dev ? dev->present() : gfx::Result::invalid_call;
}

void DXScreen::acquire_surfaces()
{
    gfx::Device* dev = screen_device();
    if (!dev)
        return;
    m_render_target = dev->render_target();
    m_depth_stencil = dev->depth_stencil_surface();
}

bool DXScreen::restore()
{
    // The virtual call lets a further screen supply its swap chain's back buffer instead of the
    // device's. release() has emptied the target before a reset, so a failed fetch shows up as
    // null.
    acquire_surfaces();
    if (!m_render_target)
        return false;
    if (!m_artist->create_device_objects()) {
        draw_log() << "ERROR: Can't reinit DXArtist." << t_io::endl;
        return false;
    }
    return true;
}

void DXScreen::release()
{
    m_artist->release_device_objects();
    m_render_target.reset();
    m_depth_stencil.reset();
}

void DXScreen::reset_device()
{
    DXDraw* draw = DXDraw::instance();
    gfx::Device* dev = draw ? draw->device() : nullptr;
    if (!dev)
        return;
    draw_log() << "Restoring begin." << t_io::endl;
    // A reset needs every device object given up, so the other screens go and come back too.
    std::vector<DXScreen*> screens;
    for (const SharedPtr<DXScreen>& screen : draw->screens())
        screens.push_back(screen.get());
    // A screen listens to its window from its constructor on but joins the list only after
    // add_screen() has restored it, so a size change can arrive before it is listed.
    if (std::find(screens.begin(), screens.end(), this) == screens.end())
        screens.push_back(this);
    for (DXScreen* screen : screens) {
        screen->m_valid = false;
        screen->release();
    }
    const gfx::Result r = dev->reset(m_params);
    // Every screen has been released by now. After a failed reset they stay invalid, and a later
    // begin_scene() tries again.
    if (gfx::failed(r)) {
        draw_log() << "Reset error, code: " << gfx::code(r) << t_io::endl;
        return;
    }
    for (DXScreen* screen : screens)
        screen->m_valid = screen->restore();
    draw_log() << (m_valid ? "Restoring success." : "Restoring failed.") << t_io::endl;
}

void DXScreen::on_format_changed()
{
    draw_log() << "Window_format_changed." << t_io::endl;
    if (DXDraw* draw = DXDraw::instance())
        draw->fill_present_parameters(m_window.get(), m_params);
    reset_device();
}

void DXScreen::end_and_present()
{
    gfx::Device* dev = screen_device();
    if (!dev)
        return;
    if (gfx::failed(dev->end_scene()))
        draw_log() << "D3D::EndScene failed." << t_io::endl;
    // Presenting is tried even when closing the scene failed. Both failures are only logged; a
    // lost device is dealt with at the next begin_scene().
    const gfx::Result r = present();
    if (gfx::failed(r))
        draw_log() << "Present failed, code: " << gfx::code(r) << t_io::endl;
}

// DXMultiScreen ----------------------------------------------------------------------------------

DXMultiScreen::~DXMultiScreen() = default;

gfx::Result DXMultiScreen::present()
{
    return m_swap_chain ? m_swap_chain->present() : gfx::Result::invalid_call;
}

void DXMultiScreen::acquire_surfaces()
{
    gfx::Device* dev = screen_device();
    if (!dev || !m_swap_chain)
        return;
    m_render_target = m_swap_chain->back_buffer();
    m_depth_stencil = dev->depth_stencil_surface();
}

bool DXMultiScreen::restore()
{
    gfx::Device* dev = screen_device();
    if (!dev)
        return false;
    // The old chain is given up before a new one is requested. The new one must exist before the
    // base restore, which fetches its back buffer through acquire_surfaces().
    m_swap_chain.reset();
    m_swap_chain = dev->create_additional_swap_chain(m_params);
    if (!m_swap_chain)
        return false;
    return DXScreen::restore();
}

void DXMultiScreen::release()
{
    // The reference to the back buffer goes first, then the chain it came from.
    DXScreen::release();
    m_swap_chain.reset();
}

} // namespace tev
