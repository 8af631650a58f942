/*
 * Collects a profile name and turns it into the current profile. A text change leads to
 * on_name_changed, which shows or hides ok; ok and Enter both lead to on_ok, which tests the name
 * again before ending the dialog. The profile manager is changed in on_end alone, so a cancelled
 * dialog leaves the profiles as they were.
 */
#include "game/screens/newprofiledlg.h"

#include <string_view>

#include "engine/app/mainframe.h"
#include "engine/base/textutil.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/messagedialog.h"
#include "engine/ui/ui.h"
#include "engine/window/window.h"
#include "game/data/gamehost.h"
#include "game/data/profile.h"
#include "game/data/profilemanager.h"

namespace tev {

ProfileManager* game_profiles()
{
    GameHost* game = GameHost::instance();
    return game ? &game->profiles() : nullptr;
}

bool name_valid(const std::string& name)
{
    // The UTF-8 bytes of U+FFFD itself. A stray byte 0x80 also decodes to U+FFFD, but it is one
    // byte and not these three, so the name is refused.
    constexpr std::string_view replacement = "\xEF\xBF\xBD";
    const std::string_view text(name);
    bool visible = false;
    // The decoder moves pos past what it has read, so the loop has no step of its own.
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = decode_utf8_code_point(text, pos);
        // The decoder answers U+FFFD for a broken sequence; only the character itself is one.
        if (c == 0xFFFD && text.substr(start, pos - start) != replacement)
            return false;
        const bool digit = c >= U'0' && c <= U'9';
        // "Zoé 2" passes, as é is U+00E9; "a_b" fails at the underscore.
        const bool letter = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c >= 0xC0;
        if (!digit && !letter && c != U' ')
            return false;
        visible = visible || c != U' ';
    }
    return visible;
}

NewProfileDlg::NewProfileDlg(bool first, ControlIniter* initer)
    : Dialog(initer),
      m_first(first),
      m_name(CIChild(this, StrCache("name"))),
      m_ok(CIChild(this, StrCache("ok"))),
      m_cancel(CIChild(this, StrCache("cancel")))
{
    sign_deffered(m_ok.m_click, this, [this] { on_ok(); });
    sign_deffered(m_cancel.m_click, this, [this] { end(result_cancel()); });
    sign_deffered(m_name.m_text_changed, this, [this] { on_name_changed(); });
    sign_deffered(m_name.m_entered, this, [this] { on_ok(); });
}

NewProfileDlg::~NewProfileDlg()
{
    // Posted handlers capture this dialog, so its tasks leave the main frame before the controls
    // are taken apart.
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(owner_id(this));
    m_ok.m_click.disconnect_owner(this);
    m_cancel.m_click.disconnect_owner(this);
    m_name.m_text_changed.disconnect_owner(this);
    m_name.m_entered.disconnect_owner(this);
    for (Control* c : {static_cast<Control*>(&m_name), static_cast<Control*>(&m_ok), static_cast<Control*>(&m_cancel)})
        if (c->parent() == this)
            detach(c);
}

void NewProfileDlg::on_attached()
{
    Dialog::on_attached();
    m_cancel.set_hidden(m_first);
    m_ok.hide();
    ProfileManager* profiles = game_profiles();
    if (profiles && profiles->m_profiles.empty())
        m_name.set_text(default_name);
}

void NewProfileDlg::on_name_changed() { m_ok.set_hidden(!name_valid(m_name.text())); }

void NewProfileDlg::on_ok()
{
    // A click and an Enter can both be posted before either runs; the second finds the result set
    // and stops here.
    if (m_result != result_none())
        return;
    // Enter ends the edit box's editing; the player types on after a refused name.
    if (m_name.permanent_focus() && m_name.is_attached())
        m_name.start_editing();
    const std::string typed = m_name.text();
    // Enter gets here even while ok is hidden, so the name is tested again.
    if (!name_valid(typed))
        return;
    ProfileManager* profiles = game_profiles();
    if (profiles && profiles->find(typed)) {
        MessageDialog present(CIIndependent(SkinPath("dialogs.profile_present")));
        present.set_var("profile", typed);
        present.run_modal(this);
        return;
    }
    end(result_ok());
}

void NewProfileDlg::on_end(StrCache result)
{
    ProfileManager* profiles = game_profiles();
    if (result != result_ok() || !profiles)
        return;
    const std::string name = m_name.text();
    // A new profile keeps the window as it is: its own choice of full screen comes with the options.
    if (!profiles->find(name)) {
        profiles->create(name);
        if (Profile* made = profiles->find(name); made && m_ui && m_ui->window())
            made->window.fullscreen = m_ui->window()->fullscreen();
    }
    // Selecting comes before clearing, because m_current must already be the chosen profile when
    // its items go.
    profiles->select(name);
    if (profiles->m_current)
        profiles->m_current->clear_items();
    if (GameHost* game = GameHost::instance())
        game->save_at(SavePoint::profile_created);
}

} // namespace tev
