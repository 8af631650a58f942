#pragma once

// What the quest engine asks of the game service: talks, sounds, waits and the talk dialog's
// extras. The program's host (game/data/gamehost.h) forwards to the game service and the
// scheduler; tests give a fake that logs the calls. The quest engine holds its host without owning
// it; with none set, talks answer the empty reply and the rest does nothing.

#include <string>

#include "engine/base/sharedptr.h"
#include "engine/base/strcache.h"

namespace tev {

class Sprite;

class QuestHost {
public:
    virtual ~QuestHost() = default;

    // Shows the talk and answers the reply chosen, or the empty id.
    virtual StrCache talk(StrCache id, bool wait) = 0;
    virtual void play_sound(StrCache id) = 0;
    // Lets the scheduler run for ms milliseconds: every other task and handler runs meanwhile.
    virtual void wait(int ms) = 0;
    // A text variable of the talk dialog, for the talk texts' macros.
    virtual void set_talk_param(const std::string& key, const std::string& value) = 0;
    // The extra picture shown with the next talk.
    virtual void set_talk_sprite(const SharedPtr<Sprite>& sprite) = 0;
};

} // namespace tev
