#pragma once

// The developer console: a list of the lines logged on the "out" channel (at most 64, oldest
// first) and an input line whose entered text is echoed on "out" behind "> " and sent on the
// "command" channel, where the game's console commands listen. Its message listener exists
// exactly while it is attached.
//
// Failures: a command listener's exception is answered on "out" ("> error: " and its message, or
// "> error: unknown") and the console stays usable. A "message" node that gives no text sprite is
// logged and the line skipped.

#include <string>

#include "engine/ui/dialog.h"
#include "engine/ui/editbox.h"
#include "engine/ui/listbox.h"

namespace tev {

class ConsoleDialog : public Dialog {
public:
    static constexpr int max_lines = 64;

    explicit ConsoleDialog(ControlIniter* initer);
    ~ConsoleDialog() override;

    // As a dialog's, then the listener is registered (none while the program shuts down).
    void on_attach() override;
    void on_detach() override;

    // Posted after the input's Enter: echoes the line and sends it as a command. An input with
    // permanent focus goes on editing.
    void on_command();
    void on_message(const std::string& channel, const std::string& message);

    const ListBox& messages() const { return m_messages; }
    EditBox& input() { return m_input; }
    int listener() const { return m_listener; }

protected:
    ListBox m_messages;
    EditBox m_input;
    // The id of the listener while attached; -1 when the program was shutting down then.
    int m_listener = 0;

private:
    void drop_listener();

    bool m_listening = false;
};

} // namespace tev
