#include "game/data/profile.h"
#include "game/quest/quest.h"

namespace tev {

// A new game starts in room 8, the only room open.
void Quest::reset(Profile& profile) { profile.room_opened(8) = true; }

} // namespace tev
