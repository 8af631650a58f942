#include "game/data/game.h"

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

} // namespace tev
