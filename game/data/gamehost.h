#pragma once

// The program's quest host: the quest engine's talks, sounds and waits go to the game service and
// the scheduler. The talk dialog's extras do nothing until the game has a talk dialog. Whoever
// creates the game data sets it on the quest engine (GameData::quest().set_host).

#include "game/quest/questhost.h"

namespace tev {

class GameQuestHost : public QuestHost {
public:
    // The game's talk; the empty reply while there is no game service.
    StrCache talk(StrCache id, bool wait) override;
    void play_sound(StrCache id) override;
    // A nested run of the Mainframe; nothing without one.
    void wait(int ms) override;
    void set_talk_param(const std::string& key, const std::string& value) override;
    void set_talk_sprite(const SharedPtr<Sprite>& sprite) override;
};

} // namespace tev
