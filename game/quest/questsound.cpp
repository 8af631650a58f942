// Sounds, waits, music and ambience, as the scripts ask for them.

#include "engine/sound/sound.h"
#include "game/quest/quest.h"

namespace tev {

void Quest::set_ambient(const ResHandle<Sample>& ambient)
{
    const SharedPtr<Sample> next = ambient.shared();
    if (next == m_state.m_ambient.shared())
        return;
    m_state.m_ambient = ambient;
    m_ambient_changed(next);
}

void Quest::set_music(const ResHandle<Sample>& music, bool force)
{
    if (!force && music.shared() == m_state.m_music.shared())
        return;
    m_state.m_music = music;
    m_music_changed(ResHandle<Sample>(m_state.m_music));
}

} // namespace tev
