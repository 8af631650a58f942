// Things: the knapsack's slots in the current profile and the held thing the player carries at the
// mouse. Without a current profile there is no knapsack: gifts and removals change nothing there.

#include <algorithm>
#include <string>

#include "engine/base/rtticlone.h"
#include "engine/sprites/sprite.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/data/quest.h"
#include "game/data/questhost.h"

namespace tev {

bool Quest::has_thing(StrCache thing)
{
    const Profile* profile = Profile::current();
    return profile && profile->has_thing(thing);
}

void Quest::give_thing(StrCache thing, const SharedPtr<Sprite>& source)
{
    // The empty id would land in a free slot and count as a piece of nothing.
    GameData::thing(thing);
    Profile* profile = Profile::current();
    if (!profile)
        return;
    int index = profile->find_slot(thing);
    if (index < 0) {
        index = profile->free_slot();
        profile->slot(index).first = thing;
    }
    const int count = ++profile->slot(index).second;
    // The knapsack shows the piece before the scripts answer the gift.
    m_thing_given(thing, static_cast<unsigned>(index), source);
    SharedPtr<QDThingGive> give(new QDThingGive);
    give->m_thing = thing;
    give->m_count = count;
    SharedPtr<QuestData> data(give);
    post(qc_thing_give, data);
}

void Quest::give_thing_at(StrCache thing, StrCache picture, const Vector2<float>& position)
{
    SharedPtr<Sprite> source(rtti::clone<Sprite>(GameData::thing(picture).m_sprite.get()));
    if (source) {
        source->set_position(position);
        if (source->visibility() == Sprite::visible)
            source->set_hidden(true);
    }
    give_thing(thing, source);
}

void Quest::remove_thing(StrCache thing)
{
    if (thing == m_state.m_held_thing)
        drop_thing();
    if (Profile* profile = Profile::current()) {
        const int index = profile->find_slot(thing);
        if (index >= 0) {
            profile->m_slots[static_cast<std::size_t>(index)] = Profile::Slot(StrCache(), 0);
            std::erase_if(profile->m_slots, [](const Profile::Slot& slot) { return slot.first.empty(); });
        }
    }
    m_thing_removed(thing);
}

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

void Quest::click_thing(StrCache thing, bool complete)
{
    if (thing.empty() || (complete && has_thing(thing))) {
        SharedPtr<QDClickThing> click(new QDClickThing);
        click->m_thing = thing;
        SharedPtr<QuestData> data(click);
        post(qc_click_thing, data);
        return;
    }
    int held = 0;
    if (const Profile* profile = Profile::current()) {
        const int index = profile->find_slot(thing);
        if (index >= 0)
            held = profile->m_slots[static_cast<std::size_t>(index)].second;
    }
    host().set_talk_param("lack", std::to_string(GameData::thing(thing).m_components - held));
    host().talk(StrCache("common_not_full"), true);
}

void Quest::mouse_click()
{
    SharedPtr<QuestData> data(new QDMouseClick);
    post(qc_mouse_click, data);
}

} // namespace tev
