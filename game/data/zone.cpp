/*
 * Keeps a scene region's state in the current profile and carries it over to the sprite that draws
 * it. handle binds the sprite when a location loads and drops it on leaving; in between, the
 * pointer and glint queries depend on that binding. Since the state is read from the profile each
 * time, it outlasts the sprite.
 */
#include "game/data/zone.h"

#include "engine/sprites/sprite.h"
#include "engine/sprites/uicursorset.h"
#include "game/data/profile.h"
#include "game/data/quest.h"
#include "game/data/questcursor.h"
#include "game/data/questdata.h"

namespace tev {

int Zone::state() const
{
    Profile* profile = Profile::current();
    return profile ? profile->tag(state_key(), m_default_state) : m_default_state;
}

void Zone::set_state(int state)
{
    Profile* profile = Profile::current();
    if (!profile || profile->tag(state_key(), m_default_state) == state)
        return;
    profile->set_tag(state_key(), state);
    show_sprite(state);
}

void Zone::show_sprite(int state)
{
    // States 1 and 2 look alike here, as both clear the hidden flag; hit_test and the glint query
    // tell them apart.
    if (SharedPtr<Sprite> s = sprite())
        s->set_hidden(state == hidden); // nothing for a dead sprite
}

Vector2<float> Zone::position() const
{
    SharedPtr<Sprite> s = sprite();
    return s ? s->world_center() : Vector2<float>(512.0f, 384.0f);
}

bool Zone::hit_test(const Vector2<float>& point) const
{
    if (state() != active)
        return false;
    SharedPtr<Sprite> s = sprite();
    // Picking starts at the bound sprite, so whatever it finds is the sprite or inside it.
    return s && s->pick(point) != nullptr;
}

void Zone::handle(QuestData* data, int code, QuestState* state)
{
    switch (code) {
    case qc_reset:
        // Just the stored state goes back here; the next qc_load_location sets the sprite's
        // visibility from it.
        if (Profile* profile = Profile::current())
            profile->set_tag(state_key(), m_default_state);
        break;
    case qc_load_location: {
        Sprite* room = state && state->m_location ? state->m_location->sprite.get() : nullptr;
        Sprite* found = room ? room->find(StrCache(m_name), false) : nullptr;
        // A room without a sprite of this name clears the binding, so none from an earlier
        // location stays bound.
        m_sprite = found ? WeakPtr<Sprite>(found) : WeakPtr<Sprite>();
        show_sprite(this->state());
        break;
    }
    case qc_leave_location: m_sprite = WeakPtr<Sprite>(); break;
    case qc_get_pointed_zone:
        // Overlapping zones each answer, and the one handled last overwrites the others.
        if (auto* query = dynamic_cast<QDGetPointedZone*>(data); query && hit_test(query->m_point)) {
            query->m_zone = this;
            query->m_cursor = quest_cursor(QuestCursor::action);
        }
        break;
    case qc_get_glint_zones:
        if (auto* query = dynamic_cast<QDGetGlintZones*>(data); query && m_glint && sprite() && this->state() == active)
            query->m_zones.push_back(this);
        break;
    case qc_get_all_zones:
        // Neither state nor binding is tested, so hidden and unbound zones are listed too.
        if (auto* query = dynamic_cast<QDGetAllZones*>(data))
            query->m_zones.push_back(this);
        break;
    default: break;
    }
}

} // namespace tev
