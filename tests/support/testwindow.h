#pragma once

// The window double: a window service without a platform window, for tests and benchmarks. Its
// size, mode and transforms follow the window's own rules against a desktop and a mode list the
// caller sets, and drawing through it lands on whatever device the draw service was given. Tests
// emit its signals themselves, set what it answers (visibility, activation, size, format, full
// screen), and read what it was asked to do with the cursor and the mouse capture.

#include <vector>

#include "engine/window/uicursor.h"
#include "engine/window/window.h"
#include "engine/base/system.h"
#include "engine/skin/skinpath.h"

namespace tev::test {

class TestWindow : public Window {
public:
    TestWindow(const SkinPath& path, VideoMode desktop_mode = {1280, 1024, 32, 60})
        : Window(path), desktop(desktop_mode), modes{desktop_mode}
    {
    }

    void set_cursor(Cursor* cursor) override { cursors.push_back(cursor); }
    Vector2<int> cursor_position() override { return {}; }
    void set_cursor_position(Vector2<int>) override {}
    void capture() override
    {
        ++captures;
        captured = true;
    }
    void release_capture() override
    {
        ++releases;
        captured = false;
    }
    void show(bool on) override { m_shown = on; }
    bool is_visible() override { return m_shown; }
    bool is_active() override { return m_active; }

    // As the platform reports a new client size.
    void resize_client(Vector2<int> size)
    {
        m_size = size;
        resize_signal.emit();
    }
    // What the window answers, set without any of the mode rules.
    void set_active(bool active) { m_active = active; }
    void set_size(Vector2<int> size) { m_size = size; }
    void set_format(Vector2<int> format) { m_format = format; }
    void set_fullscreen_state(bool on) { m_fullscreen = on; }

    VideoMode desktop;
    std::vector<VideoMode> modes;
    bool desktop_readable = true;

    // Every cursor given, in order (null for none).
    std::vector<Cursor*> cursors;
    Cursor* cursor() const { return cursors.empty() ? nullptr : cursors.back(); }
    int captures = 0;
    int releases = 0;
    // Between a capture and the next release.
    bool captured = false;

protected:
    bool query_desktop_mode(VideoMode& mode) override
    {
        if (!desktop_readable)
            return false;
        mode = desktop;
        return true;
    }
    void query_video_modes(std::vector<VideoMode>& out) override { out = modes; }

private:
    bool m_shown = true;
    bool m_active = true;
};

} // namespace tev::test
