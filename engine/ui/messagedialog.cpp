/*
 * Builds the dialog's buttons from its skin node and ties each click to ending the dialog. Each
 * button is held by a shared handle in m_buttons and also listed as a child, so the two have to
 * change together: a skin read fills both, and drop_buttons empties both.
 */
#include "engine/ui/messagedialog.h"

#include <algorithm>

#include "engine/skin/skinreader.h"
#include "engine/ui/controliniter.h"

namespace tev {

namespace {

const StrCache& legend_id()
{
    static const StrCache id("legend");
    return id;
}

} // namespace

MessageDialog::MessageDialog(ControlIniter* initer) : Dialog(initer), m_legend(CIChild(this, legend_id())) {}

MessageDialog::~MessageDialog()
{
    // The children leave the list here, before the members they point to are destroyed.
    drop_buttons();
    if (has_child(&m_legend))
        detach(&m_legend);
}

bool MessageDialog::has_child(const Control* c) const
{
    return std::find(m_children.begin(), m_children.end(), c) != m_children.end();
}

void MessageDialog::drop_buttons()
{
    for (const SharedPtr<Button>& button : m_buttons) {
        if (has_child(button.get()))
            detach(button.get());
    }
    m_buttons.clear();
}

void MessageDialog::read_skin()
{
    Dialog::read_skin();
    // Buttons of an earlier read would stand twice under the new ones.
    drop_buttons();
    for (SkinChildIterator it(m_path, "button"); it.valid(); it.next()) {
        SharedPtr<Button> button(new Button(nullptr));
        button->set_path(it.path());
        // Copied into the handler, because the iterator has moved on by the time a click arrives.
        const StrCache id = it.id();
        sign_deffered(button->m_click, this, [this, id] { end(id); });
        m_buttons.push_back(button);
        attach(button.get());
    }
}

void FadeMessageDialog::on_attached()
{
    MessageDialog::on_attached();
    fade_color(Color(1.0f, 1.0f, 1.0f, 0.0f), Color(1.0f, 1.0f, 1.0f, 1.0f), 1000, false);
}

} // namespace tev
