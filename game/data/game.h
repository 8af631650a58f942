#pragma once

// The game service: one object, reachable through Game::instance() from its construction to its
// destruction. It holds the talk gate (how many screens allow talks, how many holders silence them)
// and the game's entry points for talks and sounds, which the quest engine, the screens and the
// field call. The talk dialog is not built yet: until it is, a talk shows nothing and gives the
// empty reply, but its bookkeeping (the shown-once rule, its sound) runs.

#include "engine/base/strcache.h"
#include "game/data/profilemanager.h"

namespace tev {

class TalkDlg;

class Game {
public:
    Game();
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    static Game* instance() { return s_instance; }

    // True while no holder silences talks and at least one screen allows them.
    bool talk_allowed() const { return m_talk_mute <= 0 && m_talk_screens >= 1; }
    // Raises (true) or lowers (false) the silence count; callers pair them around code that must
    // not start talks.
    void mute_talks(bool on) { m_talk_mute += on ? 1 : -1; }
    // Shows the talk of the game data with that id and gives the reply chosen, or the empty id. A
    // talk marked once is given only the first time for the current profile.
    StrCache talk(StrCache id, bool wait);
    // Plays the game data's sound of that id once on the effects group, at its volume, and lets
    // it play to its end. An unknown id plays nothing (the game data logs "No sound <id>"). Needs
    // only the game data and the audio service, not the game.
    static void play_sound(StrCache id);
    // The game's talk dialog; none yet.
    TalkDlg* talk_dialog() const { return nullptr; }

    // The player profiles and the profile file; the service loads them at start.
    ProfileManager m_profiles;
    // Attached screens that allow talks.
    int m_talk_screens = 0;
    // Holders that silence talks.
    int m_talk_mute = 0;

private:
    static Game* s_instance;
};

} // namespace tev
