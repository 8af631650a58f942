#include "game/service/game.h"

#include "game/data/gamedata.h"
#include "game/data/profile.h"

// The game service's talks and the main menu's play; its construction, start and stop are in
// gameservice.cpp.

namespace tev {

Game* Game::s_instance = nullptr;

void Game::play()
{
    if (s_instance)
        s_instance->play_game();
}

FilePath Game::profiles_file() { return FilePath(get_personal_dir() + "game.cfg"); }

StrCache Game::talk(StrCache id, bool wait)
{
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
    return run_talk(*record, wait);
}

void Game::set_talk_param(const std::string& key, const std::string& value)
{
    if (m_talk_control)
        m_talk_control->set_var(key, value);
}

void Game::set_talk_sprite(const SharedPtr<Sprite>& sprite) { give_talk_sprite(sprite); }

bool Game::talk_shown() const { return m_talk_control && m_talk_control->is_attached() && m_talk_control->is_shown(); }

} // namespace tev
