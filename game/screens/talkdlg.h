#pragma once

// The talk dialog: the game's one dialog that shows talks, phrase by phrase, in a speech balloon
// with the speaker's face at the left or right edge of the screen, a picture beside the text, a
// click prompt, arrows pointing at places of the screen, and reply buttons on the last phrase.
// It stays attached to the root for the whole game and is hidden between talks.
//
// A talk is filled as the game does it: the replies and the complete flag first, then the phrases
// (add_phrase), then run. run with wait spins the main loop with the dialog exclusive until the
// player has clicked through or chosen a reply, and gives the reply's id; without wait it shows
// the first phrase and returns the empty id at once, and clicks move the talk on. A talk started
// while another shows appends its phrases behind the one on screen.
//
// Presses move the talk on by three paths: a press that reaches the dialog itself (it covers the
// screen while it is exclusive) at once; a press on the balloon, and a press that hits nothing of
// the dialog (heard on the UI's key signal while a talk shows), only once the balloon's appearance
// has played.
//
// The skin node (dialogs.talk) has the children "face" (a control) and "balloon" (balloon.h); the
// arrows are made from "effects.arrow", a sprite with a timer and the children "head" and "tail".
//
// Failures: a phrase picture that names no loadable sprite shows none; a phrase without a face
// sprite, or centred, shows no face and a centred balloon; run without phrases shows nothing.

#include <list>
#include <string>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "engine/base/strcache.h"
#include "engine/ui/dialog.h"
#include "game/data/gamerecords.h"
#include "game/screens/balloon.h"

namespace tev {

class TalkDlg : public Dialog {
public:
    // A phrase to show, with its picture as add_phrase found it (null for none).
    struct Phrase {
        TalkPhrase record;
        SharedPtr<Sprite> picture;
    };

    // Speed of an arrow from the balloon to its point, pixels per second, and its shortest trip.
    static constexpr float arrow_speed = 600.0f;
    static constexpr int arrow_min_time = 100;

    explicit TalkDlg(ControlIniter* initer);
    ~TalkDlg() override;

    // ---- filling and running a talk --------------------------------------------------------
    // The replies offered on the last phrase, and whether the last phrase makes the caller wait;
    // set before the phrases are added.
    void set_replies(std::vector<TalkReply> replies) { m_replies = std::move(replies); }
    void set_complete(bool complete) { m_complete = complete; }
    // Appends a copy. A phrase whose picture gives no sprite takes the waiting talk sprite, once.
    void add_phrase(const TalkPhrase& phrase);
    // Shows the talk; the chosen reply's id, or the empty id when none was chosen or without wait.
    StrCache run(bool wait);
    // Keeps the caller waiting while phrases need it: exclusive, in a nested main loop.
    void hold(bool wait);
    // Drops the phrase on screen and shows the next one, or ends the talk.
    void next();
    void choose_reply(StrCache id);
    // Drops every phrase behind the one on screen, then next; a phrase waiting for a reply stays.
    void clear();

    // The picture for the next phrase added without one; null for none.
    void set_talk_sprite(const SharedPtr<Sprite>& sprite) { m_talk_sprite = sprite; }
    // While in game every balloon shows the click prompt.
    void set_in_game(bool in_game) { m_in_game = in_game; }
    // The balloon's appearance has played once (always without its timer).
    bool can_advance() const;

    // Arrows from the balloon to what the focus text names; the top frame places the names.
    void show_arrows(const std::string& focus);
    // Arrows from the balloon to points on the screen.
    void show_arrows(const std::vector<Vector2<int>>& points);

    // ---- state ---------------------------------------------------------------------------------
    const std::list<Phrase>& phrases() const { return m_phrases; }
    const std::vector<TalkReply>& replies() const { return m_replies; }
    StrCache reply() const { return m_reply; }
    bool complete() const { return m_complete; }
    bool in_game() const { return m_in_game; }
    const SharedPtr<Sprite>& talk_sprite() const { return m_talk_sprite; }
    const std::vector<SharedPtr<Sprite>>& arrows() const { return m_arrows; }
    Control& face() { return m_face; }
    Balloon& balloon() { return m_balloon; }

    // ---- Control and Dialog --------------------------------------------------------------------
    // The arrows, then the dialog's own sprite.
    void draw(Artist& artist) override;
    void draw_over(Artist& artist) override { (void)artist; }
    // A press moves the talk on and is handled; anything else as a dialog.
    bool on_button(Key key, KeyState state) override;
    // A talk on screen listens to the UI's keys again.
    void on_attached() override;
    void on_detach() override;
    void on_end(StrCache result) override { (void)result; }

private:
    // Lays the balloon out for the phrase, once per phrase on screen (talklayout.cpp).
    void show_phrase(Phrase& phrase);
    // A press that hits nothing of the dialog.
    void on_ui_button(Key key, KeyState state);
    // Connects to or disconnects from the UI's key signal.
    void listen(bool on);

    std::list<Phrase> m_phrases;
    std::vector<TalkReply> m_replies;
    StrCache m_reply;
    bool m_complete = false;
    bool m_shown = false;
    SharedPtr<Sprite> m_talk_sprite;
    std::vector<SharedPtr<Sprite>> m_arrows;
    Control m_face;
    Balloon m_balloon;
    bool m_in_game = false;
    // The UI whose key signal the dialog is connected to; null when not connected.
    UI* m_listening = nullptr;
};

} // namespace tev
