#pragma once

// Synthetic quest scripts made of the quest objects, as the story's scripts declare them: per room
// 11 zones and 22 triggers (8 clicks, 6 uses, 4 thing clicks, 3 events, 1 enter; fewer clicks on
// request), and scripts that each run a few rooms. The dispatch and map benchmarks share them.

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "game/data/quest.h"
#include "game/data/questtrigger.h"
#include "game/data/zone.h"

namespace bench_quest {

using namespace tev;

constexpr int zones_per_room = 11;
// The things the triggers name: "thing0" to "thing39".
constexpr int thing_count = 40;

inline StrCache thing(int i) { return StrCache("thing" + std::to_string(i % thing_count)); }
inline std::string zone_name(int room, int z) { return "z" + std::to_string(room) + "_" + std::to_string(z); }

// The quest objects of one room, as a script declares them.
struct ScriptRoom {
    int id = 0;
    std::deque<Zone> zones;
    std::vector<std::unique_ptr<ClickTrigger>> clicks;
    std::vector<std::unique_ptr<UseTrigger>> uses;
    std::vector<std::unique_ptr<ThingClickTrigger>> thing_clicks;
    std::vector<std::unique_ptr<EventTrigger>> events;
    std::vector<std::unique_ptr<EnterTrigger>> enters;

    explicit ScriptRoom(int room, int click_count = 8) : id(room)
    {
        const std::string prefix = "quest." + std::to_string(room);
        for (int z = 0; z < zones_per_room; ++z)
            zones.emplace_back(prefix, zone_name(room, z), z % 3, "");
        int t = 0;
        const auto key = [&] { return prefix + ".tag" + std::to_string(t++); };
        for (int i = 0; i < click_count; ++i)
            clicks.push_back(std::make_unique<ClickTrigger>(key(), &zones[std::size_t(i % zones_per_room)],
                                                            &zones[std::size_t((i + 1) % zones_per_room)]));
        for (int i = 0; i < 6; ++i)
            uses.push_back(std::make_unique<UseTrigger>(key(), &zones[std::size_t(i + 3)], nullptr, nullptr,
                                                        thing(room + i), thing(room + i + 7)));
        for (int i = 0; i < 4; ++i)
            thing_clicks.push_back(std::make_unique<ThingClickTrigger>(key(), thing(room * 3 + i)));
        for (int i = 0; i < 3; ++i)
            events.push_back(
                std::make_unique<EventTrigger>(key(), StrCache("m" + std::to_string(room) + "e" + std::to_string(i))));
        enters.push_back(std::make_unique<EnterTrigger>(key()));
    }

    int trigger_count() const
    {
        return int(clicks.size() + uses.size() + thing_clicks.size() + events.size() + enters.size());
    }

    void run(Quest* quest, QuestState* state, int code, QuestData* data)
    {
        if (!quest->in_location(code, id, data))
            return;
        for (Zone& zone : zones)
            zone.handle(data, code, state);
        if (code > 18)
            return;
        const auto pass = [&](auto& trigger, auto&& check) {
            TriggerState s;
            check(*trigger, s);
            trigger->update(id, code, data, state, s);
        };
        for (auto& t : clicks)
            pass(t, [&](ClickTrigger& c, TriggerState& s) { c.check(s, code, state); });
        for (auto& t : uses)
            pass(t, [&](UseTrigger& c, TriggerState& s) { c.check(s, code, state); });
        for (auto& t : thing_clicks)
            pass(t, [&](ThingClickTrigger& c, TriggerState& s) { c.check(s, code, data, state); });
        for (auto& t : events)
            pass(t, [&](EventTrigger& c, TriggerState& s) { c.check(s, code, data, state); });
        for (auto& t : enters)
            pass(t, [&](EnterTrigger& c, TriggerState& s) { c.check(s, code); });
    }
};

// Puts the rooms' scripts in place of the quest's: "script0", "script1", ... each running the next
// rooms_per_script rooms.
inline void install_scripts(Quest& quest, const std::vector<std::unique_ptr<ScriptRoom>>& rooms,
                            int rooms_per_script = 4)
{
    quest.scripts().clear();
    const int count = int(rooms.size());
    for (int first = 0, script = 0; first < count; first += rooms_per_script, ++script) {
        std::vector<ScriptRoom*> mine;
        for (int r = first; r < std::min(count, first + rooms_per_script); ++r)
            mine.push_back(rooms[std::size_t(r)].get());
        quest.scripts().push_back(
            {"script" + std::to_string(script), [mine](Quest* q, QuestState* s, int c, QuestData* d) {
                 for (ScriptRoom* room : mine)
                     room->run(q, s, c, d);
             }});
    }
}

} // namespace bench_quest
