/*
 * Reads from the story's JSON which places of a room are to be seen at which field values, and
 * compares that with what a live sprite tree draws. read_scene_states() builds one table per scene
 * room and throws when a table is missing or inconsistent, so the later steps can rely on its
 * names. scene_disagreements() takes the field values from the room sprite, gets the expected
 * answer from there() and the actual one from draws(), and describes each mismatch in a line of
 * text.
 */
#include "tests/support/scenestates.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#define BOOST_BIND_GLOBAL_PLACEHOLDERS
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "engine/base/strcache.h"
#include "engine/sprites/imagesprite.h"
#include "engine/sprites/sprite.h"

namespace tev::test {

namespace pt = boost::property_tree;

// A field decides a place when at least one of its values lists it. A field given as a bare count
// has only empty sets and so decides nothing.
std::vector<std::string> SceneStates::deciding(const std::string& place) const
{
    std::vector<std::string> out;
    for (const auto& [field, values] : fields)
        if (std::any_of(values.begin(), values.end(), [&place](const auto& at) { return at.count(place) != 0; }))
            out.push_back(field);
    return out;
}

// All deciding fields must agree. If "lamp" lists the place at value 0 but not at 1, the place is
// there at 0 and gone at 1, and also gone at a value outside the table. A place that no field
// decides is always there.
bool SceneStates::there(const std::string& place, const std::function<int(const std::string&)>& value) const
{
    for (const std::string& field : deciding(place)) {
        const auto& values = fields.at(field);
        const int v = value(field);
        if (v < 0 || v >= int(values.size()) || !values[std::size_t(v)].count(place))
            return false;
    }
    return true;
}

std::map<int, SceneStates> read_scene_states(const std::string& manifest)
{
    pt::ptree story, art;
    pt::read_json(manifest, story);
    pt::read_json((std::filesystem::path(manifest).parent_path() / "scenes.json").string(), art);
    std::map<int, SceneStates> out;
    for (const auto& [key, r] : story.get_child("rooms")) {
        if (!r.get<bool>("scene"))
            continue;
        SceneStates states;
        states.room = r.get<int>("id");
        const std::string where = "room " + std::to_string(states.room);
        for (const auto& [k, zone] : r.get_child("zones"))
            states.places.push_back(zone.get_value<std::string>());
        // The path is split at "/", so room 8 reads its decor from "rooms/8/decor".
        for (const auto& [k, decor] :
             art.get_child(pt::ptree::path_type("rooms/" + std::to_string(states.room) + "/decor", '/')))
            states.places.push_back(decor.get<std::string>("name"));
        const auto table = r.get_child_optional("states");
        if (!table)
            throw std::runtime_error(where + " has no table of states");
        for (const auto& [field, node] : *table) {
            auto& values = states.fields[field];
            // A count: the values 0 to n - 1, none of which decides a place; else one list of places per value.
            if (node.empty() && !node.data().empty()) {
                // A count of 3 gives three empty sets, which allows the values 0 to 2. A negative
                // count becomes 0 and is rejected below.
                values.resize(std::size_t(std::max(0, node.get_value<int>())));
            } else {
                for (const auto& [k, at] : node) {
                    // Added before its places are read, so that an empty list still takes its
                    // index: [["door"], []] shows the door at 0 and nothing at 1.
                    values.emplace_back();
                    for (const auto& [n, place] : at) {
                        const std::string name = place.get_value<std::string>();
                        if (std::find(states.places.begin(), states.places.end(), name) == states.places.end())
                            throw std::runtime_error(where + ": field " + field + " names " + name +
                                                     ", no place of its scene");
                        values.back().insert(name);
                    }
                }
            }
            if (values.empty())
                throw std::runtime_error(where + ": field " + field + " takes no value");
        }
        out[states.room] = states;
    }
    return out;
}

bool draws(Sprite& room, const std::string& place)
{
    Sprite* top = room.find(StrCache(place), false);
    if (!top)
        return false;
    const auto drawn = [&room](Sprite* s) {
        // Every picture of a story scene is an image sprite.
        if (!dynamic_cast<ImageSprite*>(s) || !s->is_active(true))
            return false;
        // The walk includes the room itself and stops at its parent, so a hidden room draws
        // nothing, while the visibility of whatever the room hangs under is ignored.
        for (const Sprite* up = s; up && up != room.parent_sprite(); up = up->parent_sprite())
            if (up->visibility() != Sprite::visible)
                return false;
        return true;
    };
    if (drawn(top))
        return true;
    return top->for_each_child([&drawn](Sprite* c) { return drawn(c); }, true);
}

// Returns an empty string when the room and the table agree.
std::string scene_disagreements(Sprite& room, const SceneStates& states)
{
    const std::string where = "room " + std::to_string(states.room) + ": ";
    std::string out;
    const auto value = [&room](const std::string& field) { return room.state(StrCache(field)); };
    const auto state_text = [&](const std::vector<std::string>& fields) {
        std::string text;
        for (const std::string& field : fields)
            text += " " + field + " " + std::to_string(value(field));
        return text;
    };
    for (const auto& [field, values] : states.fields)
        if (value(field) >= int(values.size()))
            out += where + field + " holds " + std::to_string(value(field)) + ", a value the table does not give it\n";
    for (const std::string& place : states.places) {
        Sprite* sprite = room.find(StrCache(place), false);
        if (!sprite) {
            out += where + "no sprite shows " + place + "\n";
            continue;
        }
        // A zone its quest state hides draws nothing, whatever its fields.
        if (sprite->visibility() != Sprite::visible)
            continue;
        const bool drawn = draws(room, place);
        if (drawn == states.there(place, value))
            continue;
        const std::vector<std::string> deciding = states.deciding(place);
        // With no deciding field there() is true, so a mismatch can only mean that the place is
        // not drawn.
        if (deciding.empty())
            out += where + place + " is not drawn, and no field decides it\n";
        else
            out += where + place + (drawn ? " is drawn at" : " is not drawn at") + state_text(deciding) + "\n";
    }
    return out;
}

} // namespace tev::test
