/*
 * Runs the main window as a service: start_service constructs and registers it, initialize opens
 * the platform window and adds a periodic pump task, and shutdown undoes both. Each pump polls the
 * platform, WindowDispatch finds the window for an event in a map keyed by event id, and
 * handle_event turns the event into signals. The map holds plain pointers, so shutdown and the
 * destructor both take the window out of it. Mouse positions arrive in client pixels and are
 * signalled in design coordinates, while focus and minimising are folded into one active state.
 */
#include "engine/window/apiwindow.h"

#include <map>
#include <vector>

#include "engine/app/application.h"
#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/base/log.h"
#include "engine/base/system.h"
#include "engine/base/textutil.h"
#include "engine/base/tstream.h"
#include "engine/res/res.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinreader.h"
#include "engine/skin/textpreprocessor.h"
#include "engine/window/uicursor.h"
#include "platform/sdl/events.h"
#include "platform/sdl/window.h"

namespace tev {

APIWindow* APIWindow::s_instance = nullptr;

namespace {

// The open windows by the id their events carry.
std::map<std::uint32_t, APIWindow*>& window_map()
{
    // A local static is built on the first call, so the map is ready whenever it is first asked
    // for.
    static std::map<std::uint32_t, APIWindow*> map;
    return map;
}

TStream& creation_log() { return Log::get("window"); }

// Takes the channel's indent back however the creation ends.
class CreationIndent {
public:
    CreationIndent() { creation_log() << "Creation Started." << t_io::endl << t_io::push_tab; }
    ~CreationIndent() { creation_log() << t_io::pop_tab << "Creation Finished." << t_io::endl; }
    CreationIndent(const CreationIndent&) = delete;
    CreationIndent& operator=(const CreationIndent&) = delete;
};

// A second copy's request: every shown window of ours comes to the front.
void raise_windows()
{
    // Copied first, so the walk does not depend on the map staying unchanged while windows are
    // restored and raised.
    std::vector<APIWindow*> windows;
    for (const auto& [id, window] : window_map())
        windows.push_back(window);
    for (APIWindow* window : windows)
        window->restore_and_raise();
}

// A handle that keeps a registered window alive while its handlers run; none for a window that
// nothing holds yet, which a handle of its own would delete.
SharedPtr<Service> keep_alive(APIWindow* window)
{
    const RefCounter* counter = window->current_counter();
    return counter && counter->use > 0 ? SharedPtr<Service>(window) : SharedPtr<Service>();
}

// Hands each event to the open window it belongs to.
class WindowDispatch : public sdl::EventSink {
public:
    void on_event(const sdl::Event& event) override
    {
        // Quit concerns the whole program, so it is handled before any window is looked up.
        if (event.kind == sdl::EventKind::quit) {
            if (Mainframe* mainframe = Mainframe::instance())
                mainframe->stop();
            return;
        }
        // Events still queued for a window that has since closed find no entry and are dropped.
        auto it = window_map().find(event.window_id);
        if (it == window_map().end())
            return;
        // Handlers may close windows: each event goes to a window that is still open.
        SharedPtr<Service> keep = keep_alive(it->second);
        it->second->handle_event(event);
    }
};

// No service can be stopped without the display: the run ends at once, telling why, with the lock
// let go and nothing of the per-user folder written.
void display_lost()
{
    if (Application* app = Application::instance())
        app->abandon("SERVICE [api_window]: the connection to the display was lost.");
}

void file_cursor(Res& res, const char* name, const SharedPtr<Resource>& cursor)
{
    // The key uses the same type name that create_window adds the cursor loader for, so the
    // built-in cursors are filed under the same type as loaded ones.
    SharedPtr<ResRecord> record(new ResRecord);
    record->resource = cursor;
    record->time = current_time();
    res.insert_record(ResKey(rtti::TypeName<Cursor>::get(), ResID(FilePath(name), 0)), record);
}

} // namespace

// Service ----------------------------------------------------------------------------------------

APIWindow* APIWindow::start_service(const SkinPath& path)
{
    CreationIndent indent;
    if (!Mainframe::instance())
        TEV_THROW(Exception, std::string("Unable to start service [api_window]. Mainframe not initialized correctly."));
    if (!Res::instance())
        TEV_THROW(Exception, std::string("Unable to start service [api_window]. [res] not initialized."));
    if (!Skin::instance())
        TEV_THROW(Exception, std::string("Unable to start service [api_window]. [skin] not initialized."));
    // Constructed only after the three checks, so a refused start leaves no window behind. The
    // handle takes hold before registration, so a throw from register_service does not leave the
    // window without an owner.
    auto* window = new APIWindow(path);
    SharedPtr<Service> service(window);
    Mainframe::instance()->register_service(service);
    return window;
}

void APIWindow::stop_service(APIWindow* window)
{
    if (!window || !Mainframe::instance())
        return;
    // This handle keeps the window alive until unregister_service has returned, even if the
    // registry lets go of its own during the call.
    SharedPtr<Service> service(static_cast<Service*>(window));
    Mainframe::instance()->unregister_service(service);
}

APIWindow::APIWindow(const SkinPath& path) : Window(path)
{
    static const StrCache k_caption("caption");
    static const StrCache k_max_display_frequency("max_display_frequency");

    // A copy that SkinKey can work on, since the argument is const. The inner block ends the key's
    // life before p is used again for the next read.
    SkinPath p(path);
    std::string raw;
    {
        SkinKey key(p, k_caption);
        read_skin_text(p, raw);
    }
    // Dictionary macros become text; resolver macros give their own names.
    std::u16string caption;
    preprocess_text(raw, caption, [](const std::string& name, std::string& out) {
        out = name;
        return true;
    });
    m_caption = wide_to_utf8(caption);
    read_skin_child(p, k_max_display_frequency, m_max_display_frequency);
    // A window constructed while another holds the place does not take it over, and the destructor
    // clears the pointer only for its holder.
    if (!s_instance)
        s_instance = this;
    log() << "Construction Finished." << t_io::endl;
}

void* APIWindow::native_handle() const { return m_window ? m_window->sdl_window() : nullptr; }

APIWindow::~APIWindow()
{
    if (s_instance == this)
        s_instance = nullptr;
    // Covers a window destroyed without a shutdown; after one there is nothing left to find. The
    // search goes by pointer and not by id, because input_id() depends on m_window and on an id
    // that can be changed.
    for (auto it = window_map().begin(); it != window_map().end();)
        it = it->second == this ? window_map().erase(it) : std::next(it);
    // The window goes before the video session it was opened under; shutdown keeps the same order.
    m_window.reset();
    m_video.reset();
}

void APIWindow::initialize()
{
    sdl::set_display_lost_handler(&display_lost);
    // One start of the platform's video serves the desktop queries of fix_format and the window,
    // instead of a start and stop for each query (a tenth of a second each on X).
    sdl::VideoSession video;
    // Must come before create_window, which reads the full-screen flag and the rectangles to
    // describe the window.
    fix_format();
    create_window();
    int x = 0;
    int y = 0;
    // Starts the inside flag from where the cursor really is, with the same bounds as the leave
    // check in pump(). If the position cannot be read, the flag keeps its initial true. When it
    // ends up false, the first move emits the enter signal.
    if (m_window->cursor_position(x, y))
        m_mouse_inside = x >= 0 && x <= m_size.x && y >= 0 && y <= m_size.y;
}

void APIWindow::shutdown()
{
    // The task goes first, because its callback holds a plain this pointer. Setting the id to 0
    // lets a second shutdown pass without removing anything.
    if (m_pump_task) {
        if (Mainframe* mainframe = Mainframe::instance())
            mainframe->remove_task(m_pump_task);
        m_pump_task = 0;
    }
    if (m_window) {
        // Emitted while the platform window is still there, so listeners can let go of what they
        // tied to it before it closes.
        destroy_signal.emit();
        for (auto it = window_map().begin(); it != window_map().end();)
            it = it->second == this ? window_map().erase(it) : std::next(it);
        // The raise handler serves all open windows, so it is removed only with the last of them.
        if (window_map().empty())
            set_raise_handler(nullptr);
        m_window.reset();
        log() << "Window destroyed." << t_io::endl;
    }
    m_video.reset();
    log() << "Shut down." << t_io::endl;
}

void APIWindow::create_window()
{
    log() << "Creating window" << t_io::endl;
    // Starting the platform's video is what registering a window class was.
    m_video = std::make_unique<sdl::VideoSession>();
    // Video can start and still show nothing, so both cases are refused with the same exception;
    // only the log tells them apart.
    if (!m_video->ok() || sdl::video_shows_nothing()) {
        if (m_video->ok())
            error_log() << "no display: video fell back to the \"" << sdl::video_driver().c_str()
                        << "\" driver, which shows nothing (is DISPLAY set? SDL_VIDEODRIVER chooses a driver)"
                        << t_io::endl;
        else
            error_log() << "video start failed: " << sdl::last_error().c_str() << t_io::endl;
        // Dropped before the throw, so a failed creation does not go on holding the video session.
        m_video.reset();
        TEV_THROW(ServiceException, *this, "unable to register class.");
    }
    log() << "Class registered." << t_io::endl;

    sdl::WindowDesc desc;
    desc.title = m_caption;
    // Full screen passes a size but no position; a window passes both from its stored rectangle.
    if (m_fullscreen) {
        desc.fullscreen = true;
        desc.width = m_fullscreen_rect.width();
        desc.height = m_fullscreen_rect.height();
    } else {
        desc.x = m_windowed_rect.left;
        desc.y = m_windowed_rect.top;
        desc.width = m_windowed_rect.width();
        desc.height = m_windowed_rect.height();
    }
    m_window = sdl::Window::create(desc);
    if (!m_window) {
        error_log() << sdl::last_error().c_str() << t_io::endl;
        TEV_THROW(ServiceException, *this, "unable to create window.");
    }
    log() << "Window created." << t_io::endl;
    // Entered before show(), so events that showing brings find their window. An id given earlier
    // to set_input_window_id is used in place of the real one.
    window_map()[input_id()] = this;

    m_window->show();
    SharedPtr<WinCursor> arrow(new WinCursor(sdl::Cursor::arrow()));
    set_cursor(arrow.get());
    log() << "Window updated." << t_io::endl;

    Res* res = Res::instance();
    if (!res)
        TEV_THROW(ServiceException, *this, "resource manager missing.");
    res->add_loader(rtti::TypeName<Cursor>::get(), SharedPtr<ResLoader>(new CursorLoader));
    file_cursor(*res, "default.cur", arrow);
    file_cursor(*res, "empty.cur", SharedPtr<WinCursor>(new WinCursor));

    // The callback captures this, so the task must not outlive the window; shutdown removes it by
    // the id kept here.
    m_pump_task = Mainframe::instance()->add_task([this] { pump(); }, 0, pump_period_ms, Mainframe::periodic);
    set_raise_handler(&raise_windows);
}

// Pump -------------------------------------------------------------------------------------------

void APIWindow::pump()
{
    // A handler may stop this service while events are being polled, and the members read below
    // must still exist then.
    SharedPtr<Service> keep = keep_alive(this);
    poll_os_requests();
    WindowDispatch dispatch;
    sdl::poll_events(dispatch);
    // Events may have closed the window just now, and before the first move there is no position
    // to judge.
    if (!m_window || !m_mouse_known)
        return;
    // Finds a leave from the last position alone, for moves reported beyond the window's edge: in
    // an 800 × 600 window, a move to (805, 300) emits leave at the end of this pump. The flag is
    // shared with the mouse_leave event, so a leave already signalled is not repeated.
    const bool outside = m_mouse.x < 0 || m_mouse.x > m_size.x || m_mouse.y < 0 || m_mouse.y > m_size.y;
    if (outside && m_mouse_inside) {
        m_mouse_inside = false;
        mouse_leave_signal.emit();
    }
}

void APIWindow::handle_event(const sdl::Event& e)
{
    using sdl::EventKind;
    switch (e.kind) {
    case EventKind::key_down: key_signal.emit(static_cast<Key>(e.key), ks_press); break;
    case EventKind::key_up: key_signal.emit(static_cast<Key>(e.key), ks_release); break;
    case EventKind::sys_key_down: sys_key_signal.emit(static_cast<Key>(e.key), ks_press); break;
    case EventKind::sys_key_up: sys_key_signal.emit(static_cast<Key>(e.key), ks_release); break;
    case EventKind::character: char_signal.emit(e.code_point); break;
    // Double clicks are the UI's to find: every button press is a press.
    case EventKind::button_down: key_signal.emit(static_cast<Key>(e.key), ks_press); break;
    case EventKind::button_up: key_signal.emit(static_cast<Key>(e.key), ks_release); break;
    case EventKind::wheel: wheel_signal.emit(e.wheel); break;
    case EventKind::mouse_move: on_mouse_move(e.x, e.y); break;
    case EventKind::mouse_leave:
        // The pump's own check may have signalled this leave already.
        if (m_mouse_inside) {
            m_mouse_inside = false;
            mouse_leave_signal.emit();
        }
        break;
    case EventKind::resized: on_size(e.width, e.height); break;
    case EventKind::close: close_signal.emit(); break;
    case EventKind::destroyed:
        // Another client destroyed the window: nothing shows any more, so the run ends as when the
        // window is destroyed at shutdown.
        log() << "Window destroyed from outside." << t_io::endl;
        destroy_signal.emit();
        break;
    case EventKind::focus_gained:
        m_focused = true;
        update_active();
        break;
    case EventKind::focus_lost:
        m_focused = false;
        update_active();
        break;
    case EventKind::minimised:
        m_minimised = true;
        update_active();
        break;
    case EventKind::restored:
        m_minimised = false;
        update_active();
        // What was on the screen before minimising cannot be counted on, so restoring asks for a
        // redraw as an exposure does.
        expose_signal.emit();
        break;
    case EventKind::shown:
    case EventKind::exposed: expose_signal.emit(); break;
    case EventKind::quit:
        if (Mainframe* mainframe = Mainframe::instance())
            mainframe->stop();
        break;
    // The enter signal comes with the first move inside.
    case EventKind::mouse_enter:
    case EventKind::hidden: break;
    }
}

void APIWindow::on_mouse_move(int x, int y)
{
    m_mouse = Vector2<int>(x, y);
    m_mouse_known = true;
    // Enter goes out before the move that caused it, so listeners know the mouse is inside when
    // the position arrives.
    if (!m_mouse_inside) {
        mouse_enter_signal.emit();
        m_mouse_inside = true;
    }
    // The casts drop the fraction: a design x of 99.7 is signalled as 99.
    const Vector2<float> design = unmap_point(m_mouse);
    mouse_move_signal.emit(Vector2<int>(static_cast<int>(design.x), static_cast<int>(design.y)));
}

void APIWindow::on_size(int width, int height)
{
    log() << "store_format_changes" << t_io::endl;
    // In full screen the window keeps the desktop's size whatever it hears.
    const Vector2<int> size = m_fullscreen ? m_size : Vector2<int>(width, height);
    // A size equal to the present one passes silently; in full screen this is so for every report,
    // as size was set to m_size. The transform is updated before the signal, so listeners already
    // map points with the new scale.
    if (size != m_size) {
        m_size = size;
        // Whoever set the size (the user, a window manager's full screen, another client), the
        // whole design area stays visible, scaled and centred between bars.
        update_transform();
        resize_signal.emit();
    }
}

void APIWindow::update_active()
{
    const bool active = m_focused && !m_minimised;
    // Only a change is signalled. If a focused window loses focus and is then minimised, the first
    // event emits false and the second emits nothing.
    if (active != m_active) {
        m_active = active;
        activate_signal.emit(active);
    }
}

void APIWindow::restore_and_raise()
{
    if (!m_window)
        return;
    // Minimised is tested first, so such a window is restored whatever is_visible() says of it.
    if (m_window->is_minimised())
        m_window->restore();
    else if (!m_window->is_visible())
        return;
    m_window->raise();
}

void APIWindow::set_input_window_id(std::uint32_t id)
{
    // Counting first matters, since the index operator would add an empty entry for an unknown id.
    const bool open = window_map().count(input_id()) && window_map()[input_id()] == this;
    if (open)
        window_map().erase(input_id());
    // The old entry has to be erased before this line, because input_id() answers with the new id
    // from here on. The window is entered again only if it was in the map before.
    m_input_id = id;
    if (open)
        window_map()[input_id()] = this;
}

std::uint32_t APIWindow::window_id() const { return m_window ? m_window->id() : 0; }

std::uint32_t APIWindow::input_id() const { return m_input_id ? m_input_id : window_id(); }

// Cursor, capture and visibility -----------------------------------------------------------------

void APIWindow::set_cursor(Cursor* cursor)
{
    // The cast gives null for a null pointer as well as for another kind of cursor, and both hide
    // the mouse.
    auto* platform = dynamic_cast<WinCursor*>(cursor);
    sdl::set_cursor(platform ? platform->handle() : nullptr);
}

Vector2<int> APIWindow::cursor_position()
{
    int x = 0;
    int y = 0;
    // Without a window x and y stay 0, and the result is the design point for client (0, 0).
    if (m_window)
        m_window->cursor_position(x, y);
    const Vector2<float> design = unmap_point(Vector2<int>(x, y));
    return Vector2<int>(round_half_away(design.x), round_half_away(design.y));
}

void APIWindow::set_cursor_position(Vector2<int> design)
{
    if (!m_window)
        return;
    // The reverse of cursor_position: design coordinates go in and client pixels reach the
    // platform.
    const Vector2<int> client = map_point(Vector2<float>(static_cast<float>(design.x), static_cast<float>(design.y)));
    m_window->set_cursor_position(client.x, client.y);
}

void APIWindow::capture()
{
    if (m_window)
        m_window->capture_mouse();
}

void APIWindow::release_capture()
{
    if (m_window)
        m_window->release_mouse();
}

void APIWindow::show(bool on)
{
    if (!m_window)
        return;
    if (on)
        m_window->show();
    else
        m_window->hide();
}

bool APIWindow::is_visible() { return m_window && m_window->is_visible(); }

// Modes ------------------------------------------------------------------------------------------

void APIWindow::apply_style()
{
    if (!m_window)
        return;
    // Full screen returns before the windowed rectangle is applied.
    if (m_fullscreen) {
        m_window->set_fullscreen(true);
        return;
    }
    // Full screen is left first, so that the size and position that follow apply to an ordinary
    // window.
    m_window->set_fullscreen(false);
    m_window->set_client_size(m_windowed_rect.width(), m_windowed_rect.height());
    m_window->set_position(m_windowed_rect.left, m_windowed_rect.top);
}

void APIWindow::store_window_rect()
{
    // In full screen the stored rectangle is left alone, because apply_style needs it to bring the
    // window back to its old place.
    if (!m_window || m_fullscreen)
        return;
    int x = 0;
    int y = 0;
    m_window->position(x, y);
    // Right and bottom are the position plus the client size: a window at (100, 50) with an 800 ×
    // 600 client area is stored as 100, 50, 900, 650.
    m_windowed_rect = WindowRect{x, y, x + m_window->client_width(), y + m_window->client_height()};
}

} // namespace tev
