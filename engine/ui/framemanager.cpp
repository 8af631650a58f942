/*
 * Keeps the frame stack and the control tree in step: a push hides and deactivates the old top
 * before the new frame is attached, a pop shows and activates the one below, and then the music is
 * chosen anew. The fade starts before the stack changes, so that the snapshot is taken of the old
 * state and play can draw its fade times from the running fade. m_fade_start marks a running fade
 * and is cleared by draw_over when the curve has run out, so wait_fade relies on drawing going on.
 */
#include "engine/ui/framemanager.h"

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/render/artist.h"
#include "engine/render/texture.h"
#include "engine/ui/ui.h"

namespace tev {

FrameManager::FrameManager(ControlIniter* initer) : Control(initer) {}

FrameManager::~FrameManager()
{
    // The frames are its children: they leave the tree before they may die with the stack.
    while (!m_frames.empty())
        pop_top();
}

bool FrameManager::contains(const Frame* frame) const
{
    for (const SharedPtr<Frame>& f : m_frames)
        if (f.get() == frame)
            return true;
    return false;
}

Frame* FrameManager::above(Frame* frame) const
{
    // Written as i + 1 < size, the bound also holds for an empty stack, where size() - 1 would
    // wrap round.
    for (std::size_t i = 0; i + 1 < m_frames.size(); ++i)
        if (m_frames[i].get() == frame)
            return m_frames[i + 1].get();
    return nullptr;
}

void FrameManager::start_fade(const FrameFade& fade)
{
    // An empty fade leaves a running one alone, even when it asks to replace.
    if (fade.empty() || (is_fading() && !fade.replace))
        return;
    Artist* screen = m_ui ? m_ui->screen() : nullptr;
    // Let go of the last fade's picture first: the screen may copy the new one into its texture.
    m_snapshot = nullptr;
    m_snapshot = screen ? screen->snapshot() : SharedPtr<Texture>();
    m_fade = fade;
    m_fade_start = clock_ms();
    set_flags(fade.block_input ? f_disabled : 0u, f_disabled);
}

void FrameManager::end_fade()
{
    m_fade_start = -1;
    set_flags(0u, f_disabled);
}

void FrameManager::draw(Artist& artist)
{
    artist.reset_state();
    artist.fill_rect(local_rect(), Color(0.0f, 0.0f, 0.0f, 1.0f));
    Control::draw(artist);
}

void FrameManager::draw_over(Artist& artist)
{
    if (!is_fading())
        return;
    const float t = (clock_ms() - m_fade_start) * 0.001f;
    if (t < m_fade.colors.end_time() && m_snapshot) {
        artist.reset_state();
        const Recti r = local_rect();
        artist.draw_texture(m_snapshot.get(), Rect<float>(float(r.x), float(r.y), float(r.width), float(r.height)),
                            m_fade.colors.value(t));
        return;
    }
    end_fade();
}

void FrameManager::on_attached()
{
    Control::on_attached();
    m_fade_start = -1;
}

void FrameManager::push(const FrameFade& fade, const SharedPtr<Frame>& frame)
{
    start_fade(fade);
    if (Frame* covered = top()) {
        covered->on_covered();
        covered->on_deactivate();
        covered->set_hidden(true);
    }
    m_frames.push_back(frame);
    frame->set_manager(this);
    attach(frame.get());
    // By now the frame is stacked, attached and knows its manager, so the hook can rely on is_top
    // and set_music.
    frame->on_activate();
    update_music();
}

void FrameManager::pop_top()
{
    // Callers make sure the stack is not empty. This handle keeps the frame alive through
    // on_deactivate and detach, after the stack has let it go.
    SharedPtr<Frame> popped = m_frames.back();
    m_frames.pop_back();
    popped->on_deactivate();
    detach(popped.get());
    if (Frame* uncovered = top()) {
        uncovered->set_hidden(false);
        uncovered->on_activate();
        uncovered->on_uncovered();
    }
}

void FrameManager::pop(Frame* frame, const FrameFade& fade)
{
    start_fade(fade);
    if (!frame) {
        if (m_frames.empty()) {
            log_error("Frames stack empty.", __FILE__, __LINE__);
            return;
        }
        pop_top();
        update_music();
        return;
    }
    while (!m_frames.empty()) {
        const Frame* was_top = top();
        // Every pop after the first restarts the fade only when it replaces.
        start_fade(fade);
        pop_top();
        // was_top is only compared, not dereferenced: the pop may have destroyed that frame.
        if (was_top == frame)
            break;
    }
    update_music();
}

void FrameManager::push_modal(const FrameFade& fade, const SharedPtr<Frame>& frame)
{
    push(fade, frame);
    Mainframe* mainframe = Mainframe::instance();
    try {
        if (mainframe)
            mainframe->run_while([this, f = frame.get()] { return contains(f); });
    } catch (...) {
        // The check matters: pop would empty the whole stack for a frame that has already left it.
        if (contains(frame.get()))
            pop(frame.get(), FrameFade());
        throw;
    }
    if (contains(frame.get()))
        pop(frame.get(), FrameFade());
}

void FrameManager::wait_fade()
{
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->run_while([this] { return is_fading(); });
}

void FrameManager::update_music()
{
    for (auto it = m_frames.rbegin(); it != m_frames.rend(); ++it) {
        const FrameMusic& music = (*it)->music();
        if (!music.valid)
            continue;
        // Saved once, before the first frame music starts; after that, valid keeps later frame
        // music from being saved in its place.
        if (!m_saved_music.valid) {
            if (Audio* audio = Audio::instance())
                audio->music_state(m_saved_music.request);
            m_saved_music.request.position_ms = -2;
            m_saved_music.valid = true;
        }
        play(music.request);
        return;
    }
    if (m_saved_music.valid)
        play(m_saved_music.request);
}

void FrameManager::play(const MusicRequest& request)
{
    Audio* audio = Audio::instance();
    if (!audio)
        return;
    FadeTimes times;
    if (is_fading() && !m_fade.empty()) {
        // A curve ending at 0.5 seconds gives two halves of 250 ms, however unevenly a black fade
        // divides its own two parts.
        const int half = static_cast<int>(m_fade.colors.end_time() * 1000) / 2;
        times = FadeTimes{half, half};
    }
    audio->set_music(request, times);
}

} // namespace tev
