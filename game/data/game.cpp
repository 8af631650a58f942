#include "game/data/game.h"

#include "game/data/gamedata.h"
#include "game/data/profile.h"

namespace tev {

Game* Game::s_instance = nullptr;

Game::Game() { s_instance = this; }

Game::~Game()
{
    if (s_instance == this)
        s_instance = nullptr;
}

StrCache Game::talk(StrCache id, bool wait)
{
    (void)wait;
    if (!talk_allowed())
        return StrCache();
    const TalkData* record = GameData::talk(id);
    if (!record)
        return StrCache();
    // Without a profile there is nowhere to remember a once-talk: it is shown.
    Profile* profile = Profile::current();
    if (record->m_once && profile && !profile->m_talks_shown.insert(id).second)
        return StrCache();
    if (!record->m_sound.empty())
        play_sound(record->m_sound);
    // The talk dialog shows the phrases and gives the reply; until it exists there is none.
    return StrCache();
}

void Game::play_sound(StrCache id)
{
    const SoundData* record = GameData::sound(id);
    if (!record)
        return;
    // Auto-stop on and no loop: the channel plays on after the object is gone.
    Sound sound(100, 0);
    sound.play(false, record->m_sample.get(), 0.0f, record->m_volume, 0);
}

} // namespace tev
