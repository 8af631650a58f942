// The held thing: what the player carries at the mouse.

#include "game/data/gamedata.h"
#include "game/quest/quest.h"
#include "game/quest/questhost.h"

namespace tev {

void Quest::select_thing(StrCache thing)
{
    if (thing == m_state.m_held_thing)
        return;
    if (!thing.empty() && !GameData::thing(thing).m_selectable)
        return;
    m_state.m_held_thing = thing;
    m_held_thing_changed(thing);
    if (!thing.empty())
        host().play_sound(StrCache("select_thing"));
}

} // namespace tev
