#pragma once

// The caves script on the scenario harness, shared by the tests of its two halves: a new game
// started on the map, with the links and missions of rooms the script names but does not own.

#include <algorithm>
#include <string>
#include <vector>

#include "game/scripts/questscripts.h"
#include "tests/support/scriptscenario.h"

namespace tev::test {

using Strings = std::vector<std::string>;

inline int count(const Strings& lines, const std::string& line)
{
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

class CavesScenario : public ScriptScenario {
protected:
    Scripts scripts() const override { return {{"caves", &quest_script_part_b}}; }
    void shape(ScenarioShape& s) const override
    {
        s.links = {{10, 11}, {10, 19}, {11, 13}};
        s.own_missions = {11, 13};
        // As many pieces as the story's: a pickup is wanted only until the whole thing is held.
        s.pieces["mushrooms"] = 4;
        s.pieces["moths"] = 4;
        s.pieces["chains"] = 3;
    }
    void SetUp() override
    {
        ScriptScenario::SetUp();
        new_game();
        start();
    }
    void forget()
    {
        host.calls.clear();
        signals->clear();
        screens->record.clear();
    }
    int zone(int room, const std::string& name) { return tag("quest." + std::to_string(room) + "." + name + ".state"); }
    int scene_state(int room, const char* field)
    {
        return screens->location(room).holder.sprite->state(StrCache(field));
    }
    int map_state(const char* field) { return screens->map_scene->state(StrCache(field)); }
    bool holds(const char* thing) { return Quest::has_thing(StrCache(thing)); }
    bool held(const char* thing) { return quest().m_state.m_held_thing == StrCache(thing); }
    // "thing source" of each gift, "-" for no source sprite.
    Strings given() const
    {
        Strings out;
        for (const std::string& line : signals->of("thing_given")) {
            const std::size_t open = line.find('(');
            const std::size_t comma = line.find(", ");
            const std::size_t last = line.rfind(", ");
            out.push_back(line.substr(open + 1, comma - open - 1) + " " +
                          line.substr(last + 2, line.size() - last - 3));
        }
        return out;
    }
    Strings hints_of(int room)
    {
        Strings out;
        for (const auto& [r, hint] : hints()) {
            if (r == room)
                out.push_back(hint);
        }
        return out;
    }
    bool glints(const std::string& zone)
    {
        const Strings zones = glint_zones();
        return std::find(zones.begin(), zones.end(), zone) != zones.end();
    }
};

} // namespace tev::test
