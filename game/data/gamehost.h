#pragma once

// The game's hosts. GameHost is what the layers below the game service reach of it: the talks and
// their gate, the sounds, the profiles, the tooltip, the story scene's resources and the shell. The
// service (game/service) implements it; there is at most one, reachable through
// GameHost::instance() from its construction to its destruction, and null without a service (runs
// with no game, where talks give nothing).
//
// GameQuestHost is the program's quest host: the quest engine's talks, sounds and waits go to the
// game host and the scheduler. The talk dialog's extras do nothing until there is a game host.
// Whoever creates the game data sets it on the quest engine (GameData::quest().set_host).

#include <string>

#include "engine/base/sharedptr.h"
#include "engine/base/strcache.h"
#include "game/data/questhost.h"

namespace tev {

class Control;
class ProfileManager;
class Shell;
class Sprite;
class TalkDlg;
class Tooltip;

// The moments of the play at which the game may be written. The screens tell the service which they
// have reached; the service alone decides at which of them the profiles are saved.
enum class SavePoint {
    // A play screen's menu went back to the main menu.
    menu_left,
    // The game frame's own menu was left (a level in play is kept in the profile by its frame).
    level_menu_left,
    // The map frame has started, and the player has gone from the map to a room or its mission.
    map_started,
    room_chosen,
    // A board was won: its win is written before anything it opens is loaded, which may fail.
    mission_won,
    // A location has been entered, and a mission started from it.
    location_entered,
    mission_started,
    // A profile was created (and selected) in its dialog.
    profile_created,
    // The options dialog was accepted.
    options_accepted,
    // Exit was chosen in the main menu: saved before anything of the leaving is loaded or shown.
    exit_chosen,
    // The service stops.
    service_stopped,
};

class GameHost {
public:
    GameHost(const GameHost&) = delete;
    GameHost& operator=(const GameHost&) = delete;

    static GameHost* instance() { return s_instance; }

    // Plays the game data's sound of that id once on the effects group, at its volume, and lets
    // it play to its end. An unknown id plays nothing (the game data logs "No sound <id>"). Needs
    // only the game data and the audio service, not a host.
    static void play_sound(StrCache id);

    // The service's shell: its frame manager, pause and hider counts, quit.
    virtual Shell& shell() = 0;
    virtual ProfileManager& profiles() = 0;
    virtual Tooltip& tooltip() = 0;

    // True while no holder silences talks and at least one screen allows them.
    virtual bool talk_allowed() const = 0;
    // Raises (true) or lowers (false) the silence count; callers pair them around code that must
    // not start talks.
    virtual void mute_talks(bool on) = 0;
    // A screen that allows talks is attached (true) or detached (false); callers pair them.
    virtual void allow_talks(bool on) = 0;
    // Shows the talk of the game data with that id and gives the reply chosen, or the empty id. A
    // talk marked once is given only the first time for the current profile. With wait the call
    // returns when the player has clicked through the talk.
    virtual StrCache talk(StrCache id, bool wait) = 0;
    // A text variable of the talk dialog, for the talks' macros ("lack", "token_name", ...).
    virtual void set_talk_param(const std::string& key, const std::string& value) = 0;
    // The extra picture of the next talk; replaces the one waiting.
    virtual void set_talk_sprite(const SharedPtr<Sprite>& sprite) = 0;
    // The game's talk dialog; null when there is none.
    virtual TalkDlg* talk_dialog() const = 0;
    // A talk is on the screen.
    virtual bool talk_shown() const = 0;
    // Tells the player, in message dialogs under the parent, what the start found of the profiles.
    virtual void tell_profile_notices(Control* parent) = 0;

    // The play has reached that point: the profiles are written when the service saves there. False
    // when a save was made and failed (the service tells the player).
    virtual bool save_at(SavePoint point) = 0;

    // The story scene whose files update_resources loads while it is set; -1 for none.
    virtual void set_scene(int scene) = 0;
    // Loads and drops the resource groups the game has reached, behind the load frame.
    virtual void update_resources() = 0;
    // The main menu's play: the story scene of a game not begun yet, then the adventure; returns
    // when the player is back at the title.
    virtual void play_game() = 0;

protected:
    GameHost();
    virtual ~GameHost();
    // Clears the instance ahead of the implementation's own teardown.
    void leave();

private:
    static inline GameHost* s_instance = nullptr;
};

// Keeps the game host's talks muted for its lifetime, so an error on the way never leaves them
// muted.
class TalkMute {
public:
    TalkMute() : m_game(GameHost::instance())
    {
        if (m_game)
            m_game->mute_talks(true);
    }
    ~TalkMute()
    {
        if (m_game)
            m_game->mute_talks(false);
    }
    TalkMute(const TalkMute&) = delete;
    TalkMute& operator=(const TalkMute&) = delete;

private:
    GameHost* m_game;
};

class GameQuestHost : public QuestHost {
public:
    // The game's talk; the empty reply while there is no game host.
    StrCache talk(StrCache id, bool wait) override;
    void play_sound(StrCache id) override;
    // A nested run of the Mainframe; nothing without one.
    void wait(int ms) override;
    void set_talk_param(const std::string& key, const std::string& value) override;
    void set_talk_sprite(const SharedPtr<Sprite>& sprite) override;
};

} // namespace tev
