#pragma once

// A window service without a platform window, for tests and benchmarks: its size, mode and
// transforms follow the window's own rules against a desktop and a mode list the caller sets,
// and drawing through it lands on whatever device the draw service was given.

#include <vector>

#include "engine/app/window.h"

namespace tev::test {

class TestWindow : public Window {
public:
    TestWindow(const SkinPath& path, VideoMode desktop_mode = {1280, 1024, 32, 60})
        : Window(path), desktop(desktop_mode), modes{desktop_mode}
    {
    }

    void set_cursor(Cursor*) override {}
    Vector2<int> cursor_position() override { return {}; }
    void set_cursor_position(Vector2<int>) override {}
    void capture() override {}
    void release_capture() override {}
    void show(bool on) override { m_shown = on; }
    bool is_visible() override { return m_shown; }
    bool is_active() override { return true; }

    // As the platform reports a new client size.
    void resize_client(Vector2<int> size)
    {
        m_size = size;
        resize_signal.emit();
    }

    VideoMode desktop;
    std::vector<VideoMode> modes;
    bool desktop_readable = true;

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
};

} // namespace tev::test
