#pragma once

// The head-up panel at the top of every play screen: the menu button, a caption the screen
// chooses (the text variable "caption"), the player's gold as a number that counts towards the
// current profile's gold, and a gold icon that can play an arrival state. The panel listens to no
// signal: it reads the profile's gold whenever it is drawn, and shows it at once (no counting)
// when attached or when its visibility changes.
//
// Skin (the panel's node, "panels.main" for the play frames): the Control keys, the children
// "menu" (a button) and "caption" (a control), the text sprite "gold" and the sprite value "gems".
//
// Ownership: the play frame holds the panel by value; the panel holds its children by value. The
// button's click reaches m_menu through a deferred call owned by the panel.
//
// Failures: a node without "gems" is logged when the skin is read; the panel then draws no icon
// and play_gold_arrival does nothing. Without a current profile the gold shown is 0.

#include <string>

#include "engine/base/sharedptr.h"
#include "engine/base/signal.h"
#include "engine/sprites/textsprite.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "engine/ui/tardycounter.h"

namespace tev {

class Sprite;

class MainPanel : public Control {
public:
    explicit MainPanel(ControlIniter* initer);
    ~MainPanel() override;

    // Sets the caption control's text variable "caption"; the same text refreshes nothing.
    void set_caption(const std::string& text);
    // The icon's state field "state" to 1, when the icon has a logic.
    void play_gold_arrival();
    // The number shown is still moving towards the gold last read.
    bool is_counting() const { return m_gold.m_value != m_gold.m_target; }
    // Hides (or shows) the icon and the number; a dead sprite is left alone.
    void set_gold_hidden(bool hidden);

    Button& menu_button() { return m_menu_button; }
    Control& caption() { return m_caption; }
    TextSprite& gold_text() { return m_gold_text; }
    const SharedPtr<Sprite>& gems() const { return m_gems; }
    const TardyCounter& gold() const { return m_gold; }

    // ---- Control ---------------------------------------------------------------------------
    // The panel's sprite, the icon at the millisecond clock, the counter stepped, the number.
    void draw(Artist& artist) override;
    void on_visible_changed(bool visible) override;
    void on_attach() override;
    // The Control keys, then "gems" and "gold".
    void read_skin() override;

    // Emitted once per click of the menu button, after the click's own handling.
    Socket<void()> m_menu;

private:
    void on_menu_click();
    // Value and target both at the profile's gold.
    void show_gold_at_once();

    Button m_menu_button;
    Control m_caption;
    TextSprite m_gold_text;
    SharedPtr<Sprite> m_gems;
    TardyCounter m_gold;
};

// The current profile's gold; 0 without a current profile.
int current_gold();

} // namespace tev
