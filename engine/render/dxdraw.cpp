/*
 * Brings up the graphics driver and the one device that all screens share, and runs each frame
 * between begin_scene() and end_scene(). initialize() makes the driver, reads the desktop mode,
 * settles the window and creates the device from them. m_current marks the screen whose frame is
 * open: begin_scene() sets it and clears it again on failure, and end_scene() presents only when
 * it is set. begin_scene() also tries to recover a lost device, with at most one reset per call.
 */
#include "engine/render/dxdraw.h"

#include <algorithm>

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/base/log.h"
#include "engine/base/tstream.h"
#include "engine/render/dxartist.h"
#include "engine/render/dxscreen.h"
#include "engine/render/texture.h"
#include "engine/render/textureatlas.h"
#include "engine/render/textureloader.h"
#include "engine/res/res.h"
#include "engine/skin/skin.h"
#include "engine/window/apiwindow.h"
#include "engine/window/window.h"

namespace tev {

DXDraw* DXDraw::s_instance = nullptr;

TStream& draw_log()
{
    if (DXDraw* draw = DXDraw::instance())
        return draw->log();
    return Log::get("dxdraw");
}

namespace {

std::string read_name(const SkinPath& path)
{
    SkinPath p(path);
    return read_service_name(p);
}

unsigned format_code(gfx::Format f) { return static_cast<unsigned>(f); }

} // namespace

// Service ----------------------------------------------------------------------------------------

void DXDraw::start_service(const SkinPath& path, const SharedPtr<Window>& window)
{
    Mainframe* mainframe = Mainframe::instance();
    if (!mainframe)
        TEV_THROW(Exception, std::string("Unable to start service [dxdraw]. Mainframe not initialized correctly."));
    if (!Res::instance())
        TEV_THROW(Exception, std::string("Unable to start service [dxdraw]. [res] not initialized."));
    if (!Skin::instance())
        TEV_THROW(Exception, std::string("Unable to start service [dxdraw]. [skin] not initialized."));
    SharedPtr<Service> service(new DXDraw(path, window));
    mainframe->register_service(service);
}

void DXDraw::stop_service()
{
    Mainframe* mainframe = Mainframe::instance();
    if (!s_instance || !mainframe)
        return;
    SharedPtr<Service> service(static_cast<Service*>(s_instance));
    mainframe->unregister_service(service);
}

DXDraw::DXDraw(const SkinPath& path, const SharedPtr<Window>& window)
    : SkinnedService(read_name(path)), m_path(path), m_window(window), m_window_given(bool(window))
{
    s_instance = this;
}

DXDraw::~DXDraw()
{
    if (s_instance == this)
        s_instance = nullptr;
    m_current = nullptr;
    // The screens must go before the device, since they hold its surfaces and buffers. Member
    // destruction alone would do the reverse: m_device is declared after m_screens and so is
    // destroyed first.
    m_screens.clear();
    m_window = nullptr;
}

// The order does two jobs: a higher rank wins when a full-screen format is picked, and the step
// from 3 to 4 separates 16-bit from 32-bit formats. Unlisted formats give 0, which cannot win and
// which the log shows as 16 bits.
int DXDraw::format_rank(gfx::Format format)
{
    switch (format) {
    case gfx::Format::r5g6b5: return 1;
    case gfx::Format::x1r5g5b5: return 2;
    case gfx::Format::a1r5g5b5: return 3;
    case gfx::Format::x8r8g8b8: return 4;
    case gfx::Format::a8r8g8b8: return 5;
    default: return 0;
    }
}

gfx::WindowHandle DXDraw::native_window(Window* window) { return window ? window->native_handle() : nullptr; }

void DXDraw::initialize()
{
    log() << "Initialization started." << t_io::endl;

    m_driver = gfx::create_driver();
    if (!m_driver)
        TEV_THROW(ServiceException, *this, "ERROR: Can't create D3D interface");
    log() << "D3D8 interface created successful." << t_io::endl;

    gfx::AdapterIdentifier id;
    if (gfx::failed(m_driver->adapter_identifier(id))) {
        log() << "ERROR: GetAdapterIdentifier() error." << t_io::endl;
    } else {
        // The 64-bit version holds four 16-bit parts, highest first: 0x0004000E000A0001 is logged
        // as Product 4, Version 14, SubVersion 10, Build 1.
        const u32 high = u32(id.driver_version >> 32);
        const u32 low = u32(id.driver_version);
        log() << "Adapter Info:" << t_io::endl;
        log() << "Driver: " << id.driver.c_str() << t_io::endl;
        log() << "Description: " << id.description.c_str() << t_io::endl;
        log() << "DriverVersion:" << t_io::endl;
        log() << "  Product: " << unsigned(high >> 16) << t_io::endl;
        log() << "  Version: " << unsigned(high & 0xFFFF) << t_io::endl;
        log() << "  SubVersion: " << unsigned(low >> 16) << t_io::endl;
        log() << "  Build: " << unsigned(low & 0xFFFF) << t_io::endl;
        log() << "VendorId: " << id.vendor_id << t_io::endl;
        log() << "DeviceId: " << id.device_id << t_io::endl;
        log() << "SubSysId: " << id.sub_sys_id << t_io::endl;
        log() << "Revision: " << id.revision << t_io::endl;
        log() << "WHQLLevel: " << id.whql_level << t_io::endl;
    }

    if (gfx::failed(m_driver->adapter_display_mode(m_desktop)) || m_desktop.format == gfx::Format::unknown)
        TEV_THROW(Exception, std::string("Can't determine desktop video mode"));
    log() << "Desktop video mode: " << m_desktop.width << "x" << m_desktop.height << "x"
          << (format_rank(m_desktop.format) > 3 ? 32 : 16) << "(" << format_code(m_desktop.format) << ") "
          << m_desktop.refresh_rate << " Hz" << t_io::endl;

    // The device takes its size and window handle from a window, so one is opened when none was
    // given. No screen is made for it below, so begin_scene(nullptr) returns false until
    // get_screen() has been asked for that window.
    if (!m_window_given) {
        SkinPath child(m_path);
        child.push_back(StrCache::intern("default_window"));
        m_default_window = APIWindow::start_service(child);
        m_window = SharedPtr<Window>(m_default_window);
        m_default_window->show(false);
    }

    gfx::PresentParameters params;
    fill_present_parameters(m_window.get(), params);
    m_device = m_driver->create_device(params);
    if (!m_device)
        TEV_THROW(ServiceException, *this, "ERROR: Can't create D3D device");
    log() << "D3D8 device created successful." << t_io::endl;

    // Must follow the device's creation, because restoring the screen fetches surfaces and makes
    // buffers on it.
    if (m_window_given)
        add_screen(SharedPtr<DXScreen>(new DXScreen(m_window)));
    clear(0xFF000000u);
    if (Res* res = Res::instance()) {
        m_atlas_loader = SharedPtr<ResLoader>(new TextureAtlasLoader);
        m_texture_loader = SharedPtr<ResLoader>(new DXTextureLoader);
        res->add_loader(rtti::TypeName<TextureAtlas>::get(), m_atlas_loader);
        res->add_loader(rtti::TypeName<Texture>::get(), m_texture_loader);
    }
    log() << "Initialization done." << t_io::endl;
}

void DXDraw::shutdown()
{
    log() << "Shutdown started." << t_io::endl;
    // The loaders go with the device their textures lived on: a service started again adds its
    // own, and none is asked twice.
    if (Res* res = Res::instance()) {
        // Textures are unloaded while the loaders and the device still exist, because they live on
        // that device.
        res->unload(make_type_filter(rtti::TypeName<Texture>::get()));
        res->remove_loader(rtti::TypeName<TextureAtlas>::get(), m_atlas_loader.get());
        res->remove_loader(rtti::TypeName<Texture>::get(), m_texture_loader.get());
    }
    m_atlas_loader = nullptr;
    m_texture_loader = nullptr;
    m_current = nullptr;
    while (!m_screens.empty()) {
        // The local reference keeps the screen alive until it has given up its device objects and
        // left the list.
        SharedPtr<DXScreen> screen = m_screens.back();
        screen->set_valid(false);
        screen->release();
        m_screens.pop_back();
    }
    m_device.reset();
    m_driver.reset();
    if (m_default_window) {
        APIWindow::stop_service(m_default_window);
        m_default_window = nullptr;
    }
    m_window = nullptr;
    log() << "Shutdown done." << t_io::endl;
}

// Screens ----------------------------------------------------------------------------------------

void DXDraw::add_screen(const SharedPtr<DXScreen>& screen)
{
    // A failed restore does not keep the screen out of the list: it is stored as invalid, and
    // begin_scene() tries again later.
    screen->set_valid(screen->restore());
    m_screens.push_back(screen);
}

DXScreen* DXDraw::find_screen(Window* window) const
{
    for (const SharedPtr<DXScreen>& screen : m_screens)
        if (screen->window() == window)
            return screen.get();
    return nullptr;
}

// A second call for the same window finds the screen made by the first. The artist is returned
// even when the new screen could not be restored, so only begin_scene() tells whether drawing is
// possible.
Artist* DXDraw::get_screen(const SharedPtr<Window>& window)
{
    if (DXScreen* screen = find_screen(window.get()))
        return screen->artist();
    SharedPtr<DXScreen> screen(new DXMultiScreen(window));
    add_screen(screen);
    return screen->artist();
}

// Frames and device loss -------------------------------------------------------------------------

bool DXDraw::check_device()
{
    if (!m_device)
        return false;
    const gfx::Result r = m_device->test_cooperative_level();
    // Lost means that a reset is not possible yet, so the frame is skipped and the next one tests
    // again. Only device_not_reset leads to a reset; other results count as a working device.
    if (r == gfx::Result::device_lost)
        return false;
    if (r != gfx::Result::device_not_reset)
        return true;

    log() << "Restoring begin." << t_io::endl;
    // The reset fails while a swap chain, render target or dynamic buffer of the device is still
    // held, so every screen lets go first, not just the one about to draw.
    for (const SharedPtr<DXScreen>& screen : m_screens) {
        screen->set_valid(false);
        screen->release();
    }
    // begin_scene() sets m_current before calling check_device(), so its reset uses the screen
    // about to be drawn. Otherwise the first screen's parameters serve, and without screens they
    // are filled for the service's window.
    DXScreen* params_of = m_current ? m_current : (m_screens.empty() ? nullptr : m_screens.front().get());
    gfx::PresentParameters params;
    if (params_of)
        params = params_of->present_parameters();
    else
        fill_present_parameters(m_window.get(), params);
    const gfx::Result reset = m_device->reset(params);
    // The screens stay released and invalid here; while the device still awaits its reset, the
    // next frame tries again.
    if (gfx::failed(reset)) {
        log() << "Reset error, code: " << gfx::code(reset) << t_io::endl;
        return false;
    }
    // The loop does not stop at a failure, so every screen gets its restore and its own flag. One
    // failure skips this frame even for a screen that came back; later, begin_scene() resets again
    // only when the screen it is asked for is invalid.
    bool all = true;
    for (const SharedPtr<DXScreen>& screen : m_screens) {
        screen->set_valid(screen->restore());
        all = all && screen->valid();
    }
    if (!all) {
        log() << "Scenes init failed." << t_io::endl;
        return false;
    }
    log() << "Restoring success." << t_io::endl;
    return true;
}

bool DXDraw::begin_scene(Window* window)
{
    if (!window)
        window = m_window.get();
    // Set before check_device(), which reads it. A window without a screen is refused;
    // get_screen() makes screens, not this method.
    m_current = find_screen(window);
    if (!m_current)
        return false;
    if (!check_device()) {
        m_current = nullptr;
        return false;
    }
    // The device works but this screen's objects are missing, for instance after a failed restore.
    // reset_device() returns nothing, so the flag is read again for its outcome.
    if (!m_current->valid()) {
        m_current->reset_device();
        if (!m_current->valid()) {
            m_current = nullptr;
            return false;
        }
    }
    if (!m_current->begin()) {
        m_current = nullptr;
        return false;
    }
    return true;
}

void DXDraw::end_scene()
{
    // A begin_scene() that returned false left this null, so a call after it presents nothing.
    if (m_current)
        m_current->end_and_present();
    m_current = nullptr;
}

void DXDraw::clear(u32 argb)
{
    if (!m_device)
        return;
    u32 flags = gfx::clear_flags::target;
    if (m_depth_buffer)
        flags |= gfx::clear_flags::zbuffer | gfx::clear_flags::stencil;
    m_device->clear(flags, argb, 1.0f, 0);
}

float DXDraw::frame_period_ms() const
{
    if (!m_device || m_device->vertical_sync())
        return 0.0f;
    // At 75 Hz the result is 1000 / 75 = 13.3 ms; a rate reported as 0 counts as 60 Hz and gives
    // 16.7 ms.
    const u32 hz = m_desktop.refresh_rate ? m_desktop.refresh_rate : 60;
    return 1000.0f / float(hz);
}

// Presentation parameters ------------------------------------------------------------------------

void DXDraw::fill_present_parameters(Window* window, gfx::PresentParameters& p)
{
    const bool full = window && window->fullscreen();
    const int depth = window ? window->color_depth() : 32;
    const Vector2<int> size = window ? window->size() : Vector2<int>(1, 1);
    log() << "Try to find format: " << size << " / " << depth << " / FS " << full << t_io::endl;

    p = gfx::PresentParameters();
    p.back_buffer_width = u32(std::max(size.x, 1));
    p.back_buffer_height = u32(std::max(size.y, 1));
    p.back_buffer_count = 1;
    p.multi_sample_type = 0;
    p.device_window = native_window(window);
    p.flags = 0;
    if (m_depth_buffer) {
        p.enable_auto_depth_stencil = true;
        p.auto_depth_stencil_format = gfx::Format::d16;
    }

    if (full) {
        // Full screen is the window's desktop full screen: the modes only guide the format.
        const u32 n = m_driver ? m_driver->adapter_mode_count() : 0;
        log() << "Modes count: " << n << t_io::endl;
        gfx::Format best = gfx::Format::unknown;
        int best_rank = 0;
        for (u32 i = 0; i < n; ++i) {
            gfx::DisplayMode mode;
            if (gfx::failed(m_driver->enum_adapter_mode(i, mode)))
                continue;
            log() << "# " << i << " size: " << mode.width << "x" << mode.height
                  << " format: " << format_code(mode.format) << " fraq: " << mode.refresh_rate << t_io::endl;
            const int rank = format_rank(mode.format);
            // The size must match exactly, and a 16-bit window refuses ranks 4 and 5. With r5g6b5
            // (1), x1r5g5b5 (2) and x8r8g8b8 (4) at the right size, depth 16 picks x1r5g5b5 and
            // depth 32 picks x8r8g8b8. Equal ranks keep the first mode found, and rank 0 is not
            // chosen.
            const bool qualifies = mode.width == p.back_buffer_width && mode.height == p.back_buffer_height &&
                                   (depth != 16 || rank <= 3);
            if (qualifies && rank > best_rank) {
                best = mode.format;
                best_rank = rank;
            }
        }
        if (best == gfx::Format::unknown) {
            best = m_desktop.format;
            log() << "No full screen video mode of that size, the desktop's format is used." << t_io::endl;
        }
        p.back_buffer_format = best;
        p.windowed = false;
        p.swap_effect = gfx::SwapEffect::discard;
        p.full_screen_refresh_rate_hz = 0;
        p.full_screen_presentation_interval =
            m_vertical_sync ? gfx::present_interval::one : gfx::present_interval::immediate;
    } else {
        // A windowed back buffer follows the desktop's format whatever the window's color depth.
        // Vertical sync is asked for through the swap effect here, since the presentation interval
        // is a full-screen setting.
        p.windowed = true;
        p.back_buffer_format = m_desktop.format;
        p.swap_effect = m_vertical_sync ? gfx::SwapEffect::copy_vsync : gfx::SwapEffect::discard;
    }

    log() << "New present parameters:" << t_io::endl;
    log() << "  BufferWidth " << p.back_buffer_width << t_io::endl;
    log() << "  BufferHeight " << p.back_buffer_height << t_io::endl;
    log() << "  BufferFormat " << (format_rank(m_desktop.format) > 3 ? 32 : 16) << "("
          << format_code(p.back_buffer_format) << ") " << t_io::endl;
    log() << "  Windowed     " << p.windowed << t_io::endl;
    log() << t_io::endl;
}

} // namespace tev
