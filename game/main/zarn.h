#pragma once

#include <functional>
#include <vector>

#include "engine/app/application.h"
#include "engine/base/sharedptr.h"

namespace tev {

class APIWindow;
class Artist;
class Shell;
class Sprite;
class UI;

// The game application: starts the services in their fixed order and stops them in reverse.
// Until the screens of the game take the window over, the UI shows its root control, whose sprite
// ("brindlewood.ui.root_control.sprite") is the showcase of the engine's sprites.
class Zarn : public Application {
public:
    Zarn();
    ~Zarn();

    void start() override;
    void stop() override;

    // Called once, right after the UI has presented its first frame.
    void set_first_frame_handler(std::function<void()> handler) { m_first_frame = std::move(handler); }
    // The root control's sprite; null before the start.
    Sprite* scene() const;
    UI* ui() const { return m_ui; }
    Shell* shell() const { return m_shell.get(); }

    // When each step of the start ended, in milliseconds since program load (timer_ms), in order
    // ("res", "skin", ... "first frame"): where a start spends its time.
    struct Mark {
        const char* step;
        int ms;
    };
    const std::vector<Mark>& start_marks() const { return m_marks; }

private:
    APIWindow* m_window = nullptr;
    UI* m_ui = nullptr;
    SharedPtr<Shell> m_shell;
    std::function<void()> m_first_frame;
    std::vector<Mark> m_marks;
};

} // namespace tev
