#include "game/data/gamehost.h"

#include "engine/app/mainframe.h"
#include "game/data/game.h"

namespace tev {

StrCache GameQuestHost::talk(StrCache id, bool wait)
{
    Game* game = Game::instance();
    return game ? game->talk(id, wait) : StrCache();
}

void GameQuestHost::play_sound(StrCache id) { Game::play_sound(id); }

void GameQuestHost::wait(int ms)
{
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->wait(ms);
}

void GameQuestHost::set_talk_param(const std::string& key, const std::string& value)
{
    if (Game* game = Game::instance())
        game->set_talk_param(key, value);
}

void GameQuestHost::set_talk_sprite(const SharedPtr<Sprite>& sprite)
{
    if (Game* game = Game::instance())
        game->set_talk_sprite(sprite);
}

} // namespace tev
