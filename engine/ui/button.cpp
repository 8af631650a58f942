/*
 * Reads hot keys and help text from the skin, registers the control as a key listener while it has
 * hot keys, and answers a hot key press by emitting the click signal itself.
 */
#include "engine/ui/button.h"

#include "engine/base/tstream.h"
#include "engine/skin/skinreader.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/helpdialog.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"

namespace tev {

Button::Button(ControlIniter* initer) : Control(initer)
{
    // The call is virtual, so a derived class's show_help serves the right click too.
    m_right_click = [this] { show_help(); };
}

void Button::read_skin()
{
    static const StrCache k_keys("keys"), k_help("help");
    Control::read_skin();
    std::string text;
    read_skin_child(m_path, k_keys, text);
    // Cleared so that a second read replaces the keys; a key named twice is held once.
    m_keys.clear();
    StringStream list(text);
    TStream& s = list.stream();
    // The opening brace, taken as it comes.
    s.next_token();
    while (!s.is("}")) {
        Key key = key_none;
        s >> key;
        m_keys.insert(key);
    }
    read_skin_child(m_path, k_help, m_help);
}

bool Button::on_button(Key key, KeyState state)
{
    if (state == ks_press && m_keys.contains(key)) {
        m_click.emit();
        return true;
    }
    return Control::on_button(key, state);
}

void Button::on_attach()
{
    Control::on_attach();
    if (!m_keys.empty() && m_ui)
        m_ui->add_key_listener(this);
}

void Button::on_detach()
{
    // m_ui is still set here: Control's detach pass clears it after this call.
    if (!m_keys.empty() && m_ui)
        m_ui->remove_key_listener(this);
    Control::on_detach();
}

void Button::show_help()
{
    if (m_help.empty() || !m_ui || !m_ui->root())
        return;
    static const SkinPath help_node("ui.help_dialog");
    HelpDialog dialog{CIIndependent(help_node)};
    dialog.set_text(m_help);
    dialog.run_modal(m_ui->root());
}

} // namespace tev
