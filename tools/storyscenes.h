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

// A picture shown while every named state field holds its value (always, without conditions).
struct SceneLook {
    std::string picture; // a name under tools/art/, rendered to art_texture(picture)
    std::vector<std::pair<std::string, int>> when;
};

// A zone's or a decoration's place in the scene and its pictures.
struct ScenePlace {
    std::string name;
    SceneRect rect;
    std::vector<SceneLook> looks;
};

struct RoomArt {
    std::string background;
    std::map<std::string, ScenePlace> zones;
    std::vector<std::string> order; // the zones from back to front
    std::vector<ScenePlace> decor;
    std::map<int, std::string> views; // view id -> the zoomed view's picture
};

struct MapPoint {
    std::string picture;
    int x = 0, y = 0;
};

// The story's pictures, from the scene file tools/story/scenes.json that tools/art/make_art.py
// writes beside the SVG sources: the location scenes, the things, the talks' pictures, the
// speakers' faces and the map.
struct StoryArt {
    std::map<int, RoomArt> rooms;
    std::map<std::string, std::string> things, talks, faces;
    std::string map_ground;
    std::map<int, MapPoint> map_rooms;
    std::map<std::pair<int, int>, ScenePlace> map_paths;
};

StoryArt read_art(const std::string& file);
// The program folder's texture rendered from a picture's SVG source: data/locations/art/<picture>.png,
// a face data/talks/<picture>.png.
std::string art_texture(const std::string& picture);

// The scene parts of a room's manifest record with their places from the art, checked.
Scene read_scene(const boost::property_tree::ptree& room, int id, const StoryArt& art);

struct ScenesInput {
    std::vector<std::pair<int, const Scene*>> rooms; // the rooms that have a location scene
    std::vector<std::string> map_fields;             // the map states the scripts bind
    std::vector<std::string> pictures;               // the talk pictures
    std::string map_file;                            // the map frame's map scene
    const StoryArt* art = nullptr;
};

std::string scenes_text(const ScenesInput& in);

// The map picture's points of the story's rooms that the authored picture lacks, each with the
// room's picture, and the ways between rooms, each drawn under the room it leads to, so it shows
// once that room opens.
std::string map_points_text(const std::vector<int>& rooms, const std::vector<std::pair<int, int>>& links,
                            const StoryArt& art, const std::map<std::string, std::pair<float, float>>& authored);

} // namespace tev::tools
