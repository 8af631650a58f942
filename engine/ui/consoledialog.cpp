/*
 * Connects an input line to the debug message channels and shows what comes back. An entered line
 * is echoed on "out" and sent on "command"; this dialog's own listener hears the echo and
 * on_message turns it into a list line, as it does with other "out" messages.
 */
#include "engine/ui/consoledialog.h"

#include <exception>

#include "engine/base/exception.h"
#include "engine/base/log.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/textsprite.h"
#include "engine/ui/controliniter.h"

namespace tev {

namespace {
const StrCache& k_messages()
{
    static const StrCache id("messages");
    return id;
}
const StrCache& k_input()
{
    static const StrCache id("input");
    return id;
}
} // namespace

ConsoleDialog::ConsoleDialog(ControlIniter* initer)
    : Dialog(initer), m_messages(CIChild(this, k_messages())), m_input(CIChild(this, k_input()))
{
    sign_deffered(m_input.m_entered, this, [this] { on_command(); });
}

ConsoleDialog::~ConsoleDialog()
{
    m_input.m_entered.disconnect_owner(this);
    // Destroyed while attached: the detach that follows runs no override of this class.
    drop_listener();
}

void ConsoleDialog::drop_listener()
{
    // The flag decides, not the id: m_listener starts at 0, which passes for a valid id, and keeps
    // its number after removal.
    if (m_listening)
        remove_debug_listener(m_listener);
    m_listening = false;
}

void ConsoleDialog::on_attach()
{
    Dialog::on_attach();
    drop_listener();
    m_listener = add_debug_listener(
        [this](const std::string& channel, const std::string& message) { on_message(channel, message); });
    m_listening = m_listener >= 0;
}

void ConsoleDialog::on_detach()
{
    drop_listener();
    Dialog::on_detach();
}

void ConsoleDialog::on_command()
{
    const std::string command = m_input.text();
    // Cleared before the broadcasts, so a command that fills the input itself is not wiped
    // afterwards.
    m_input.set_text(std::string());
    // Enter ends the input's editing; a console line that keeps the focus takes the next line too.
    if (m_input.permanent_focus() && m_input.is_attached())
        m_input.start_editing();
    broadcast_debug_message("out", "> " + command);
    // Tested after the echo: Enter on an empty line still shows "> ".
    if (command.empty())
        return;
    try {
        broadcast_debug_message("command", command);
    } catch (const std::exception& e) {
        broadcast_debug_message("out", std::string("> error: ") + e.what());
    } catch (...) {
        broadcast_debug_message("out", "> error: unknown");
    }
}

void ConsoleDialog::on_message(const std::string& channel, const std::string& message)
{
    static const StrCache k_message("message");
    if (channel != "out")
        return;
    SharedPtr<Sprite> line(create_sprite<TextSprite>(m_path + k_message));
    auto* text = static_cast<TextSprite*>(line.get());
    if (!text) {
        log_error("Console line skipped: \"" + (m_path + k_message).str() + "\" gives no text sprite.", __FILE__,
                  __LINE__);
        return;
    }
    text->set_text(message);
    // Removed before the append, so 64 lines become 63 and then 64 again, and the index from
    // append stays right.
    if (m_messages.count() >= max_lines)
        m_messages.remove(0);
    const int index = m_messages.append(line);
    m_messages.ensure_visible(index);
}

} // namespace tev
