#pragma once

// The game service: the shell of the game, the last service the application starts and the first
// it stops, reachable through Game::instance() from its construction to its destruction. Besides
// the shell's furniture it holds the profile manager (loaded at start, saved at a stop that is not
// an emergency), the one talk dialog and the one tooltip of the game, the talk gate (how many
// screens allow talks, how many holders silence them) and the resource groups. Its first task
// shows the first frames: the black frame, the logos, the base group behind the load frame and the
// title frame, whose leaving ends the program. From its start to its stop a sound that cannot be
// loaded plays as silence, with an error line (game/screens/loadwatch.h).
//
// The layers below the service (the field, the screens, the quest engine's host) reach it only as
// the GameHost the game data declares (game/data/gamehost.h).
//
// A Game made without a skin node (the default constructor) is the talk gate alone, for runs with
// no screen: no UI, no talk dialog, never started.

#include <functional>
#include <string>

#include "engine/base/files.h"
#include "engine/base/sharedptr.h"
#include "engine/base/strcache.h"
#include "engine/skin/skinpath.h"
#include "engine/ui/shell.h"
#include "engine/ui/tooltip.h"
#include "game/data/gamehost.h"
#include "game/data/profilemanager.h"

namespace tev {

class Field;
class Sprite;
class TalkDlg;
class UI;
struct TalkData;

class Game : public Shell, public GameHost {
public:
    // The talk gate alone: no UI, no skin, no talk dialog.
    Game();
    // The service: the shell from the node and the UI, then the talk dialog from "dialogs.talk".
    Game(const SkinPath& node, const SharedPtr<UI>& ui);
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    static Game* instance() { return s_instance; }

    // ---- the service -------------------------------------------------------------------------
    // The shell's start, sleep mode 0, the profiles from profiles_file, the talk dialog and the
    // tooltip ("controls.tooltip") on the root.
    void start() override;
    // The tooltip and the talk dialog off the screen, the shell's stop, the game data released;
    // the profiles saved unless the application stops after an emergency. When that save fails,
    // the application's exit code becomes 2.
    void stop() override;
    // Tells the player, in message dialogs under the parent, what the start found in "game.cfg":
    // damaged and kept aside ("dialogs.profile_broken", naming where) or unreadable and left in
    // place ("dialogs.profile_unreadable", naming the file and the cause). Once each.
    void tell_profile_notices(Control* parent) override;
    // The shell's first task: the first frames.
    void play_title_music() override { show_first_frames(); }
    // The title music, the black frame, the logos, the base group behind the load frame, the game
    // data and the title frame; when the title has left, the Mainframe stops.
    virtual void show_first_frames();
    // Runs the loop until the draw task has presented a frame; at once when it cannot present.
    void wait_first_present();
    void quit() override;
    // The main menu's play: a game not begun yet is begun and opens with the story scene, then the
    // adventure runs; returns when the player is back at the title. Nothing without the service.
    static void play();

    // Loads and drops the resource groups the game has reached: the story scene's while m_scene
    // is set, the base group while no frame is on the stack, else the level groups up to the
    // highest level of the rooms opened. Loads behind the load frame.
    void update_resources() override;
    void set_scene(int scene) override { m_scene = scene; }

    // The per-user folder's "game.cfg".
    static FilePath profiles_file();

    // ---- what the layers below reach (GameHost) -----------------------------------------------
    Shell& shell() override { return *this; }
    ProfileManager& profiles() override { return m_profiles; }
    Tooltip& tooltip() override { return m_tooltip; }
    bool talk_allowed() const override { return m_talk_mute <= 0 && m_talk_screens >= 1; }
    void mute_talks(bool on) override { m_talk_mute += on ? 1 : -1; }
    void allow_talks(bool on) override { m_talk_screens += on ? 1 : -1; }
    // With wait the call returns when the player has clicked through the talk. Over a board a talk
    // opens only once the board may hold it (Field::talk_may_open): one that is not waited for is
    // left with the board, which asks for it again then; a caller that waits waits for that too.
    StrCache talk(StrCache id, bool wait) override;
    void set_talk_param(const std::string& key, const std::string& value) override;
    void set_talk_sprite(const SharedPtr<Sprite>& sprite) override;
    // Null for the talk gate alone.
    TalkDlg* talk_dialog() const override { return m_talk_dlg.get(); }
    bool talk_shown() const override;
    // play's work, built with the service above the screens it pushes.
    void play_game() override;
    // Saves at every point of the play but the game frame's menu, and at the stop unless the
    // application stops after an emergency.
    bool save_at(SavePoint point) override;
    static bool saves_at(SavePoint point);

    // ---- the first screen ----------------------------------------------------------------------
    // When set, the first frames end with this screen in place of the title frame: made once the
    // game data is loaded and the cursor shown, pushed modally with the empty fade; leaving it ends
    // the program. The program's "--editor" sets the level editor here.
    std::function<SharedPtr<Frame>()> m_first_screen;

    ProfileManager m_profiles;
    SharedPtr<TalkDlg> m_talk_dlg;
    Tooltip m_tooltip;
    // Attached screens that allow talks.
    int m_talk_screens = 0;
    // Holders that silence talks.
    int m_talk_mute = 0;
    // "game.cfg" was there but did not parse at start (it was kept aside).
    bool m_profiles_broken = false;
    // "game.cfg" was there but the system would not let it be read: left in place, nothing saved.
    bool m_profiles_unreadable = false;
    // The game folders have been loaded once.
    bool m_groups_loaded = false;
    // The highest room level whose locations were loaded.
    int m_loaded_level = 0;
    // The story scene whose files are to be loaded; -1 for none.
    int m_scene = -1;

protected:
    // The talk dialog's part of a talk: the record's replies, complete flag and phrases, then its
    // run. The empty id without a dialog.
    virtual StrCache run_talk(const TalkData& record, bool wait);
    virtual void give_talk_sprite(const SharedPtr<Sprite>& sprite);

private:
    static Game* s_instance;

    // The quest engine's way to the talks, sounds and waits; set on the game data it loads.
    GameQuestHost m_quest_host;

    // The board of the game screen on top; null when none is shown.
    Field* shown_board();

    // A failed save, told in "dialogs.save_failed" over whatever is on the screen.
    void tell_save_failed(int error);

    // The talk dialog as a control, for the layers below the screens that cannot see its class.
    Control* m_talk_control = nullptr;
    // From the start to the stop a sound that cannot be loaded stays silent (the resource
    // manager's lowest failure handler): the player never loses the game over a sound.
    bool m_sounds_silenced = false;
};

// Creates the game service from the node and registers it with the Mainframe, which starts it.
Game* start_game_service(const SkinPath& node, const SharedPtr<UI>& ui);
// Unregisters it, which stops it; it goes with the last handle.
void stop_game_service();

} // namespace tev
