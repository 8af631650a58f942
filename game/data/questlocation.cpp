// Entering and leaving locations, and the screens' requests to go somewhere.

#include <list>

#include "engine/base/exception.h"
#include "engine/sprites/uicursorset.h"
#include "game/data/gamedata.h"
#include "game/data/quest.h"

namespace tev {

void Quest::load_location(SpriteClock* holder)
{
    if (!holder) {
        TEV_UNREACHABLE();
        return;
    }
    // Looked up first, so that an unknown room leaves the current location as it was.
    GameData* data = GameData::instance();
    if (!data)
        throw Exception("No game data loaded.");
    const RoomData& room = data->room(holder->owner_value);

    if (m_state.m_location)
        leave_location();
    m_state.m_location = holder;
    // Emptied quietly: the room's own sound follows unless the scripts choose another on qc_load_location.
    m_state.m_music = ResHandle<Sample>();
    m_state.m_ambient = ResHandle<Sample>();
    SharedPtr<QuestData> none;
    post(qc_load_location, none);
    if (!m_state.m_ambient.shared())
        set_ambient(room.m_ambient);
    if (!m_state.m_music.shared()) {
        m_state.m_music = room.m_music;
        m_music_changed(ResHandle<Sample>(m_state.m_music));
    }
}

void Quest::leave_location()
{
    drop_thing();
    // Only the alarms pending now; whatever their firing enters goes with the location.
    std::list<QuestAlarm> pending;
    pending.swap(m_alarms);
    for (const QuestAlarm& alarm : pending)
        fire_alarm(alarm.m_id);
    m_alarms.clear();
    set_ambient(ResHandle<Sample>());
    set_music(ResHandle<Sample>(), false);
    SharedPtr<QuestData> none;
    post(qc_leave_location, none);
    m_state.m_location = nullptr;
    m_state.m_pointed_zone = nullptr;
    m_glint_zone = nullptr;
}

void Quest::location_shown()
{
    SharedPtr<QuestData> none;
    post(qc_location_shown, none);
}

void Quest::map_shown()
{
    SharedPtr<QuestData> none;
    post(qc_map_shown, none);
}

void Quest::exit_location(int room)
{
    if (!m_state.m_location) {
        TEV_UNREACHABLE();
        return;
    }
    m_exit_location(room);
}

void Quest::goto_location(int room)
{
    if (m_state.m_location)
        m_exit_location(room);
    else
        m_enter_location(room);
}

} // namespace tev
