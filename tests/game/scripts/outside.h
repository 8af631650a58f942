#pragma once

// The outside area's script on the scenario harness, shared by the files of its scenarios.
#include <map>
#include <string>
#include <vector>

#include "game/data/profile.h"
#include "game/scripts/questscripts.h"
#include "tests/support/scriptscenario.h"

namespace tev::test {

class Outside : public ScriptScenario {
protected:
    using Strings = std::vector<std::string>;
    using Hints = std::multimap<int, std::string>;
    static constexpr const char* snowstorm = "sound/ambient/mountain_snowstorm.ogg";

    Scripts scripts() const override { return {{"quest_script_part_c", &quest_script_part_c}}; }
    void shape(ScenarioShape& s) const override
    {
        s.links = {{1, 10}, {2, 7}, {2, 5}, {5, 6}, {8, 90}, {2, 3}, {4, 5}};
        s.own_missions = {2, 3, 4, 6, 7, 10};
        s.pieces["wood"] = 8;
    }
    void SetUp() override
    {
        ScriptScenario::SetUp();
        stand_in_sample(snowstorm);
    }
    // A new game with the map shown once (its first talk said), and the records cleared.
    void begin()
    {
        new_game();
        start();
        forget();
    }
    void forget()
    {
        host.calls.clear();
        signals->clear();
        screens->record.clear();
    }
    bool task(const std::string& id) { return profile.has_task(StrCache(id)); }
    bool has(const std::string& thing) { return Quest::has_thing(StrCache(thing)); }
    int state(const std::string& field) { return quest().m_state.m_location->sprite->state(StrCache(field)); }
    int map_state(const std::string& field) { return screens->map_scene->state(StrCache(field)); }
    bool held() { return !quest().m_state.m_held_thing.empty(); }
    std::string held_thing() { return quest().m_state.m_held_thing.str(); }
    // The missions the screens ran, with their results.
    Strings missions() const
    {
        Strings out;
        for (const std::string& line : screens->record) {
            if (line.rfind("mission ", 0) == 0)
                out.push_back(line);
        }
        return out;
    }
};

} // namespace tev::test
