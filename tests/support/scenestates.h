#pragma once

// The story's table of what each location shows in each state (the manifest's "states"): for every
// field of the location's state word, the values the story gives it and, for a field that decides
// whether a place of the scene is there, the places (zones and decor) there at each value. A place
// no field decides is there in every state. The content check holds each scene to it in every state
// of its fields, the walkthrough at every step of the story.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tev {
class Sprite;
}

namespace tev::test {

struct SceneStates {
    int room = 0;
    // Field -> the places it puts there at each value the story gives it (all empty for a field
    // that decides no place).
    std::map<std::string, std::vector<std::set<std::string>>> fields;
    // The places of the scene: its zones, then its decor.
    std::vector<std::string> places;

    // The fields that decide whether the place is there.
    std::vector<std::string> deciding(const std::string& place) const;
    // Whether the place is there while each field holds what `value` gives for it.
    bool there(const std::string& place, const std::function<int(const std::string&)>& value) const;
};

// The table of every location of the manifest that has a scene; the places come from the scene file
// beside the manifest. A malformed table throws std::runtime_error.
std::map<int, SceneStates> read_scene_states(const std::string& manifest);

// Whether the scene draws a picture of the place as it stands: the place's sprite or one of its
// descendants, shown and with its state test holding, up to the room.
bool draws(Sprite& room, const std::string& place);

// What the scene shows against its table as it stands: a line for each field holding a value the
// table does not give it and for each place drawn where the table has none or missing where the
// table has it (a zone hidden by its quest state is left out); empty when they agree.
std::string scene_disagreements(Sprite& room, const SceneStates& states);

} // namespace tev::test
