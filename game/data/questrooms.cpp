// Rooms and the ways between them: what the map shows and where the player may go. Every answer is
// worked out afresh from the profile's opened flags and the receivers' answer to qc_rooms_connected.

#include <algorithm>
#include <map>
#include <set>

#include "engine/base/exception.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/data/quest.h"

namespace tev {

namespace {

RoomData& room_record(int id)
{
    GameData* data = GameData::instance();
    if (!data)
        throw Exception("No game data loaded.");
    return data->room(id);
}

} // namespace

bool Quest::room_opened(int room)
{
    Profile* profile = Profile::current();
    return profile && profile->room_opened(room);
}

int Quest::room_status(int room)
{
    const RoomData& record = room_record(room);
    if (room_opened(room))
        return rs_opened;
    for (int linked : record.m_links) {
        if (room_opened(linked) && rooms_connected(room, linked))
            return rs_reachable;
    }
    return rs_closed;
}

bool Quest::room_usable(int room)
{
    switch (room_status(room)) {
    case rs_reachable: return true;
    case rs_opened: return location_usable(room, -1, false);
    default: return false;
    }
}

bool Quest::rooms_connected(int a, int b)
{
    if (!room_record(a).m_links.count(b))
        return false;
    if (!m_state.m_started)
        return false;
    QDRoomsConnected query;
    query.m_room_a = a;
    query.m_room_b = b;
    process(qc_rooms_connected, &query);
    return query.m_connected;
}

bool Quest::find_route(int from, int to, std::list<int>& path)
{
    path.clear();
    std::map<int, int> distance{{from, 0}};
    if (from == to) {
        path.push_back(from);
        return true;
    }
    // Breadth first, each level in ascending room order, so of two equal ways the one through the
    // smaller number is found.
    std::set<int> front{from};
    bool found = false;
    while (!found) {
        if (front.empty())
            return false;
        std::set<int> next;
        for (int room : front) {
            const int d = distance.at(room);
            for (int linked : room_record(room).m_links) {
                if (linked != to && !room_opened(linked))
                    continue;
                if (distance.count(linked) || !rooms_connected(room, linked))
                    continue;
                distance[linked] = d + 1;
                if (linked == to) {
                    found = true;
                    break;
                }
                next.insert(linked);
            }
            if (found)
                break;
        }
        front = std::move(next);
    }
    // Back from the target, each time to the smallest-numbered linked room one step nearer. A link
    // entered one way only leaves no such room: there is then no route.
    int cur = to;
    while (cur != from) {
        path.push_front(cur);
        const int d = distance.at(cur);
        int step = cur;
        for (int linked : room_record(cur).m_links) {
            const auto it = distance.find(linked);
            if (it != distance.end() && it->second < d && rooms_connected(cur, linked)) {
                step = linked;
                break;
            }
        }
        if (step == cur) {
            path.clear();
            return false;
        }
        cur = step;
    }
    path.push_front(from);
    return true;
}

int Quest::max_room_level() const
{
    const Profile* profile = Profile::current();
    const GameData* data = GameData::instance();
    if (!profile || !data)
        return 0;
    int level = 0;
    for (const auto& [room, opened] : profile->m_rooms) {
        // A saved profile may name a room this game data lacks; it has no level to count.
        const auto it = data->m_rooms.find(room);
        if (opened && it != data->m_rooms.end())
            level = std::max(level, it->second.m_level);
    }
    return level;
}

bool Quest::location_usable(int location, int sub_room, bool need_hint)
{
    if (!m_state.m_started)
        return false;
    QDLocationUsable query;
    query.m_location = location;
    query.m_sub_room = sub_room;
    query.m_need_hint = need_hint;
    process(qc_location_usable, &query);
    return query.m_usable;
}

int Quest::completion_percent()
{
    QDGetCompletion query;
    process(qc_get_completion, &query);
    if (query.m_total <= 1)
        return 0;
    const long long percent = static_cast<long long>(query.m_done) * 100 / (query.m_total - 1);
    return static_cast<int>(std::clamp<long long>(percent, 0, 100));
}

} // namespace tev
