#pragma once

// The location scenes of the story's rooms, the map scene and the talk pictures, written as one
// tools document ("scenes.sdt") for tev_spritegen. A room's scene parts come from its record in the
// manifest tools/story/story.json; a layout that could never be clicked stops the run.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <boost/property_tree/ptree_fwd.hpp>

namespace tev::tools {

struct SceneRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool overlaps(const SceneRect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
    bool inside(const SceneRect& o) const { return x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h; }
};

// A zoomed view of a location: its zones answer only while its "active" field is 1, and its
// picture covers the room's meanwhile.
struct SceneView {
    int id = 0;
    std::string active, aviable;
    SceneRect rect;
    std::vector<std::string> zones;
};

struct Scene {
    std::vector<std::string> zones;  // the pickable children, named as the scripts name them
    std::vector<std::string> fields; // the state word's fields the scripts bind
    std::map<std::string, SceneRect> rects;
    std::vector<SceneView> views;
    std::map<std::string, int> widths; // bits of a field other than two
    std::map<std::string, std::string> texts; // a text under a zone, such as the price of an offer
};

// The scene parts of a room's manifest record, checked.
Scene read_scene(const boost::property_tree::ptree& room, int id);

struct ScenesInput {
    std::vector<std::pair<int, const Scene*>> rooms; // the rooms that have a location scene
    std::vector<std::string> map_fields;             // the map states the scripts bind
    std::vector<std::string> pictures;               // the talk pictures
    std::string map_file;                            // the map frame's map scene
};

std::string scenes_text(const ScenesInput& in);

} // namespace tev::tools
