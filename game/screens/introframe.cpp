#include "game/screens/introframe.h"

#include <string>

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/sprites/imagesprite.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/ui.h"

namespace tev {

IntroFrame::IntroFrame(ControlIniter* initer) : Frame(initer) {}

IntroFrame::~IntroFrame() { detach_from_parent(); }

ImageSprite* IntroFrame::image() const { return dynamic_cast<ImageSprite*>(sprite().get()); }

void IntroFrame::read_skin()
{
    Frame::read_skin();
    if (sprite() && !image())
        log_error("Intro frame " + m_path.str() + ": its sprite is not an image sprite; no picture shows.", __FILE__,
                  __LINE__);
}

void IntroFrame::set_image(const ResHandle<Texture>& picture)
{
    ImageSprite* shown = image();
    if (!shown || shown->texture() == picture)
        return;
    // set_texture invalidates the sprite, so it is laid out again for the picture.
    shown->set_texture(picture);
}

void IntroFrame::leave()
{
    FrameManager* manager = m_manager;
    if (!manager || !manager->contains(this))
        return;
    const int fade = manager->is_fading() ? clock_ms() - manager->fade_start() : leave_fade;
    manager->pop(this, FrameFade::black_fade(fade, 0).set_replace());
}

bool IntroFrame::on_button(Key key, KeyState state)
{
    (void)key;
    (void)state;
    leave();
    return true;
}

void IntroFrame::start_showing()
{
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->add_task([this] { leave(); }, owner_id(this), show_time, Mainframe::run_once);
}

void IntroFrame::on_attached()
{
    Frame::on_attached();
    if (m_ui)
        m_ui->add_key_listener(this);
    // The picture's time counts from the first frame that shows it: a slow first draw (a busy
    // machine, the first texture upload) must not eat the logo.
    if (m_ui && m_ui->can_present()) {
        sign_instant(m_ui->m_presented, this, [this] {
            m_ui->m_presented.disconnect_owner(this);
            start_showing();
        });
    } else {
        start_showing();
    }
}

void IntroFrame::on_detach()
{
    if (m_ui) {
        m_ui->m_presented.disconnect_owner(this);
        m_ui->remove_key_listener(this);
    }
    Frame::on_detach();
}

} // namespace tev
