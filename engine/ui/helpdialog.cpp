#include "engine/ui/helpdialog.h"

#include <algorithm>

#include "engine/app/mainframe.h"
#include "engine/ui/ui.h"

namespace tev {

namespace {

// Distance kept from the parent's edges.
constexpr int margin = 10;
// The box's corner stands this far up and left of the mouse.
constexpr int offset = 20;
// The text's inset inside the box.
constexpr int inset = 2;

} // namespace

HelpDialog::HelpDialog(ControlIniter* initer) : Dialog(initer) {}

HelpDialog::~HelpDialog() = default;

void HelpDialog::read_skin()
{
    static const StrCache k_reference("reference");
    Dialog::read_skin();
    m_text.load(m_path + k_reference);
}

void HelpDialog::set_text(const std::string& text) { m_text.set_text(m_text.text() + text); }

void HelpDialog::draw(Artist& artist)
{
    Control::draw(artist);
    SpriteBase::tick(m_text, clock_ms());
    m_text.draw(artist);
}

bool HelpDialog::on_button(Key key, KeyState state)
{
    if (state == ks_release) {
        end(result_ok());
        return true;
    }
    return Dialog::on_button(key, state);
}

void HelpDialog::on_resized()
{
    Control::on_resized();
    if (!is_attached() || !m_parent)
        return;
    const Vector2<int> mouse = m_parent->mouse_pos();
    const Vector2<int> room = m_parent->size();
    int x = mouse.x - offset;
    int y = mouse.y - offset;
    x += std::max(margin - x, 0);
    y += std::max(margin - y, 0);
    // Last, so a box too large for its parent keeps these margins rather than the others.
    x -= std::max(x + m_size.x + margin - room.x, 0);
    y -= std::max(y + m_size.y + margin - room.y, 0);
    set_position({x, y});
    m_text.set_rect(Recti(inset, inset, m_size.x - 2 * inset, m_size.y - 2 * inset));
}

} // namespace tev
