#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/app/application.h"
#include "engine/base/sharedptr.h"
#include "game/data/gamehost.h"

namespace tev {

class APIWindow;
class Artist;
class Game;
class GameFrame;
class Profile;
class Shell;
class Sprite;
class UI;

// The game application: starts the services in their fixed order and stops them in reverse.
// Until the game's start-up frames and its game service exist, the start loads the game data, gives
// its quest engine the program's host, makes a fresh profile current (never saved: the profile file
// belongs to the game service) and pushes a game frame playing the first content mission. The showcase, the root control's sprite
// ("brindlewood.ui.root_control.sprite"), stays beneath it.
class Zarn : public Application {
public:
    // The mission the program opens on: the first of the content room.
    static constexpr int first_mission = 101;

    Zarn();
    ~Zarn();

    void start() override;
    void stop() override;

    // Called once, right after the UI has presented its first frame.
    void set_first_frame_handler(std::function<void()> handler) { m_first_frame = std::move(handler); }
    // The root control's sprite; null before the start.
    Sprite* scene() const;
    UI* ui() const { return m_ui; }
    Shell* shell() const;
    Game* game() const { return m_game; }
    // The frame playing the level; null before the start and after the stop.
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
    std::unique_ptr<Profile> m_profile;
    GameQuestHost m_quest_host;
    std::function<void()> m_first_frame;
    std::vector<Mark> m_marks;
};

} // namespace tev
