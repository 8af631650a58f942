#include "game/screens/talkdlg.h"

#include <exception>

#include "engine/app/mainframe.h"
#include "engine/render/artist.h"
#include "engine/sprites/sprite.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/ui.h"

namespace tev {

TalkDlg::TalkDlg(ControlIniter* initer)
    : Dialog(initer),
      m_face(CIChild(this, StrCache("face"))),
      m_balloon(CIChild(this, StrCache("balloon")))
{}

TalkDlg::~TalkDlg()
{
    listen(false);
    detach_from_parent();
    if (m_face.parent() == this)
        detach(&m_face);
}

// ---- filling and running a talk ------------------------------------------------------------

void TalkDlg::add_phrase(const TalkPhrase& phrase)
{
    Phrase copy{phrase, {}};
    try {
        copy.picture = phrase.m_picture.shared();
    } catch (const std::exception&) {
        // The loader has logged why; the phrase shows no picture of its own.
    }
    if (!copy.picture) {
        copy.picture = m_talk_sprite;
        m_talk_sprite = SharedPtr<Sprite>();
    }
    m_phrases.push_back(std::move(copy));
}

StrCache TalkDlg::run(bool wait)
{
    m_reply = StrCache();
    if (m_phrases.empty())
        return StrCache();
    show_phrase(m_phrases.front());
    if (!is_shown())
        set_hidden(false);
    listen(true);
    hold(wait);
    return m_reply;
}

void TalkDlg::hold(bool wait)
{
    const std::size_t left = m_phrases.size();
    const bool need = wait && (left > 1 || (left == 1 && (m_complete || !m_replies.empty())));
    if (!m_exclusive && need) {
        Mainframe* mainframe = Mainframe::instance();
        if (!mainframe || !is_attached())
            return;
        set_exclusive(true);
        set_transparency(tr_none);
        // A dialog taken off the screen could never be clicked through: the wait ends with it. A
        // stopped loop, or a task's error passing through it, leaves the dialog free as well.
        auto let_go = [this] {
            if (m_exclusive)
                set_exclusive(false);
            set_transparency(tr_self);
        };
        try {
            mainframe->run_while([this] { return m_exclusive && is_attached(); });
        } catch (...) {
            let_go();
            throw;
        }
        let_go();
    } else if (m_exclusive && !need) {
        set_exclusive(false);
    }
}

void TalkDlg::next()
{
    if (m_phrases.empty())
        return;
    if (m_phrases.size() == 1 && !m_replies.empty() && m_reply.empty())
        return;
    m_phrases.pop_front();
    m_shown = false;
    if (!m_phrases.empty()) {
        show_phrase(m_phrases.front());
        hold(m_exclusive);
        return;
    }
    if (!is_shown())
        return;
    // Any wait ends with the talk, also one whose phrases were cleared before it was complete.
    hold(false);
    listen(false);
    set_hidden(true);
    static const StrCache k_picture("picture");
    if (Sprite* container = m_balloon.parts().picture_container) {
        container->for_each_child([container](Sprite* child) {
            if (child->name() == k_picture)
                container->remove_child(child);
        });
    }
}

void TalkDlg::choose_reply(StrCache id)
{
    m_reply = id;
    next();
}

void TalkDlg::clear()
{
    bool trimmed = false;
    while (m_phrases.size() > 1) {
        m_phrases.pop_back();
        trimmed = true;
    }
    // The phrase left now waits for a reply: it is laid out again so that its buttons show.
    if (trimmed && m_shown && !m_replies.empty() && m_reply.empty()) {
        m_shown = false;
        show_phrase(m_phrases.front());
    }
    next();
}

bool TalkDlg::can_advance() const
{
    const Sprite* look = m_balloon.sprite().get();
    const SpriteTimer* timer = look ? look->timer() : nullptr;
    return !timer || timer->is_over();
}

// ---- input and drawing -----------------------------------------------------------------------

bool TalkDlg::on_button(Key key, KeyState state)
{
    if (state == ks_press) {
        next();
        return true;
    }
    return Dialog::on_button(key, state);
}

void TalkDlg::on_ui_button(Key key, KeyState state)
{
    (void)key;
    if (state != ks_press || !m_parent)
        return;
    if (hit_test(m_parent->mouse_pos()))
        return;
    if (can_advance())
        next();
}

void TalkDlg::listen(bool on)
{
    if (on) {
        if (m_listening || !m_ui)
            return;
        m_listening = m_ui;
        sign_instant(m_ui->m_key, this, [this](Key key, KeyState state) { on_ui_button(key, state); });
    } else if (m_listening) {
        m_listening->m_key.disconnect_owner(this);
        m_listening = nullptr;
    }
}

void TalkDlg::on_attached()
{
    if (is_shown() && !m_phrases.empty())
        listen(true);
}

void TalkDlg::on_detach()
{
    listen(false);
    Dialog::on_detach();
}

void TalkDlg::draw(Artist& artist)
{
    const int now = clock_ms();
    for (const SharedPtr<Sprite>& arrow : m_arrows) {
        SpriteBase::tick(*arrow, now);
        arrow->draw(artist);
    }
    Control::draw(artist);
}

} // namespace tev
