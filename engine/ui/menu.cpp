/*
 * Lays out a row or column of option sprites, follows the mouse over them and opens submenus. A
 * submenu is held by its option but hangs on the UI root while the menu is attached; on_click
 * shows it at its option's edge and connects its m_selected to this menu, so that a choice climbs
 * one menu at a time to the outermost. hide_submenus undoes both the showing and the connection,
 * and runs before another submenu opens. Drawing, hover and hit tests walk m_options directly.
 */
#include "engine/ui/menu.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/app/mainframe.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/sprite.h"
#include "engine/ui/skinlist.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"

namespace tev {

namespace {

constexpr unsigned hover_bit = Control::vf_pointed;

// Toward zero, held inside the int range.
int trunc_int(float v)
{
    // Only NaN differs from itself, and converting it to int would be undefined.
    if (!(v == v))
        return 0;
    // The clamp works in double, which holds both int limits exactly; float would round 2147483647
    // up to 2147483648, which no longer fits.
    return static_cast<int>(std::clamp(std::trunc(double(v)), double(std::numeric_limits<int>::min()),
                                       double(std::numeric_limits<int>::max())));
}

Menu* as_menu(const SharedPtr<Control>& c) { return dynamic_cast<Menu*>(c.get()); }

} // namespace

Menu::Menu(ControlIniter* initer) : Control(initer)
{
    sign_instant(m_click, this, [this] { on_click(); });
}

Menu::~Menu()
{
    // Attached or not, nothing may reach this menu once it is gone: its own on_detach will not
    // run, so the connections and posted calls go here.
    m_dying = true;
    hide_submenus();
    if (is_attached()) {
        detach_submenus();
        if (m_ui)
            m_ui->m_key.disconnect_owner(this);
    }
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(owner_id(this));
}

// ---- skin ------------------------------------------------------------------------------------

void Menu::read_skin()
{
    static const StrCache k_auto_size("auto_size"), k_style("style"), k_option("option"), k_sprite("sprite"),
        k_submenu("submenu");
    Control::read_skin();
    SkinPath p(m_path);
    read_skin_child(p, k_auto_size, m_auto_size);
    read_skin_child(p, k_style, m_style);
    SkinKey option_key(p, k_option);
    for (const StrCache& id : required_child_ids(p)) {
        // Narrows p to this option until the end of the pass, so the sprite and submenu reads
        // below are relative to it.
        SkinKey child(p, id);
        // A child with a value of its own is the sprite that options made in code start from
        // ("option.sprite"), not an option.
        if (Skin::instance()->find_node(p, true))
            continue;
        Option option;
        option.id = id;
        read_skin_child(p, k_sprite, option.sprite);
        SkinKey submenu_key(p, k_submenu);
        std::string text;
        read_skin_text(p, text);
        // The text only decides whether there is a submenu; the new menu is built from the path p.
        if (!text.empty()) {
            CIIndependent initer(p);
            option.submenu = SharedPtr<Control>(new Menu(initer));
        }
        m_options.push_back(std::move(option));
    }
}

// ---- options ---------------------------------------------------------------------------------

void Menu::add_option(StrCache id, const SharedPtr<Sprite>& sprite, std::function<void()> handler)
{
    m_options.push_back(Option{id, sprite, nullptr, std::move(handler)});
    layout();
}

void Menu::add_submenu(StrCache id, const SharedPtr<Sprite>& sprite, const SharedPtr<Control>& submenu)
{
    m_options.push_back(Option{id, sprite, submenu, {}});
    layout();
    // A menu already attached has to bring the newcomer into the tree itself; otherwise on_attach
    // does so for all submenus.
    if (submenu && is_attached() && m_ui) {
        submenu->hide();
        m_ui->root()->attach(submenu.get());
    }
}

Control* Menu::submenu(StrCache id) const
{
    for (const Option& o : m_options) {
        if (o.id == id)
            return o.submenu.get();
    }
    return nullptr;
}

void Menu::clear()
{
    // Both calls walk m_options, so they must run before it is emptied, or submenus would stay
    // connected and in the tree.
    hide_submenus();
    detach_submenus();
    m_options.clear();
}

void Menu::detach_submenus()
{
    for (const Option& o : m_options) {
        if (o.submenu && o.submenu->parent())
            o.submenu->detach_from_parent();
    }
}

void Menu::hide_submenus()
{
    for (const Option& o : m_options) {
        if (!o.submenu)
            continue;
        // The recursion closes the whole chain, deepest menu first. Disconnecting here lets
        // on_click connect again without a second connection piling up.
        if (Menu* sub = as_menu(o.submenu)) {
            sub->m_selected.disconnect_owner(this);
            sub->hide_submenus();
        }
        o.submenu->hide();
    }
}

// ---- layout and hit tests --------------------------------------------------------------------

void Menu::layout()
{
    int advance = 0;
    int extent = 0;
    for (const Option& o : m_options) {
        Sprite* s = o.sprite.get();
        if (!s)
            continue;
        // Two sprites of 40 by 20 with pivot (20, 10) in a horizontal menu are placed at (20, 10)
        // and (60, 10). option_rect takes the pivot off again, so their rectangles start at x 0
        // and 40, and an auto-sized menu becomes 80 by 20.
        const Vector2<float> pivot = s->pivot();
        Vector2<float> pos;
        if (m_style == horizontal) {
            pos = Vector2<float>(float(trunc_int(pivot.x) + advance), float(trunc_int(pivot.y)));
            advance += round_int(s->size().x);
            extent = std::max(extent, round_int(s->size().y));
        } else {
            pos = Vector2<float>(float(trunc_int(pivot.x)), float(advance + trunc_int(pivot.y)));
            extent = std::max(extent, round_int(s->size().x));
            advance += round_int(s->size().y);
        }
        if (pos != s->position()) {
            s->set_position(pos);
            s->invalidate();
        }
    }
    if (!m_auto_size)
        return;
    if (m_style == horizontal)
        m_sx = advance, m_sy = extent;
    else
        m_sx = extent, m_sy = advance;
    update_layout(false);
}

Recti Menu::option_rect(const Option& option)
{
    // The option must have a sprite: option_at checks this first, and on_click passes only what
    // option_at returned.
    const Sprite& s = *option.sprite;
    return Recti(trunc_int(-s.pivot().x) + trunc_int(s.position().x), trunc_int(-s.pivot().y) + trunc_int(s.position().y),
                 trunc_int(s.size().x), trunc_int(s.size().y));
}

const Menu::Option* Menu::option_at(const Vector2<int>& p) const
{
    // Where sprites overlap, the earlier option wins.
    for (const Option& o : m_options) {
        if (o.sprite && option_rect(o).contains(p))
            return &o;
    }
    return nullptr;
}

Control* Menu::find_submenu_at(const Vector2<int>& p) const
{
    // The same p serves every depth, because submenus of submenus hang on the root too and not on
    // the menu that opens them.
    for (const Option& o : m_options) {
        if (!o.submenu)
            continue;
        if (o.submenu->hit_test(p))
            return o.submenu.get();
        if (Menu* sub = as_menu(o.submenu)) {
            if (Control* found = sub->find_submenu_at(p))
                return found;
        }
    }
    return nullptr;
}

// ---- input -----------------------------------------------------------------------------------

void Menu::on_click()
{
    const Option* option = option_at(mouse_pos());
    if (!option)
        return;
    // Copies: a handler may change the options.
    const StrCache id = option->id;
    if (!option->submenu) {
        std::function<void()> handler = option->handler;
        hide_submenus();
        if (handler)
            handler();
        m_selected.emit(id);
        return;
    }
    SharedPtr<Control> sub = option->submenu;
    hide_submenus();
    const Recti r = option_rect(*option);
    // An option at (40, 0) of 40 by 20 opens its submenu at (40, 19) below a horizontal menu, or
    // at (79, 0) beside a vertical one. Sharing the last pixel row or column leaves no gap between
    // the two.
    Vector2<int> anchor = m_style == horizontal ? Vector2<int>(r.x, r.y + r.height - 1)
                                                : Vector2<int>(r.x + r.width - 1, r.y);
    to_screen(anchor);
    sub->set_hidden(false);
    sub->set_position(anchor);
    // Posted rather than called at once, so hide_submenus does not disconnect the submenu's signal
    // while it is still being emitted.
    if (Menu* menu = as_menu(sub))
        sign_deffered(menu->m_selected, this, [this](StrCache chosen) { on_submenu_selected(chosen); });
}

void Menu::on_submenu_selected(StrCache id)
{
    // Drops a choice that arrives while the destructor is taking the submenus down.
    if (m_dying)
        return;
    hide_submenus();
    m_selected.emit(id);
}

void Menu::on_ui_key(Key key, KeyState state)
{
    (void)state;
    if (!visible() || key > 6 || !m_ui)
        return;
    Vector2<int> in_root = m_ui->mouse_position();
    m_ui->root()->to_local(in_root);
    // A key over a submenu at any depth is that submenu's business, so the chain stays open.
    if (find_submenu_at(in_root))
        return;
    const Option* option = option_at(mouse_pos());
    // Over the option whose submenu is showing, nothing closes here; on_click hides it and shows
    // it anew.
    if (option && option->submenu && option->submenu->is_shown())
        return;
    hide_submenus();
}

void Menu::on_mouse_move(const Vector2<int>& p)
{
    (void)p;
    update_hover();
}

void Menu::update_hover() { set_option_hover(option_at(mouse_pos())); }

void Menu::set_option_hover(const Option* hovered)
{
    // Every sprite is written, so the previous hover goes out without being remembered, and null
    // clears them all.
    for (const Option& o : m_options) {
        if (o.sprite)
            o.sprite->set_state_bits(hover_bit, &o == hovered ? hover_bit : 0u);
    }
}

void Menu::on_mouse_leave()
{
    set_option_hover(nullptr);
    Control::on_mouse_leave();
}

// ---- drawing and the tree ----------------------------------------------------------------------

void Menu::draw(Artist& artist)
{
    Control::draw(artist);
    const int now = clock_ms();
    for (const Option& o : m_options) {
        if (!o.sprite)
            continue;
        // One clock reading serves all options, so their sprites advance to the same moment.
        SpriteBase::tick(*o.sprite, now);
        o.sprite->draw(artist);
    }
}

void Menu::on_attach()
{
    Control::on_attach();
    if (m_ui)
        sign_instant(m_ui->m_key, this, [this](Key key, KeyState state) { on_ui_key(key, state); });
    layout();
    for (const Option& o : m_options) {
        if (!o.submenu || !m_ui)
            continue;
        // Hidden before it joins the root, so that it does not appear until its option is clicked.
        o.submenu->hide();
        m_ui->root()->attach(o.submenu.get());
    }
}

void Menu::on_detach()
{
    // Submenus are children of the root, so they would stay in the tree after this menu left if
    // they were not detached by hand.
    hide_submenus();
    detach_submenus();
    if (m_ui)
        m_ui->m_key.disconnect_owner(this);
    Control::on_detach();
}

void Menu::on_resized()
{
    Control::on_resized();
    layout();
}

} // namespace tev
