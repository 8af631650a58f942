#pragma once

// The main menu: four buttons over the title frame. "play" asks the game kind ("dialogs.kind":
// "relaxed" or "normal") before a game that has not begun, then plays (GameHost::play_game);
// "options" opens the options dialog ("dialogs.options2") with its credits button; "profiles" opens the profile
// selection; "exit" asks "dialogs.exit_confirm" and, on "ok", fades the music and the title to
// black and quits. The credits, asked for by the options dialog, show the lines of the menu's
// skin one after another over the hidden title with the final music, until the last line or the
// first key or click.
//
// The choice field: bits 4 to 7 of each button sprite's state word tell the skin which entry is
// being followed: 0 idle, 1 another entry was chosen, 2 this one. Marking an entry sets 2 on its
// button and 1 on the others; clearing the marks sets 0 on all four.
//
// Skin: the Dialog keys (a dialog over the whole screen, so that the credits hear every click; not
// exclusive, so that the game played over it has the mouse), the buttons "play", "options", "profiles" and "exit", "credit" (the sprite of
// one credit line: a fleeting sprite whose texts show the dialog's variable "credit" and whose
// logic raises "shown" with 0 when the next line may come) and the children marked "credit",
// each with its "text", in the order of the lines. The title frame's sprite has the state field
// "hide", set while the credits run.
//
// Ownership: built on the title flow's stack and run modally under the title frame, which is its
// parent throughout; its buttons are members, the credit lines fleeting children of its sprite.
// The buttons' handlers are deferred calls owned by the dialog; each runs its nested modal loops.

#include <string>
#include <vector>

#include "engine/base/sharedptr.h"
#include "engine/sprites/spritelogic.h"
#include "engine/ui/button.h"
#include "engine/ui/dialog.h"

namespace tev {

class OptionsDlg;
class Sprite;

class MainDlg : public Dialog {
public:
    enum Choice : int { choice_idle = 0, choice_other = 1, choice_this = 2 };
    static constexpr unsigned choice_shift = 4;
    static constexpr unsigned choice_mask = 0xF0;

    // The music of the credits.
    static constexpr const char* final_music = "music/final.ogg";
    // How long the exit waits before it asks, and how long the title takes to go black.
    static constexpr int exit_wait = 500;
    static constexpr int exit_fade = 800;
    static constexpr int music_fade_out = 1000;
    // The options dialog's fades around the credits, and the music's cross-fades.
    static constexpr int credits_fade = 500;

    explicit MainDlg(ControlIniter* initer);
    // Runs the handlers still posted while the buttons are whole.
    ~MainDlg() override;

    // While the credits run, a press of any key or button ends them and is consumed.
    bool on_button(Key key, KeyState state) override;
    // The Dialog keys, the credit line's sprite and the credit texts in skin order.
    void read_skin() override;

    // The choice field of a control's sprite; nothing without a sprite.
    static void set_choice(Control& button, int value);
    static int choice(const Control& button);
    // 2 on the chosen entry, 1 on the others.
    void mark(Button& chosen);
    void clear_marks();

    void on_play();
    void on_options();
    void on_profiles();
    void on_exit();
    // Runs the credits over the options dialog, which asked for them, and brings it back.
    void play_credits(OptionsDlg& options);
    void show_next_credit();
    void on_credit_event(const SpriteLogic::Event& event);

    bool credits_done() const { return m_credits_done; }
    int credit_index() const { return m_credit_index; }
    const std::vector<std::string>& credit_texts() const { return m_credit_texts; }
    const SharedPtr<Sprite>& credit() const { return m_credit; }
    Button& play() { return m_play; }
    Button& options() { return m_options; }
    Button& profiles() { return m_profiles; }
    Button& exit() { return m_exit; }

private:
    bool m_credits_done = true;
    SharedPtr<Sprite> m_credit;
    std::vector<std::string> m_credit_texts;
    int m_credit_index = 0;
    Button m_play;
    Button m_options;
    Button m_profiles;
    Button m_exit;
};

} // namespace tev
