#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/app/application.h"
#include "engine/base/sharedptr.h"

namespace tev {

class APIWindow;
class Artist;
class Game;
class GameFrame;
class Shell;
class Sprite;
class UI;

// The game application: starts the services in their fixed order, the game service last, and
// stops them in reverse. The game service's first frames are the program: the black frame, the
// logos, the loading, then the title frame, whose leaving ends the run.
class Zarn : public Application {
public:
    Zarn();
    ~Zarn();

    void start() override;
    void stop() override;

    // With the editor on, the first frames end in the level editor in place of the title frame.
    void set_editor(bool on) { m_editor = on; }
    bool editor() const { return m_editor; }

    // Called once, right after the UI has presented its first frame.
    void set_first_frame_handler(std::function<void()> handler) { m_first_frame = std::move(handler); }
    // The root control's sprite; null before the start.
    Sprite* scene() const;
    UI* ui() const { return m_ui; }
    Shell* shell() const;
    Game* game() const { return m_game; }
    // The frame playing a level when it is on top; null otherwise.
    GameFrame* game_frame() const;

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
    Game* m_game = nullptr;
    std::function<void()> m_first_frame;
    std::vector<Mark> m_marks;
    bool m_editor = false;
};

} // namespace tev
