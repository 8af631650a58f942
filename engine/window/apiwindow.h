#pragma once

// The main window over the platform's window layer. The service ("api_window" in the skin) reads
// its node, fixes its mode, opens the platform window in that mode, files the built-in cursors and
// pumps the platform's events every 10 ms as a Mainframe task, turning them into the window
// signals. The pump also serves the operating system's requests: termination signals stop the Mainframe, and a
// second copy's raise request restores and raises the shown windows. Layer: engine/window, over the sound.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/window/window.h"

namespace tev {

namespace sdl {
class Window;
class VideoSession;
struct Event;
} // namespace sdl

class APIWindow : public Window {
public:
    // The pump's period in milliseconds.
    static constexpr int pump_period_ms = 10;

    // Needs the Mainframe, the resource manager and the skin ("Unable to start service
    // [api_window]. ..." otherwise); creates the window from the node and registers it, which opens
    // it. The registry holds the service; the pointer is for stop_service.
    static APIWindow* start_service(const SkinPath& path);
    static void stop_service(APIWindow* window);
    // The main window: the first one constructed while no other existed, until it is destroyed.
    static APIWindow* instance() { return s_instance; }

    // Reads the Window keys, "caption" (its dictionary macros expanded) and
    // "max_display_frequency".
    explicit APIWindow(const SkinPath& path);
    ~APIWindow() override;
    APIWindow(const APIWindow&) = delete;
    APIWindow& operator=(const APIWindow&) = delete;

    // Fixes the mode, opens the window ("unable to register class." when the platform's video
    // cannot start, "unable to create window." when the window cannot be made), files the
    // built-in cursors, adds the pump task and takes the raise requests.
    void initialize() override;
    // Removes the pump task, emits the destroy signal and closes the window.
    void shutdown() override;

    // A WinCursor shows its platform cursor; anything else hides the mouse over the window.
    void set_cursor(Cursor* cursor) override;
    Vector2<int> cursor_position() override;
    void set_cursor_position(Vector2<int> design) override;
    void capture() override;
    void release_capture() override;
    void show(bool on) override;
    bool is_visible() override;
    bool is_active() override { return m_active; }

    void apply_style() override;
    void store_window_rect() override;

    // One run of the pump task: the operating system's requests, then every pending event (a quit
    // stops the Mainframe and leaves the events behind it queued), then the mouse-leave check.
    void pump();
    // One event of this window into the signals.
    void handle_event(const sdl::Event& event);
    // Brings the window back from minimised and to the front; a hidden window stays hidden.
    void restore_and_raise();

    // Events carrying this id are taken as the window's own, and the real window's are ignored;
    // 0 returns to the real id. Tests push synthetic events under an id no real window has, since
    // on a shared display the real window may hear of other programs' windows at any time.
    void set_input_window_id(std::uint32_t id);
    // The platform's id of the window; 0 while it is not open.
    std::uint32_t window_id() const;
    // The platform window while open (the graphics device draws into it), else null.
    sdl::Window* platform_window() const { return m_window.get(); }
    void* native_handle() const override;

    const std::string& caption() const { return m_caption; }
    bool mouse_inside() const { return m_mouse_inside; }
    std::uintptr_t pump_task() const { return m_pump_task; }

private:
    void create_window();
    void on_size(int width, int height);
    void on_mouse_move(int x, int y);
    void update_active();
    std::uint32_t input_id() const;

    static APIWindow* s_instance;

    std::unique_ptr<sdl::VideoSession> m_video;
    std::unique_ptr<sdl::Window> m_window;
    std::string m_caption;
    bool m_mouse_inside = true;
    bool m_active = true;
    bool m_focused = true;
    bool m_minimised = false;
    // The last mouse position an event gave, in client pixels.
    bool m_mouse_known = false;
    Vector2<int> m_mouse;
    std::uint32_t m_input_id = 0;
    std::uintptr_t m_pump_task = 0;
};

} // namespace tev
