#include "game/screens/mainpanel.h"

#include <exception>

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/base/textutil.h"
#include "engine/sprites/sprite.h"
#include "engine/ui/controliniter.h"
#include "game/data/profile.h"

namespace tev {

namespace {

const StrCache k_state("state");

// Sets the sprite's own visibility (0 shown, 1 hidden) unless it is dead or already so.
void set_shown(Sprite& sprite, bool hidden)
{
    const i32 want = hidden ? 1 : 0;
    if (sprite.is_dead() || sprite.visibility() == want)
        return;
    sprite.set_hidden(hidden);
    sprite.update_visible();
}

} // namespace

int current_gold()
{
    const Profile* profile = Profile::current();
    return profile ? profile->m_gold[ct_gold] : 0;
}

MainPanel::MainPanel(ControlIniter* initer)
    : Control(initer),
      m_menu_button(CIChild(this, StrCache("menu"))),
      m_caption(CIChild(this, StrCache("caption")))
{
    sign_deffered(m_menu_button.m_click, this, [this] { on_menu_click(); });
}

MainPanel::~MainPanel()
{
    m_menu_button.m_click.disconnect_owner(this);
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(owner_id(this));
    detach_from_parent();
}

void MainPanel::on_menu_click() { m_menu.emit(); }

void MainPanel::read_skin()
{
    Control::read_skin();
    static const StrCache k_gems("gems");
    static const StrCache k_gold("gold");
    SkinPath path = m_path;
    path.push_back(k_gems);
    SharedPtr<Sprite> gems;
    try {
        gems = SharedPtr<Sprite>(create_sprite<Sprite>(path));
    } catch (const std::exception&) {
        // The skin has logged what is missing.
    }
    if (!gems)
        log_error(m_path.str() + ": no \"gems\" sprite; the panel shows no gold icon.", __FILE__, __LINE__);
    if (gems != m_gems)
        m_gems = gems;
    path.pop_back();
    path.push_back(k_gold);
    m_gold_text.load(path);
}

void MainPanel::set_caption(const std::string& text) { m_caption.set_var("caption", text); }

void MainPanel::play_gold_arrival()
{
    if (m_gems && m_gems->logic())
        m_gems->set_state(k_state, 1);
}

void MainPanel::set_gold_hidden(bool hidden)
{
    if (m_gems)
        set_shown(*m_gems, hidden);
    set_shown(m_gold_text, hidden);
}

void MainPanel::draw(Artist& artist)
{
    Control::draw(artist);
    if (m_gems) {
        SpriteBase::tick(*m_gems, clock_ms());
        m_gems->draw(artist);
    }
    m_gold.update(current_gold());
    m_gold_text.set_text(int_to_string(m_gold.m_value));
    m_gold_text.draw(artist);
}

void MainPanel::show_gold_at_once()
{
    m_gold.m_value = current_gold();
    m_gold.m_target = m_gold.m_value;
    m_gold.m_delta = 0;
}

void MainPanel::on_attach()
{
    Control::on_attach();
    show_gold_at_once();
}

void MainPanel::on_visible_changed(bool visible)
{
    Control::on_visible_changed(visible);
    show_gold_at_once();
}

} // namespace tev
