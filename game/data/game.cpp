#include "game/data/game.h"

#include "game/data/gamedata.h"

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
    (void)id;
    (void)wait;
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
