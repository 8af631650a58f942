/*
 * Runs a dialog from attachment to result. Attaching clears the result and, for an exclusive
 * dialog, takes the input; end stores a result, announces it and detaches. run_modal wraps that
 * cycle in a nested scheduler loop that watches m_result, so storing the result is what lets the
 * loop finish. The skin's optional colours are painted as plain rectangles before the control's
 * own drawing.
 */
#include "engine/ui/dialog.h"

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/render/artist.h"
#include "engine/skin/skinreader.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"

namespace tev {

namespace {

// Interned once, on first use.
struct ResultIds {
    StrCache none{"none"};
    StrCache modal{"modal"};
    StrCache ok{"ok"};
    StrCache cancel{"cancel"};
};

const ResultIds& ids()
{
    // Built on the first call, so a dialog constructed during static initialisation finds the ids
    // ready too.
    static const ResultIds ids;
    return ids;
}

} // namespace

const StrCache& Dialog::result_none() { return ids().none; }
const StrCache& Dialog::result_modal() { return ids().modal; }
const StrCache& Dialog::result_ok() { return ids().ok; }
const StrCache& Dialog::result_cancel() { return ids().cancel; }

Dialog::Dialog(ControlIniter* initer) : Control(initer), m_result(result_none()) {}

Dialog::~Dialog()
{
    // A deferred end still posted would otherwise reach a dialog that is gone.
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(owner_id(this));
}

void Dialog::read_skin()
{
    static const StrCache k_exclusive("exclusive");
    static const StrCache k_backdrop("backdrop");
    static const StrCache k_body("body");
    static const StrCache k_body_inset("body_inset");
    Control::read_skin();
    read_skin_child(m_path, k_exclusive, m_exclusive);
    // The optional keys are read only when their nodes exist; otherwise the members keep the
    // values they had.
    if (skin_node_exists(m_path + k_backdrop, true))
        read_skin_child(m_path, k_backdrop, m_backdrop);
    if (skin_node_exists(m_path + k_body, true))
        read_skin_child(m_path, k_body, m_body);
    if (skin_node_exists(m_path + k_body_inset, true))
        read_skin_child(m_path, k_body_inset, m_body_inset);
}

void Dialog::draw(Artist& artist)
{
    if ((m_backdrop.a > 0.0f || m_body.a > 0.0f) && m_ui) {
        const Color& tint = artist.global_color();
        const auto tinted = [&tint](const Color& c) { return Color(c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a); };
        artist.reset_state();
        if (m_backdrop.a > 0.0f) {
            // The screen in local units: the root's rectangle, seen from here.
            Vector2<int> origin(0, 0);
            to_screen(origin);
            const Recti screen = m_ui->root()->local_rect();
            // Subtracting the dialog's screen origin undoes its offset: at (100, 50) on an 800 x
            // 600 root at (0, 0) the rectangle is (-100, -50, 800, 600).
            artist.fill_rect(Recti(screen.x - origin.x, screen.y - origin.y, screen.width, screen.height),
                             tinted(m_backdrop));
        }
        // The size must exceed both insets together, or the rectangle would be empty or negative.
        // A 200 x 100 dialog with inset 8 fills (8, 8, 184, 84).
        if (m_body.a > 0.0f && m_size.x > 2 * m_body_inset && m_size.y > 2 * m_body_inset)
            artist.fill_rect(Recti(m_body_inset, m_body_inset, m_size.x - 2 * m_body_inset, m_size.y - 2 * m_body_inset),
                             tinted(m_body));
    }
    Control::draw(artist);
}

void Dialog::on_attach()
{
    Control::on_attach();
    // Without this reset a dialog shown a second time would still hold its old result, and end
    // would ignore the new one.
    m_result = result_none();
    if (m_exclusive)
        grab_input();
}

void Dialog::on_detach()
{
    // release_input does nothing without a UI, so it comes before the base class handles the
    // detachment.
    if (m_exclusive)
        release_input();
    Control::on_detach();
}

bool Dialog::on_button(Key key, KeyState state) { return Control::on_button(key, state) || m_exclusive; }

bool Dialog::on_char(char32_t c)
{
    (void)c;
    return m_exclusive;
}

void Dialog::grab_input()
{
    if (!m_ui)
        return;
    m_ui->set_capture(this, 0);
    m_ui->add_key_listener(this);
    m_ui->set_focus(this);
}

void Dialog::release_input()
{
    if (!m_ui)
        return;
    // Focus that has already moved to another control is left there.
    if (m_ui->focus() == this)
        m_ui->set_focus(nullptr);
    m_ui->remove_key_listener(this);
    m_ui->release_capture(this);
}

void Dialog::set_exclusive(bool exclusive)
{
    if (exclusive == m_exclusive)
        return;
    // On a detached dialog only the flag changes; on_attach reads it and grabs the input then.
    m_exclusive = exclusive;
    if (!is_attached())
        return;
    if (exclusive)
        grab_input();
    else
        release_input();
}

void Dialog::end(StrCache result)
{
    if (m_result != result_none() || result == result_none())
        return;
    // Stored before the handlers run, so a nested call of end from on_end or from m_ended returns
    // at the check above.
    m_result = result;
    on_end(result);
    m_ended.emit(result);
    // A handler may have detached the dialog already.
    if (is_attached())
        detach_from_parent();
}

StrCache Dialog::run_modal(Control* parent)
{
    if (is_attached()) {
        log_error("Unable to attach modal attached dialog!", __FILE__, __LINE__);
        return m_result;
    }
    parent->attach(this);
    try {
        if (Mainframe* mainframe = Mainframe::instance())
            mainframe->run_while([this] { return m_result == result_none(); });
    } catch (...) {
        if (is_attached())
            detach_from_parent();
        throw;
    }
    // Reached without a result when the loop stopped early or there is no Mainframe; end then also
    // detaches the dialog.
    if (m_result == result_none())
        end(result_cancel());
    return m_result;
}

} // namespace tev
