#include "game/service/game.h"

#include "engine/app/mainframe.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/field/field.h"
#include "game/screens/gameframe.h"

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
    if (!GameData::talk(id))
        return StrCache();
    // Opened over a board still moving, the talk would stop it with tokens between the cells.
    if (Field* board = shown_board(); board && !board->talk_may_open()) {
        if (!wait) {
            board->talk_at_rest(id);
            return StrCache();
        }
        if (Mainframe* mainframe = Mainframe::instance())
            mainframe->run_while([this] {
                Field* shown = shown_board();
                return shown && !shown->talk_may_open();
            });
        if (!talk_allowed())
            return StrCache();
    }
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

Field* Game::shown_board()
{
    auto* frame = dynamic_cast<GameFrame*>(frame_manager().top());
    return frame ? frame->field().get() : nullptr;
}

bool Game::talk_shown() const { return m_talk_control && m_talk_control->is_attached() && m_talk_control->is_shown(); }

} // namespace tev
