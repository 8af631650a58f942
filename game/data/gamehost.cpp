/*
 * Keeps the one host pointer that the static accessor hands out, set by the constructor and
 * cleared by leave(), and forwards the quest engine's calls to whichever host is registered when
 * the call comes.
 */
#include "game/data/gamehost.h"

#include "engine/app/mainframe.h"
#include "engine/sound/sound.h"
#include "game/data/gamedata.h"

namespace tev {

GameHost::GameHost() { s_instance = this; }

GameHost::~GameHost() { leave(); }

void GameHost::leave()
{
    // Clears only its own registration, so the destructor may run this again after an earlier
    // leave(), and a newer host's pointer survives an older one's end.
    if (s_instance == this)
        s_instance = nullptr;
}

void GameHost::play_sound(StrCache id)
{
    const SoundData* record = GameData::sound(id);
    if (!record)
        return;
    // Auto-stop on and no loop: the channel plays on after the object is gone.
    Sound sound(100, 0);
    sound.play(false, record->m_sample.get(), 0.0f, record->m_volume, 0);
}

StrCache GameQuestHost::talk(StrCache id, bool wait)
{
    GameHost* game = GameHost::instance();
    return game ? game->talk(id, wait) : StrCache();
}

void GameQuestHost::play_sound(StrCache id) { GameHost::play_sound(id); }

void GameQuestHost::wait(int ms)
{
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->wait(ms);
}

void GameQuestHost::set_talk_param(const std::string& key, const std::string& value)
{
    if (GameHost* game = GameHost::instance())
        game->set_talk_param(key, value);
}

void GameQuestHost::set_talk_sprite(const SharedPtr<Sprite>& sprite)
{
    if (GameHost* game = GameHost::instance())
        game->set_talk_sprite(sprite);
}

} // namespace tev
