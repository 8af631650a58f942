/*
 * Lets the player pick, delete or create a profile, with a list box kept beside a vector of names.
 * Attaching fills both from the profile manager; after that, list and button signals arrive as
 * deferred calls that act on the selected index. Accepting only ends the dialog with the ok
 * result, and the end handler then turns the index into a name and hands it to the manager.
 * Deleting and creating each run a nested modal dialog and act only on its ok result.
 */
#include "game/screens/selectprofiledlg.h"

#include "engine/app/mainframe.h"
#include "engine/sprites/sprite.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/messagedialog.h"
#include "game/data/profilemanager.h"
#include "game/screens/newprofiledlg.h"

namespace tev {

namespace {

const Color k_current_line(1.0f, 1.0f, 0.0f, 1.0f);

} // namespace

SelectProfileDlg::SelectProfileDlg(ControlIniter* initer)
    : Dialog(initer),
      m_list(CIChild(this, StrCache("profiles"))),
      m_ok(CIChild(this, StrCache("ok"))),
      m_new(CIChild(this, StrCache("new"))),
      m_delete(CIChild(this, StrCache("delete")))
{
    sign_deffered(m_list.m_selected_changed, this, [this](int) { update_buttons(); });
    sign_deffered(m_list.m_activated, this, [this](int) { accept(); });
    sign_deffered(m_ok.m_click, this, [this] { accept(); });
    sign_deffered(m_new.m_click, this, [this] { on_new(); });
    sign_deffered(m_delete.m_click, this, [this] { on_delete(); });
}

SelectProfileDlg::~SelectProfileDlg()
{
    // Deferred calls still queued under this owner are dropped first, since their lambdas hold a
    // raw pointer to the dialog.
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(owner_id(this));
    m_list.m_selected_changed.disconnect_owner(this);
    m_list.m_activated.disconnect_owner(this);
    m_ok.m_click.disconnect_owner(this);
    m_new.m_click.disconnect_owner(this);
    m_delete.m_click.disconnect_owner(this);
    for (Control* c : {static_cast<Control*>(&m_list), static_cast<Control*>(&m_ok), static_cast<Control*>(&m_new),
                       static_cast<Control*>(&m_delete)})
        if (c->parent() == this)
            detach(c);
}

void SelectProfileDlg::on_attach()
{
    Dialog::on_attach();
    // A dialog run again lists the profiles afresh.
    while (m_list.count() > 0)
        m_list.remove(m_list.count() - 1);
    m_names.clear();
    ProfileManager* profiles = game_profiles();
    if (profiles)
        for (const Profile& p : profiles->m_profiles)
            m_names.push_back(p.name());
    SkinPath item_path = m_list.path();
    item_path.push_back(StrCache("item"));
    for (const std::string& name : m_names) {
        SharedPtr<Sprite> item(create_sprite<Sprite>(item_path));
        if (!item)
            continue;
        const bool current = profiles && name == profiles->m_current_name;
        if (current)
            item->set_color(k_current_line);
        // The name is captured by value, so the line keeps its own text when m_names is changed
        // later. Keys other than "profile" fall through to the dialog's variables.
        item->set_data_provider([this, name](const std::string& key, std::string& value) {
            if (key == "profile") {
                value = name;
                return true;
            }
            return find_var(key, value);
        });
        item->refresh();
        const int at = m_list.append(item);
        if (current)
            m_list.select(at);
    }
    // Called directly because with no current profile no line gets selected here, and ok and
    // delete must still be hidden.
    update_buttons();
    fade_color(Color(1, 1, 1, 0), Color(1, 1, 1, 1), fade_in, false);
}

void SelectProfileDlg::accept()
{
    // Without a line there is nothing to make current: the dialog stays.
    if (m_list.selected() >= 0)
        end(result_ok());
}

void SelectProfileDlg::update_buttons()
{
    const bool none = m_list.selected() < 0;
    m_ok.set_hidden(none);
    m_delete.set_hidden(none);
    // With 7 lines the button shows, with 8 it is hidden; deleting one of 8 brings it back through
    // the call at the end of on_delete.
    m_new.set_hidden(m_list.count() >= most_profiles);
}

void SelectProfileDlg::on_delete()
{
    const int index = m_list.selected();
    if (index < 0 || index >= int(m_names.size()))
        return;
    // A copy, so the name stays valid while the question runs its own modal loop.
    const std::string name = m_names[std::size_t(index)];
    MessageDialog question(CIIndependent(SkinPath("dialogs.profile_delete")));
    question.set_var("profile", name);
    if (question.run_modal(this) != result_ok())
        return;
    if (ProfileManager* profiles = game_profiles())
        profiles->remove(name);
    // The manager tells only of selections: the screen below, which may show the deleted name as
    // the current player's, is told here.
    if (m_parent)
        m_parent->refresh_vars();
    // Name and line go under the same index: deleting index 1 of A, B, C leaves A, C with A
    // selected. That selection alone does not make A current; only on_end tells the manager.
    m_names.erase(m_names.begin() + index);
    m_list.remove(index);
    if (m_list.count() > 0)
        m_list.select(0);
    update_buttons();
}

void SelectProfileDlg::on_new()
{
    // The new dialog runs on the parent, not on this hidden one. Ending with cancel keeps on_end
    // from selecting the old line's profile over the one just created.
    hide();
    Control* parent = m_parent;
    if (parent) {
        NewProfileDlg creation(false, CIIndependent(SkinPath("dialogs.new_profile")));
        if (creation.run_modal(parent) == result_ok())
            end(result_cancel());
    }
    set_hidden(false);
}

void SelectProfileDlg::on_end(StrCache result)
{
    const int index = m_list.selected();
    ProfileManager* profiles = game_profiles();
    if (result == result_ok() && profiles && index >= 0 && index < int(m_names.size()))
        profiles->select(m_names[std::size_t(index)]);
}

} // namespace tev
