/*
 * Builds the two stock fade curves and keeps a frame's music request in step with the manager that
 * last pushed it. Reading the skin only stores the request, which is heard once push calls
 * update_music; set_music also asks the manager to choose again.
 */
#include "engine/ui/frame.h"

#include <string>

#include "engine/skin/skinreader.h"
#include "engine/ui/framemanager.h"

namespace tev {

FrameFade FrameFade::black_fade(int out_ms, int in_ms)
{
    FrameFade fade;
    if (out_ms > 0 || in_ms > 0) {
        fade.colors.set_key(0.0f, Color(1, 1, 1, 1));
        // With 300 and 200 the keys stand at 0, 0.3 and 0.5 seconds.
        fade.colors.set_key(out_ms * 0.001f, Color(0, 0, 0, 1));
        fade.colors.set_key((out_ms + in_ms) * 0.001f, Color(0, 0, 0, 0));
    }
    return fade;
}

FrameFade FrameFade::cross_fade(int ms)
{
    FrameFade fade;
    if (ms > 0) {
        fade.colors.set_key(0.0f, Color(1, 1, 1, 1));
        fade.colors.set_key(ms * 0.001f, Color(1, 1, 1, 0));
    }
    return fade;
}

Frame::Frame(ControlIniter* initer) : Control(initer) {}

Frame::~Frame() = default;

void Frame::read_skin()
{
    static const StrCache k_music("music");
    Control::read_skin();
    std::string name;
    read_skin_child(m_path, k_music, name);
    if (name == "empty")
        return;
    m_music.valid = true;
    m_music.request.position_ms = -2;
    // Reading the skin again keeps the handle already held when the name has not changed.
    if (m_music.request.track.name() != FilePath(name))
        m_music.request.track = ResHandle<Sample>(name);
}

void Frame::set_music(const MusicRequest& request)
{
    const MusicRequest& own = m_music.request;
    if (m_music.valid && own.track == request.track && own.position_ms == request.position_ms &&
        own.volume == request.volume)
        return;
    m_music.request = request;
    m_music.valid = true;
    if (m_manager)
        m_manager->update_music();
}

bool Frame::is_top() const { return m_manager && m_manager->top() == this; }

} // namespace tev
