#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/app/application.h"
#include "engine/base/sharedptr.h"

namespace tev {

class APIWindow;
class Artist;
class Sprite;

// The game application: starts the services in their fixed order and stops them in reverse.
// Until the screens of the game take the window over, it shows the sprite tree of the skin node
// "brindlewood.showcase", ticked and drawn once per frame.
class Zarn : public Application {
public:
    Zarn();
    ~Zarn();
    void start() override;
    void stop() override;

    // Called once, right after the first frame has been presented.
    void set_first_frame_handler(std::function<void()> handler) { m_first_frame = std::move(handler); }

    // When each step of the start ended, in milliseconds since program load (timer_ms), in order
    // ("res", "skin", ... "first frame"): where a start spends its time.
    struct Mark {
        const char* step;
        int ms;
    };
    const std::vector<Mark>& start_marks() const { return m_marks; }
    Sprite* scene() const { return m_scene.get(); }

private:
    void draw_frame();

    APIWindow* m_window = nullptr;
    Artist* m_screen = nullptr;
    SharedPtr<Sprite> m_scene;
    std::uintptr_t m_frame_task = 0;
    bool m_presented = false;
    std::function<void()> m_first_frame;
    std::vector<Mark> m_marks;
};

} // namespace tev
