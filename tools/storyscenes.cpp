// The location scenes, the map scene and the talk pictures as a tools document for tev_spritegen.
#include "tools/storyscenes.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <stdexcept>

#include <boost/property_tree/ptree.hpp>

namespace tev::tools {

namespace {

namespace fs = std::filesystem;
namespace pt = boost::property_tree;

std::vector<std::string> strings(const pt::ptree& list)
{
    std::vector<std::string> out;
    for (const auto& [key, item] : list)
        out.push_back(item.get_value<std::string>());
    return out;
}

SceneRect rect_of(const pt::ptree& list, const std::string& what)
{
    const std::vector<std::string> v = strings(list);
    if (v.size() != 4)
        throw std::runtime_error(what + ": a rectangle is [x, y, width, height]");
    SceneRect r{std::stoi(v[0]), std::stoi(v[1]), std::stoi(v[2]), std::stoi(v[3])};
    if (r.w <= 0 || r.h <= 0)
        throw std::runtime_error(what + ": an empty rectangle");
    return r;
}

// Every zone at a rectangle on the screen; the zones of one view (the room's own, or a zoomed
// one inside its picture) clear of each other.
void check_layout(int room, const Scene& scene)
{
    const std::string where = "room " + std::to_string(room);
    std::map<std::string, int> view_of;
    for (const SceneView& view : scene.views)
        for (const std::string& zone : view.zones)
            view_of[zone] = view.id;
    for (const std::string& zone : scene.zones) {
        const auto it = scene.rects.find(zone);
        if (it == scene.rects.end())
            throw std::runtime_error(where + ": zone " + zone + " has no rectangle");
        if (!it->second.inside(SceneRect{0, 0, 1024, 768}))
            throw std::runtime_error(where + ": zone " + zone + " lies off the screen");
        // The location screen's way back to the map sits over the picture there and takes the
        // clicks; a zone under it could never be clicked.
        if (it->second.overlaps(SceneRect{896, 130, 120, 36}))
            throw std::runtime_error(where + ": zone " + zone + " lies under the way back to the map");
    }
    for (const SceneView& view : scene.views) {
        for (const std::string& zone : view.zones)
            if (std::find(scene.zones.begin(), scene.zones.end(), zone) == scene.zones.end() ||
                !scene.rects.at(zone).inside(view.rect))
                throw std::runtime_error(where + ": zone " + zone + " lies outside view " + std::to_string(view.id));
        if (std::find(scene.fields.begin(), scene.fields.end(), view.active) == scene.fields.end())
            throw std::runtime_error(where + ": view " + std::to_string(view.id) + " is shown by an unbound field");
    }
    for (std::size_t i = 0; i < scene.zones.size(); ++i)
        for (std::size_t j = i + 1; j < scene.zones.size(); ++j) {
            const std::string &a = scene.zones[i], &b = scene.zones[j];
            const int va = view_of.count(a) ? view_of[a] : 0, vb = view_of.count(b) ? view_of[b] : 0;
            if (va == vb && scene.rects.at(a).overlaps(scene.rects.at(b)))
                throw std::runtime_error(where + ": zones " + a + " and " + b + " overlap");
        }
}

// The state word's fields in order from bit 8 (bits 0-7 stay the sprite's own), two bits each
// (values 0 to 3) unless the manifest gives a width; the shift of each.
std::vector<std::pair<std::string, std::pair<int, int>>> state_word(const std::string& where,
                                                                   const std::vector<std::string>& fields,
                                                                   const std::map<std::string, int>& widths)
{
    std::vector<std::pair<std::string, std::pair<int, int>>> out;
    int shift = 8;
    for (const std::string& field : fields) {
        const auto it = widths.find(field);
        const int width = it == widths.end() ? 2 : it->second;
        out.push_back({field, {width, shift}});
        shift += width;
    }
    if (shift > 32)
        throw std::runtime_error(where + " binds more fields than its state word holds");
    return out;
}

void logic_text(std::ostringstream& out, const std::vector<std::pair<std::string, std::pair<int, int>>>& word)
{
    if (word.empty())
        return;
    out << "  logic\n  {\n";
    for (const auto& [field, at] : word)
        out << "    " << field << " { width " << at.first << "  shift " << at.second << " }\n";
    out << "  }\n";
}

std::string vec(int x, int y) { return "\"(" + std::to_string(x) + "," + std::to_string(y) + ")\""; }

void zone_text(std::ostringstream& out, const std::string& indent, const std::string& zone, const SceneRect& r,
               const Scene& scene)
{
    out << indent << zone << " <child> : story_zone { position " << vec(r.x, r.y) << " size " << vec(r.w, r.h)
        << " label { position " << vec(2, r.h / 2 - 10) << " size " << vec(r.w - 4, 20) << " text \"" << zone
        << "\" }";
    if (const auto text = scene.texts.find(zone); text != scene.texts.end())
        out << " text <child> [class tev::TextSprite] : text_sprite { inherit 97 position " << vec(2, r.h - 20)
            << " size " << vec(r.w - 4, 20) << " font \"data/fonts/sans_bold_20.fnt\" halign center color "
            << "\"(1,0.9,0.4,1)\" text \"" << text->second << "\" }";
    out << " }\n";
}

} // namespace

Scene read_scene(const pt::ptree& room, int id)
{
    Scene scene;
        scene.zones = strings(room.get_child("zones"));
        scene.fields = strings(room.get_child("fields"));
            for (const auto& [zone, rect] : room.get_child("rects"))
            scene.rects[zone] = rect_of(rect, "room " + std::to_string(id) + " zone " + zone);
        if (const auto views = room.get_child_optional("views"))
            for (const auto& [k, v] : *views) {
                SceneView view;
                view.id = v.get<int>("id");
                view.active = v.get<std::string>("active");
                view.aviable = v.get<std::string>("aviable");
                view.rect = rect_of(v.get_child("rect"), "room " + std::to_string(id) + " view");
                view.zones = strings(v.get_child("zones"));
                scene.views.push_back(view);
            }
        if (const auto widths = room.get_child_optional("widths"))
            for (const auto& [field, width] : *widths)
                scene.widths[field] = width.get_value<int>();
        if (const auto texts = room.get_child_optional("texts"))
            for (const auto& [zone, text] : *texts)
                scene.texts[zone] = text.get_value<std::string>();
        check_layout(id, scene);
        for (const auto& [zone, text] : scene.texts)
            if (!scene.rects.count(zone))
                throw std::runtime_error("room " + std::to_string(id) + ": a text under no zone: " + zone);
    return scene;
}

// The location scenes of the story's rooms, as a tools document for tev_spritegen: the zones, each
// a pickable placeholder showing its name at its rectangle, the state word's bound fields, and each
// zoomed view as a picture over the room that its "active" field shows, holding its own zones.
std::string scenes_text(const ScenesInput& in)
{
    std::ostringstream out;
    out << "// Written by tev_storygen from tools/story/story.json.\n\n"
        << "story_zone [class tev::ImageSprite] : image_sprite\n{\n  inherit 97\n"
        << "  texture \"data/images/panel_glass.png\"\n  placement full\n  color \"(0.8,0.85,1,0.9)\"\n"
        << "  label <child> [class tev::TextSprite] : text_sprite\n  {\n    inherit 97\n"
        << "    font \"data/fonts/sans_12.fnt\"\n    halign center\n  }\n}\n";
    for (const auto& [room, parts] : in.rooms) {
        const Scene& scene = *parts;
        const auto word = state_word("room " + std::to_string(room), scene.fields, scene.widths);
        out << "\nstory_location_" << room << " <sprite_file> [class tev::Sprite] : sprite\n{\n"
            << "  file \"data/locations/loc" << room << "/room.spr\"\n  size \"(1024,768)\"\n";
        if (!scene.zones.empty()) {
            out << "  picked \"{";
            for (const std::string& zone : scene.zones)
                out << " " << zone;
            out << " }\"\n";
        }
        logic_text(out, word);
        out << "  floor <child> [class tev::ImageSprite] : image_sprite\n  {\n    inherit 97\n    size \"(1024,768)\"\n"
            << "    texture \"data/images/panel_checker.png\"\n    placement full\n    color \"(0.4,0.42,0.45,1)\"\n  }\n";
        std::set<std::string> in_view;
        for (const SceneView& view : scene.views)
            in_view.insert(view.zones.begin(), view.zones.end());
        for (const std::string& zone : scene.zones)
            if (!in_view.count(zone))
                zone_text(out, "  ", zone, scene.rects.at(zone), scene);
        for (const SceneView& view : scene.views) {
            unsigned mask = 0, shift = 0;
            for (const auto& [field, at] : word)
                if (field == view.active) {
                    mask = ((1u << at.first) - 1u) << at.second;
                    shift = unsigned(at.second);
                }
            out << "  zoom" << view.id << " <child> [class tev::Sprite] : sprite\n  {\n    state_mask " << mask
                << "\n    state_value " << (1u << shift) << "\n"
                << "    backdrop <child> [class tev::ImageSprite] : image_sprite\n    {\n      inherit 97\n"
                << "      position " << vec(view.rect.x, view.rect.y) << "\n      size " << vec(view.rect.w, view.rect.h)
                << "\n      texture \"data/images/panel_parchment.png\"\n      placement full\n"
                << "      color \"(0.6,0.55,0.5,1)\"\n    }\n";
            for (const std::string& zone : view.zones)
                zone_text(out, "    ", zone, scene.rects.at(zone), scene);
            out << "  }\n";
        }
        out << "}\n";
    }
    // The map scene: the map picture of the map frame with the state word of the map states the
    // scripts bind, each shown by a sign along the map's foot while it is 1.
    std::map<std::string, int> one_bit;
    for (const std::string& field : in.map_fields)
        one_bit[field] = 1;
    const auto bits = state_word("the map scene", in.map_fields, one_bit);
    if (in.map_file.empty() || in.map_file.rfind("class ", 0) == 0)
        throw std::runtime_error("the map frame's map names no sprite file for the map scene");
    out << "\nstory_map <sprite_file> [class tev::Sprite] : map_picture\n{\n  file \"" << in.map_file
        << "\"\n";
    logic_text(out, bits);
    int n = 0;
    for (const auto& [field, at] : bits) {
        out << "  sign_" << field << " <child> [class tev::ImageSprite] : image_sprite\n  {\n    state_mask "
            << (1 << at.second) << "\n    state_value " << (1 << at.second) << "\n    inherit 97\n    position "
            << vec(24 + 76 * n++, 624) << "\n    size \"(32,32)\"\n    texture \"data/images/gems/white.png\"\n"
            << "    placement full\n    color \"(0.9,0.8,0.4,1)\"\n  }\n";
    }
    out << "}\n";
    // The talk pictures: a portrait over the picture's name.
    for (const std::string& picture : in.pictures) {
        const std::string stem = fs::path(picture).stem().string();
        out << "\nstory_talk_" << stem << " <sprite_file> [class tev::Sprite] : sprite\n{\n  file \"" << picture
            << "\"\n  portrait <child> [class tev::ImageSprite] : image_sprite\n  {\n    inherit 97\n"
            << "    size \"(128,128)\"\n    texture \"data/images/gems/white.png\"\n    placement full\n  }\n"
            << "  name <child> [class tev::TextSprite] : text_sprite\n  {\n    inherit 97\n    position \"(0,132)\"\n"
            << "    size \"(128,20)\"\n    font \"data/fonts/sans_bold_16.fnt\"\n    text \"" << stem
            << "\"\n    halign center\n  }\n}\n";
    }
    return out.str();
}

} // namespace tev::tools
