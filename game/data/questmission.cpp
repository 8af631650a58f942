// Missions and story events, and the requests the engine makes of the screens.

#include <string>

#include "engine/base/exception.h"
#include "game/data/profile.h"
#include "game/data/quest.h"

namespace tev {

StrCache mission_key(int mission, const char* suffix)
{
    if (!suffix)
        throw Exception(std::string("Unable to store null-string!"));
    return StrCache("m" + std::to_string(mission) + suffix);
}

void Quest::post_event(StrCache event)
{
    SharedPtr<QDEvent> posted(new QDEvent);
    posted->m_event = event;
    SharedPtr<QuestData> data(posted);
    post(qc_event, data);
}

void Quest::complete_mission(int mission, GameState result)
{
    SharedPtr<QDCompleteMission> complete(new QDCompleteMission);
    complete->m_mission = mission;
    complete->m_result = result;
    SharedPtr<QuestData> data(complete);
    post(qc_complete_mission, data);
}

void Quest::show_scene()
{
    // The scene's frames take input only while the engine is not busy; the depth comes back on
    // every way out, as in post().
    end_busy();
    try {
        m_show_scene(1);
    } catch (...) {
        begin_busy();
        throw;
    }
    begin_busy();
}

void Quest::refresh_screen()
{
    end_busy();
    try {
        m_refresh_screen();
    } catch (...) {
        begin_busy();
        throw;
    }
    begin_busy();
}

void Quest::clear_items()
{
    if (Profile* profile = Profile::current())
        profile->clear_items();
    m_items_cleared();
}

} // namespace tev
