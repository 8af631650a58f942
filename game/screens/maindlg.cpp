/*
 * Runs the main menu: each button's click opens a modal dialog or starts the game, and the options
 * dialog can have the credits played over the menu. A handler marks the chosen button through
 * state bits of the button sprites and clears the marks if the menu stays. play_credits keeps the
 * main loop turning until m_credits_done is set, by a key press or by show_next_credit running out
 * of lines; meanwhile the end of each line brings on the next.
 */
#include "game/screens/maindlg.h"

#include "engine/app/mainframe.h"
#include "engine/base/rtticlone.h"
#include "engine/skin/skinreader.h"
#include "engine/sound/audio.h"
#include "engine/sprites/sprite.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/messagedialog.h"
#include "engine/ui/shell.h"
#include "game/data/gamehost.h"
#include "game/data/profile.h"
#include "game/data/profilemanager.h"
#include "game/screens/newprofiledlg.h"
#include "game/screens/optionsdlg.h"
#include "game/screens/selectprofiledlg.h"

namespace tev {

namespace {

const Color k_opaque(1, 1, 1, 1);
const Color k_clear(1, 1, 1, 0);

Profile* current_profile()
{
    ProfileManager* profiles = game_profiles();
    return profiles ? profiles->m_current : nullptr;
}

// The title's sprite shows or hides its picture behind the credits.
void set_title_hidden(Control* title, bool hidden)
{
    if (title && title->sprite())
        title->sprite()->set_state(StrCache("hide"), hidden ? 1 : 0);
}

} // namespace

MainDlg::MainDlg(ControlIniter* initer)
    : Dialog(initer),
      m_play(CIChild(this, StrCache("play"))),
      m_options(CIChild(this, StrCache("options"))),
      m_profiles(CIChild(this, StrCache("profiles"))),
      m_exit(CIChild(this, StrCache("exit")))
{
    sign_deffered(m_play.m_click, this, [this] { on_play(); });
    sign_deffered(m_options.m_click, this, [this] { on_options(); });
    sign_deffered(m_profiles.m_click, this, [this] { on_profiles(); });
    sign_deffered(m_exit.m_click, this, [this] { on_exit(); });
}

MainDlg::~MainDlg()
{
    // Tasks and click connections hold a bare this, so they go before the members do.
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(owner_id(this));
    for (Button* b : {&m_play, &m_options, &m_profiles, &m_exit}) {
        b->m_click.disconnect_owner(this);
        if (b->parent() == this)
            detach(b);
    }
}

void MainDlg::read_skin()
{
    static const StrCache k_credit("credit"), k_text("text");
    // The base reads its part of the skin first; the credits are added on top.
    Dialog::read_skin();
    SharedPtr<Sprite> credit;
    read_skin_child(m_path, k_credit, credit);
    m_credit = credit;
    // Reading the skin again must replace the lines, not append them a second time.
    m_credit_texts.clear();
    for (SkinChildIterator it(m_path, k_credit); it.valid(); it.next()) {
        // Declared inside the loop, so no text carries over from the line before.
        std::string text;
        read_skin_child(it.path(), k_text, text);
        m_credit_texts.push_back(text);
    }
}

bool MainDlg::on_button(Key key, KeyState state)
{
    // While the credits run, the first press only ends them and is consumed, so it cannot also act
    // on the menu; run_while in play_credits then sees the flag.
    if (!m_credits_done && state == ks_press) {
        m_credits_done = true;
        return true;
    }
    return Dialog::on_button(key, state);
}

void MainDlg::set_choice(Control& button, int value)
{
    // Only the bits under choice_mask change, so the sprite's other states survive; value must fit
    // the mask once shifted.
    if (Sprite* sprite = button.sprite().get())
        sprite->set_state_bits(choice_mask, u32(value) << choice_shift);
}

int MainDlg::choice(const Control& button)
{
    const Sprite* sprite = button.sprite().get();
    return sprite ? int((sprite->state() & choice_mask) >> choice_shift) : choice_idle;
}

void MainDlg::mark(Button& chosen)
{
    for (Button* b : {&m_play, &m_options, &m_profiles, &m_exit})
        set_choice(*b, b == &chosen ? choice_this : choice_other);
}

void MainDlg::clear_marks()
{
    for (Button* b : {&m_play, &m_options, &m_profiles, &m_exit})
        set_choice(*b, choice_idle);
}

void MainDlg::on_play()
{
    Profile* profile = current_profile();
    // The kind of game is asked only when there is no started game to go on with.
    if (!profile || !profile->game_started()) {
        mark(m_play);
        FadeMessageDialog kind(CIIndependent(SkinPath("dialogs.kind")));
        const StrCache answer = kind.run_modal(m_parent ? m_parent : this);
        // Fetched again, because the dialog ran the main loop and the pointer from before it may
        // no longer be the current profile.
        profile = current_profile();
        if (answer == StrCache("relaxed") || answer == StrCache("normal")) {
            if (profile)
                profile->m_game_kind = answer == StrCache("relaxed") ? gk_relaxed : gk_normal;
        } else {
            // Any other answer counts as backing out: the game is not started.
            clear_marks();
            return;
        }
    }
    if (GameHost* game = GameHost::instance())
        game->play_game();
    clear_marks();
}

void MainDlg::on_options()
{
    mark(m_options);
    const Profile* profile = current_profile();
    // True only for a started game with no level saved midway; a saved level makes it false.
    const bool relaxed = profile && profile->game_started() && profile->m_saved_level.empty();
    OptionsDlg options(true, relaxed, 1000, CIIndependent(SkinPath("dialogs.options2")));
    // Instant, so the credits play inside the options dialog's own modal loop. The lambda refers
    // to the local dialog, which outlives the credits because run_modal has not returned yet.
    sign_instant(options.m_credits_requested, this, [this, &options] { play_credits(options); });
    options.run_modal(m_parent ? m_parent : this);
    options.m_credits_requested.disconnect_owner(this);
    clear_marks();
}

void MainDlg::on_profiles()
{
    mark(m_profiles);
    SelectProfileDlg select(CIIndependent(SkinPath("dialogs.select_profile")));
    select.run_modal(m_parent ? m_parent : this);
    clear_marks();
}

void MainDlg::on_exit()
{
    Mainframe* mainframe = Mainframe::instance();
    // Saved first: a picture of the leaving that cannot be loaded ends the program without the
    // service's own last save.
    if (GameHost* game = GameHost::instance())
        game->save_at(SavePoint::exit_chosen);
    mark(m_exit);
    // Keeps the main loop running for exit_wait, so that the marked button is seen before the
    // dialog covers it.
    mainframe->wait(exit_wait);
    FadeMessageDialog confirm(CIIndependent(SkinPath("dialogs.exit_confirm")));
    if (confirm.run_modal(m_parent ? m_parent : this) != result_ok()) {
        clear_marks();
        return;
    }
    // From here there is no way back, so the menu takes no more clicks during the fade.
    set_disabled(true);
    if (Audio* audio = Audio::instance())
        audio->stop_music(FadeTimes{music_fade_out, 0});
    // Every button, the exit included, now shows as not chosen.
    for (Button* b : {&m_play, &m_options, &m_profiles, &m_exit})
        set_choice(*b, choice_other);
    if (m_parent)
        m_parent->fade_color(Color(1, 1, 1, 1), Color(0, 0, 0, 1), exit_fade, true);
    // The shell ends the program when there is a game service; otherwise the main loop is stopped
    // directly.
    if (GameHost* game = GameHost::instance())
        game->shell().quit();
    else
        mainframe->stop();
}

void MainDlg::play_credits(OptionsDlg& options)
{
    Mainframe* mainframe = Mainframe::instance();
    Audio* audio = Audio::instance();

    // The dialog gives up its exclusive hold on input first, or the menu would not hear the key
    // that ends the credits.
    options.set_exclusive(false);
    options.set_disabled(true);
    set_choice(m_options, choice_other);
    set_title_hidden(m_parent, true);
    options.fade_color(k_opaque, k_clear, credits_fade, false);
    // Waits as long as the fade takes; hiding the dialog at once would cut it off.
    mainframe->wait(credits_fade);
    options.hide();
    for_each_child([](Control* c) { c->hide(); });

    MusicRequest before;
    if (audio) {
        // What was playing is kept here and requested again at the end; without audio before stays
        // unused.
        audio->music_state(before);
        MusicRequest final_track;
        final_track.track = ResHandle<Sample>(final_music);
        final_track.volume = 1.0f;
        audio->set_music(final_track, FadeTimes{credits_fade, credits_fade});
    }

    // Any key ends the credits: the menu hears the keys meanwhile, also when it is not exclusive
    // (it is not while the game runs over it, which must have the mouse).
    const bool listening = !m_exclusive && m_ui;
    // The decision is stored, so the listener is removed only if it was added here.
    if (listening)
        add_key_listener();
    // Cleared before the first line is shown, since show_next_credit does nothing while it is set,
    // and may set it again at once when there are no lines.
    m_credits_done = false;
    m_credit_index = 0;
    show_next_credit();
    mainframe->run_while([this] { return !m_credits_done; });
    // Whatever ended them, the credits are over now.
    m_credits_done = true;
    if (listening)
        remove_key_listener();

    // Ends a line that a key press has cut short.
    if (m_sprite)
        m_sprite->stop_all();
    if (audio)
        audio->set_music(before, FadeTimes{credits_fade, credits_fade});

    // Undoes the steps above: the children, the dialog and the title come back before the fade in,
    // and the dialog takes its input again last.
    for_each_child([](Control* c) { c->set_hidden(false); });
    options.set_hidden(false);
    set_title_hidden(m_parent, false);
    set_choice(m_options, choice_this);
    options.fade_color(k_clear, k_opaque, credits_fade, false);
    options.set_exclusive(true);
    options.set_disabled(false);
}

void MainDlg::show_next_credit()
{
    // With three lines the index is 3 after the last one is shown; that line's end calls in here
    // once more and finishes the credits.
    if (m_credit_index >= int(m_credit_texts.size()))
        m_credits_done = true;
    if (m_credits_done)
        return;
    // Without a line to show or a sprite to show it on, the credits have nothing more to show.
    if (!m_credit || !m_sprite) {
        m_credits_done = true;
        return;
    }
    // A clone for each line, so every line starts its animation afresh and the skin's template
    // stays unused.
    SharedPtr<Sprite> line(rtti::clone(m_credit.get()));
    line->set_transient(true);
    // Connected before the line joins the menu's sprite, so none of its events can be missed.
    sign_deffered(line->logic_for_edit()->event_socket, this,
                  [this](const SpriteLogic::Event& event) { on_credit_event(event); });
    set_var("credit", m_credit_texts[std::size_t(m_credit_index)]);
    m_sprite->add_child(line);
    // The line came after the variable's refresh.
    line->refresh();
    ++m_credit_index;
}

void MainDlg::on_credit_event(const SpriteLogic::Event& event)
{
    // The line's "shown" state falling back to 0 means it has finished. An event still pending
    // after the credits have ended does no harm to the menu, as show_next_credit returns on
    // m_credits_done.
    if (event.name == StrCache("shown") && event.value == 0)
        show_next_credit();
}

} // namespace tev
