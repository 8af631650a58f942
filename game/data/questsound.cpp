// Sounds, waits, the cursor, music and ambience, as the scripts ask for them.

#include "engine/sound/sound.h"
#include "game/data/gamedata.h"
#include "game/data/quest.h"
#include "game/data/questcursor.h"
#include "game/data/questhost.h"

namespace tev {

// Without game data there is no quest to reach, so the sound is dropped.
void play_game_sound(StrCache sound)
{
    if (GameData::instance())
        GameData::quest().host().play_sound(sound);
}

void Quest::play_sound_and_wait(StrCache sound, int ms)
{
    host().play_sound(sound);
    wait(ms);
}

void Quest::wait(int ms)
{
    // The wait cursor goes up before the host lets other tasks run. Afterwards the default cursor
    // is set, not the one that stood before.
    set_cursor(quest_cursor(QuestCursor::wait));
    host().wait(ms);
    set_cursor(quest_cursor(QuestCursor::default_cursor));
}

void Quest::set_cursor(StrCache cursor)
{
    if (cursor == m_state.m_cursor)
        return;
    m_state.m_cursor = cursor;
    m_cursor_changed(cursor);
}

void Quest::set_ambient(const ResHandle<Sample>& ambient)
{
    // Samples are compared, not handles, so a second handle to the same sample raises no signal.
    const SharedPtr<Sample> next = ambient.shared();
    if (next == m_state.m_ambient.shared())
        return;
    m_state.m_ambient = ambient;
    m_ambient_changed(next);
}

void Quest::set_music(const ResHandle<Sample>& music, bool force)
{
    // force announces even the sample already set.
    if (!force && music.shared() == m_state.m_music.shared())
        return;
    m_state.m_music = music;
    m_music_changed(ResHandle<Sample>(m_state.m_music));
}

} // namespace tev
