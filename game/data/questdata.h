#pragma once

// Quest messages: an integer code and, for most codes, a data object of the QuestData family.
// Events (codes below 14) tell the quest engine that something happened and are posted with the
// busy signal around them; queries (from 15) are processed at once, and the asker reads the answer
// fields of its data object afterwards. Senders create the object, set its "in" fields and hand it
// over in a SharedPtr<QuestData> while keeping a typed handle; receivers only ever change the
// "out" fields. A query nobody answers keeps the values it was created with.

#include <map>
#include <string>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "engine/base/strcache.h"
#include "game/data/gameenums.h"

namespace tev {

struct QuestTag;
struct Zone;

// The message codes; 8, 14 and 18 are not used.
enum QuestCode : int {
    qc_reset = 0, // new game: every receiver returns to its defaults
    qc_start = 1, // the quest started with the map scene
    qc_map_shown = 2,
    qc_load_location = 3, // a location was loaded and is current
    qc_location_shown = 4,
    qc_leave_location = 5,
    qc_mouse_click = 6, // QDMouseClick
    qc_click_thing = 7, // QDClickThing
    qc_tag_change = 9, // QDTagChange
    qc_alarm = 10, // QDAlarmTimer, processed at once
    qc_complete_mission = 11, // QDCompleteMission
    qc_thing_give = 12, // QDThingGive
    qc_event = 13, // QDEvent
    qc_first_query = 14, // the handled flag is cleared for every code below
    qc_location_usable = 15, // QDLocationUsable
    qc_get_hints = 16, // QDGetHints
    qc_get_completion = 17, // QDGetCompletion
    qc_get_pointed_zone = 19, // QDGetPointedZone
    qc_get_glint_zones = 20, // QDGetGlintZones
    qc_get_all_zones = 21, // QDGetAllZones
    qc_rooms_connected = 22, // QDRoomsConnected
};

struct QuestData {
    QuestData() = default;
    QuestData(const QuestData&) = default;
    QuestData& operator=(const QuestData&) = default;
    virtual ~QuestData() = default;
};

struct QDMouseClick : QuestData {
    bool m_keep_held = false; // out: keep the held thing after the click
};

struct QDClickThing : QuestData {
    StrCache m_thing; // in: empty when the click hit no thing
};

struct QDTagChange : QuestData {
    QuestTag* m_tag = nullptr; // in: receivers compare it with their own tags
};

struct QDAlarmTimer : QuestData {
    StrCache m_alarm; // in
};

struct QDCompleteMission : QuestData {
    int m_mission = 0; // in
    GameState m_result = gs_play; // in: the state the level ended in (gs_play: undecided, gs_fail also aborted)
};

struct QDThingGive : QuestData {
    StrCache m_thing; // in
    int m_count = 0; // in: pieces in the knapsack after the gift
};

struct QDEvent : QuestData {
    StrCache m_event; // in
};

struct QDLocationUsable : QuestData {
    int m_location = 0; // in: room id
    int m_sub_room = -1; // in: -1 for the location's main view
    bool m_need_hint = false; // in: only pending steps with a hint count
    bool m_usable = false; // out
};

struct QDGetHints : QuestData {
    bool m_all = false; // in: every opened room instead of the current location
    // out: room id -> hint code; a multimap keeps the entries of one room in the order added.
    std::multimap<int, std::string> m_hints;
};

struct QDGetCompletion : QuestData {
    int m_total = 0; // out
    int m_done = 0; // out
};

struct QDGetPointedZone : QuestData {
    QDGetPointedZone();
    Zone* m_zone = nullptr; // out
    StrCache m_cursor; // in and out: "default" at first
    int m_cursor_state = 0; // out
    Vector2<float> m_point; // in: the location screen's coordinates
};

struct QDGetGlintZones : QuestData {
    std::vector<Zone*> m_zones; // out
};

struct QDGetAllZones : QuestData {
    std::vector<Zone*> m_zones; // out
};

struct QDRoomsConnected : QuestData {
    int m_room_a = 0; // in
    int m_room_b = 0; // in
    bool m_connected = true; // in and out: receivers only clear it

    // Whether the query is about rooms a and b, in either order.
    bool is_about(int a, int b) const { return (m_room_a == a && m_room_b == b) || (m_room_a == b && m_room_b == a); }
    // For a way the tag owns: closes it unless the tag is above 0. The tag is read only while
    // the way is still open, so a closed query creates no key.
    void require_tag(int a, int b, const QuestTag* tag);
};

} // namespace tev
