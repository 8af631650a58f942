#pragma once

// A bar or column of options, each drawn by its own sprite and named by an id. An option either
// reports a selection (after its handler, when it has one) or opens a submenu, itself a Menu.
// Submenus are not children of their menu: while the menu is attached they hang hidden on the
// UI's root control and open at their option's screen anchor. A choice in a submenu travels up
// the chain one posted task per level, so the top menu's selection signal hears every choice.
//
// Ownership: the menu owns its options (sprites, submenus and handlers through shared handles and
// values). It attaches its submenus to the root while it is attached and detaches them with
// itself, on clear and when destroyed.
//
// Failures: skin reads throw the skin's errors ("node not found [...]"). A menu destroyed while
// attached drops its connections and posted calls itself, since its own on_detach no longer runs.

#include <functional>
#include <vector>

#include "engine/base/strcache.h"
#include "engine/ui/control.h"

namespace tev {

class Menu : public Control {
public:
    enum Style : int { horizontal = 0, vertical = 1 };

    struct Option {
        StrCache id;
        // An option without a sprite takes no room, is never hit and is not drawn.
        SharedPtr<Sprite> sprite;
        // Null for a plain option; a Menu otherwise.
        SharedPtr<Control> submenu;
        std::function<void()> handler;
    };

    explicit Menu(ControlIniter* initer);
    ~Menu() override;

    // The Control keys, "auto_size", "style", then one option per child of "option" that has no
    // value of its own (one that has is a sprite for options made in code) ("sprite",
    // and "submenu": a non-empty value makes a menu on that node). Appends to the options.
    void read_skin() override;
    void draw(Artist& artist) override;
    void on_mouse_leave() override;
    void on_mouse_move(const Vector2<int>& p) override;
    void on_unfocus() override {}
    void on_attach() override;
    void on_detach() override;
    void on_resized() override;

    // Both lay out; a submenu added to an attached menu goes hidden onto the root.
    void add_option(StrCache id, const SharedPtr<Sprite>& sprite, std::function<void()> handler);
    void add_submenu(StrCache id, const SharedPtr<Sprite>& sprite, const SharedPtr<Control>& submenu);
    // The first option's of that id; null for a plain option or an unknown id.
    Control* submenu(StrCache id) const;
    // Hides and detaches the submenus, then drops every option. No layout.
    void clear();
    // Packs the option sprites edge to edge from the origin; with auto_size the menu takes their
    // bounding size.
    void layout();
    // Drops this menu's connections on its submenus and hides them, recursively.
    void hide_submenus();
    // The first option whose sprite rectangle holds the local point; null when none does.
    const Option* option_at(const Vector2<int>& p) const;
    // The open submenu (or one of its own, recursively) under a point in the root's coordinates.
    Control* find_submenu_at(const Vector2<int>& p) const;

    // A completed left click: opens the option's submenu below (horizontal) or right of
    // (vertical) the option, or reports a plain option.
    void on_click();
    void on_submenu_selected(StrCache id);
    // Any mouse key outside the open submenus and their option closes them.
    void on_ui_key(Key key, KeyState state);
    // Hover bit 2 on the option under the mouse, cleared on the others.
    void update_hover();

    const std::vector<Option>& options() const { return m_options; }
    Style style() const { return m_style; }
    void set_style(Style style) { m_style = style; }
    bool auto_size() const { return m_auto_size; }
    void set_auto_size(bool on) { m_auto_size = on; }

    Socket<void(StrCache)> m_selected;

private:
    // The option's rectangle in the menu's coordinates.
    static Recti option_rect(const Option& option);
    void detach_submenus();
    void set_option_hover(const Option* hovered);

    std::vector<Option> m_options;
    Style m_style = horizontal;
    bool m_auto_size = false;
    // Set by the destructor: posted calls it flushes find a menu that is going away.
    bool m_dying = false;
};

TStream& operator<<(TStream& s, Menu::Style v);
TStream& operator>>(TStream& s, Menu::Style& v);

} // namespace tev

TEV_TYPE_NAME(tev::Menu::Style, "enum tev::Menu::Style");
