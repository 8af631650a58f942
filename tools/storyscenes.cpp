// The location scenes, the map scene and the talk pictures as a tools document for tev_spritegen.
#include "tools/storyscenes.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>
#include <stdexcept>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

namespace tev::tools {

std::string art_texture(const std::string& picture)
{
    // The faces lie where the talk dialog's records name them.
    if (picture.rfind("faces/", 0) == 0)
        return "data/talks/" + picture + ".png";
    return "data/locations/art/" + picture + ".png";
}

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

// Every zone at a rectangle on the screen, inside its view. Zones may overlap: a zone is hit where
// its picture is drawn, and the pictures of one place (a frozen man, then a freed one) take turns.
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

// A state word's bits as the skin's integers read them: signed 32-bit, which saturate past the
// top, so the fields at bits 30 and 31 are written as the negative number of the same bits.
std::string bits(unsigned word) { return std::to_string(static_cast<std::int32_t>(word)); }

ScenePlace place_of(const pt::ptree& node, const std::string& name, const std::string& where)
{
    ScenePlace place;
    place.name = name;
    place.rect = rect_of(node.get_child("rect"), where + " " + name);
    for (const auto& [k, look] : node.get_child("looks")) {
        SceneLook l{look.get<std::string>("picture"), {}};
        for (const auto& [field, value] : look.get_child("when"))
            l.when.emplace_back(field, value.get_value<int>());
        place.looks.push_back(l);
    }
    if (place.looks.empty())
        throw std::runtime_error(where + ": " + name + " has no picture");
    return place;
}

using StateWord = std::vector<std::pair<std::string, std::pair<int, int>>>;

// The mask and value of the state word that show a look: every field of its conditions at its value.
std::pair<unsigned, unsigned> look_state(const SceneLook& look, const StateWord& word, const std::string& where)
{
    unsigned mask = 0, value = 0;
    for (const auto& condition : look.when) {
        const std::string& field = condition.first;
        const int v = condition.second;
        const auto it = std::find_if(word.begin(), word.end(), [&field](const auto& f) { return f.first == field; });
        if (it == word.end())
            throw std::runtime_error(where + ": a picture is chosen by the unbound field " + field);
        const auto [width, shift] = it->second;
        if (v < 0 || v >= (1 << width))
            throw std::runtime_error(where + ": field " + field + " never holds " + std::to_string(v));
        mask |= ((1u << width) - 1u) << shift;
        value |= unsigned(v) << shift;
    }
    return {mask, value};
}

void image_text(std::ostringstream& out, const std::string& indent, const std::string& picture, const SceneRect& r,
                const std::pair<unsigned, unsigned>& state, bool at_origin)
{
    out << indent << "[class tev::ImageSprite] : image_sprite\n" << indent << "{\n" << indent << "  inherit 97\n";
    if (state.first)
        out << indent << "  state_mask " << bits(state.first) << "\n"
            << indent << "  state_value " << bits(state.second) << "\n";
    out << indent << "  position " << (at_origin ? vec(0, 0) : vec(r.x, r.y)) << "\n" << indent << "  size "
        << vec(r.w, r.h) << "\n" << indent << "  texture \"" << art_texture(picture) << "\"\n" << indent
        << "  placement full\n" << indent << "  shape visible\n" << indent << "}\n";
}

// A place of the scene under its own name: its one picture; or, when state fields choose among its
// pictures, a holder of one child per look, each shown only while its fields hold its values. A
// zone's look children are picked by themselves (picked given), so the zone is found through them,
// each hit by its own shape.
void place_text(std::ostringstream& out, const std::string& indent, const ScenePlace& place, const StateWord& word,
                const std::string& where, std::vector<std::string>* picked)
{
    const SceneRect& r = place.rect;
    const bool single = place.looks.size() == 1 && place.looks[0].when.empty();
    if (single) {
        out << indent << place.name << " <child> ";
        image_text(out, indent, place.looks[0].picture, r, {0, 0}, false);
        return;
    }
    out << indent << place.name << " <child> [class tev::Sprite] : sprite\n"
        << indent << "{\n"
        << indent << "  inherit 97\n"
        << indent << "  position " << vec(r.x, r.y) << "\n"
        << indent << "  size " << vec(r.w, r.h) << "\n"
        << indent << "  shape visible\n";
    for (std::size_t i = 0; i < place.looks.size(); ++i) {
        const std::string name = place.name + "_look" + std::to_string(i);
        if (picked)
            picked->push_back(name);
        out << indent << "  " << name << " <child> ";
        image_text(out, indent + "  ", place.looks[i].picture, r, look_state(place.looks[i], word, where), true);
    }
    out << indent << "}\n";
}

// A zone, hit where its picture is drawn. A text under the zone (an offer's price) stays a text.
void zone_text(std::ostringstream& out, const std::string& indent, const std::string& zone, const ScenePlace& place,
               const Scene& scene, const StateWord& word, const std::string& where, std::vector<std::string>& picked)
{
    const SceneRect& r = place.rect;
    place_text(out, indent, place, word, where, &picked);
    if (const auto text = scene.texts.find(zone); text != scene.texts.end())
        out << indent << zone << "_text <child> [class tev::TextSprite] : text_sprite { inherit 97 position "
            << vec(r.x + 2, r.y + r.h - 20) << " size " << vec(r.w - 4, 20)
            << " font \"data/fonts/sans_bold_20.fnt\" halign center color \"(1,0.9,0.4,1)\" text \"" << text->second
            << "\" }\n";
}

} // namespace

StoryArt read_art(const std::string& file)
{
    pt::ptree tree;
    try {
        pt::read_json(file, tree);
    } catch (const pt::json_parser_error& e) {
        throw std::runtime_error(e.what());
    }
    StoryArt art;
    for (const auto& [id, room] : tree.get_child("rooms")) {
        RoomArt& r = art.rooms[std::stoi(id)];
        const std::string where = "room " + id;
        r.background = room.get<std::string>("background");
        for (const auto& [zone, node] : room.get_child("zones"))
            r.zones[zone] = place_of(node, zone, where);
        r.order = strings(room.get_child("order"));
        for (const auto& [k, node] : room.get_child("decor"))
            r.decor.push_back(place_of(node, node.get<std::string>("name"), where));
        for (const auto& [view, picture] : room.get_child("views"))
            r.views[std::stoi(view)] = picture.get_value<std::string>();
    }
    for (const auto& [id, picture] : tree.get_child("things"))
        art.things[id] = picture.get_value<std::string>();
    for (const auto& [id, picture] : tree.get_child("talks"))
        art.talks[id] = picture.get_value<std::string>();
    for (const auto& [id, picture] : tree.get_child("faces"))
        art.faces[id] = picture.get_value<std::string>();
    art.map_ground = tree.get<std::string>("map.ground");
    for (const auto& [id, room] : tree.get_child("map.rooms")) {
        const std::vector<std::string> at = strings(room.get_child("point"));
        if (at.size() != 2)
            throw std::runtime_error("map room " + id + ": a point is [x, y]");
        art.map_rooms[std::stoi(id)] = {room.get<std::string>("picture"), std::stoi(at[0]), std::stoi(at[1])};
    }
    for (const auto& [id, path] : tree.get_child("map.paths")) {
        const std::size_t to = id.find("to");
        if (to == std::string::npos)
            throw std::runtime_error("map path " + id + ": named <room>to<room>");
        ScenePlace p;
        p.name = "path" + id;
        p.rect = rect_of(path.get_child("rect"), "map path " + id);
        p.looks.push_back({path.get<std::string>("picture"), {}});
        art.map_paths[{std::stoi(id.substr(0, to)), std::stoi(id.substr(to + 2))}] = p;
    }
    return art;
}

Scene read_scene(const pt::ptree& room, int id, const StoryArt& art)
{
    const std::string where = "room " + std::to_string(id);
    Scene scene;
    scene.zones = strings(room.get_child("zones"));
    scene.fields = strings(room.get_child("fields"));
    const auto drawn = art.rooms.find(id);
    if (drawn == art.rooms.end())
        throw std::runtime_error(where + " has a scene but no pictures in the scene file");
    for (const std::string& zone : scene.zones) {
        const auto it = drawn->second.zones.find(zone);
        if (it == drawn->second.zones.end())
            throw std::runtime_error(where + ": zone " + zone + " has no picture");
        scene.rects[zone] = it->second.rect;
    }
    if (const auto views = room.get_child_optional("views"))
        for (const auto& [k, v] : *views) {
            SceneView view;
            view.id = v.get<int>("id");
            view.active = v.get<std::string>("active");
            view.aviable = v.get<std::string>("aviable");
            view.rect = rect_of(v.get_child("rect"), where + " view");
            view.zones = strings(v.get_child("zones"));
            if (!drawn->second.views.count(view.id))
                throw std::runtime_error(where + ": view " + std::to_string(view.id) + " has no picture");
            scene.views.push_back(view);
        }
    if (const auto widths = room.get_child_optional("widths"))
        for (const auto& [field, width] : *widths)
            scene.widths[field] = width.get_value<int>();
    if (const auto texts = room.get_child_optional("texts"))
        for (const auto& [zone, text] : *texts)
            scene.texts[zone] = text.get_value<std::string>();
    check_layout(id, scene);
    // Every picture is chosen by fields the room binds, at values they can hold.
    const StateWord word = state_word(where, scene.fields, scene.widths);
    for (const auto& [zone, place] : drawn->second.zones)
        for (const SceneLook& look : place.looks)
            look_state(look, word, where);
    for (const ScenePlace& decor : drawn->second.decor)
        for (const SceneLook& look : decor.looks)
            look_state(look, word, where);
    for (const auto& [zone, text] : scene.texts)
        if (!scene.rects.count(zone))
            throw std::runtime_error(where + ": a text under no zone: " + zone);
    return scene;
}

// The location scenes of the story's rooms, as a tools document for tev_spritegen: the room's
// background, its decoration, its zones drawn where they stand, the state word's bound fields, and
// each zoomed view as a picture over the room that its "active" field shows, holding its own zones.
std::string scenes_text(const ScenesInput& in)
{
    const StoryArt& art = *in.art;
    std::ostringstream out;
    out << "// Written by tev_storygen from tools/story/story.json and tools/story/scenes.json.\n";
    for (const auto& [room, parts] : in.rooms) {
        const Scene& scene = *parts;
        const std::string where = "room " + std::to_string(room);
        const RoomArt& drawn = art.rooms.at(room);
        const auto word = state_word(where, scene.fields, scene.widths);
        std::ostringstream body;
        std::vector<std::string> picked = scene.zones;
        body << "  floor <child> ";
        image_text(body, "  ", drawn.background, SceneRect{0, 0, 1024, 768}, {0, 0}, false);
        for (const ScenePlace& decor : drawn.decor)
            place_text(body, "  ", decor, word, where, nullptr);
        std::set<std::string> in_view;
        for (const SceneView& view : scene.views)
            in_view.insert(view.zones.begin(), view.zones.end());
        // The zones in the art's order from back to front (what stands in front is drawn last),
        // then any it does not name.
        std::vector<std::string> drawing = drawn.order;
        for (const std::string& zone : scene.zones)
            if (std::find(drawing.begin(), drawing.end(), zone) == drawing.end())
                drawing.push_back(zone);
        for (const std::string& zone : drawing)
            if (!in_view.count(zone) && drawn.zones.count(zone) &&
                std::find(scene.zones.begin(), scene.zones.end(), zone) != scene.zones.end())
                zone_text(body, "  ", zone, drawn.zones.at(zone), scene, word, where, picked);
        for (const SceneView& view : scene.views) {
            unsigned mask = 0, shift = 0;
            for (const auto& [field, at] : word)
                if (field == view.active) {
                    mask = ((1u << at.first) - 1u) << at.second;
                    shift = unsigned(at.second);
                }
            body << "  zoom" << view.id << " <child> [class tev::Sprite] : sprite\n  {\n    state_mask " << bits(mask)
                 << "\n    state_value " << bits(1u << shift) << "\n    backdrop <child> ";
            image_text(body, "    ", drawn.views.at(view.id), view.rect, {0, 0}, false);
            for (const std::string& zone : view.zones)
                zone_text(body, "    ", zone, drawn.zones.at(zone), scene, word, where, picked);
            body << "  }\n";
        }
        out << "\nstory_location_" << room << " <sprite_file> [class tev::Sprite] : sprite\n{\n"
            << "  file \"data/locations/loc" << room << "/room.spr\"\n  size \"(1024,768)\"\n";
        if (!picked.empty()) {
            out << "  picked \"{";
            for (const std::string& name : picked)
                out << " " << name;
            out << " }\"\n";
        }
        logic_text(out, word);
        out << body.str() << "}\n";
    }
    // The map scene: the map picture of the map frame over the landscape, with the state word of the
    // map states the scripts bind, each shown by a sign along the map's foot while it is 1.
    std::map<std::string, int> one_bit;
    for (const std::string& field : in.map_fields)
        one_bit[field] = 1;
    const auto bits = state_word("the map scene", in.map_fields, one_bit);
    if (in.map_file.empty() || in.map_file.rfind("class ", 0) == 0)
        throw std::runtime_error("the map frame's map names no sprite file for the map scene");
    out << "\nstory_map <sprite_file> [class tev::Sprite] : map_picture\n{\n  file \"" << in.map_file << "\"\n";
    logic_text(out, bits);
    int n = 0;
    for (const auto& [field, at] : bits) {
        out << "  sign_" << field << " <child> [class tev::ImageSprite] : image_sprite\n  {\n    state_mask "
            << (1 << at.second) << "\n    state_value " << (1 << at.second) << "\n    inherit 97\n    position "
            << vec(24 + 76 * n++, 624) << "\n    size \"(32,32)\"\n    texture \"data/images/gems/white.png\"\n"
            << "    placement full\n    color \"(0.9,0.8,0.4,1)\"\n  }\n";
    }
    out << "}\n";
    // The talk pictures.
    std::map<std::string, std::string> portraits;
    for (const std::string& picture : in.pictures) {
        const auto drawn = art.talks.find(picture);
        if (drawn == art.talks.end())
            throw std::runtime_error("the talk picture " + picture + " has no picture in the scene file");
        portraits[picture] = drawn->second;
    }
    for (const auto& [file, picture] : portraits) {
        const std::string stem = fs::path(file).stem().string();
        // The talk lays a picture out by its size about its pivot, its middle: the portrait fills it.
        out << "\nstory_talk_" << stem << " <sprite_file> [class tev::Sprite] : sprite\n{\n  file \"" << file
            << "\"\n  size \"(128,128)\"\n  pivot \"(64,64)\"\n  portrait <child> ";
        image_text(out, "  ", picture, SceneRect{-64, -64, 128, 128}, {0, 0}, false);
        out << "}\n";
    }
    return out.str();
}

std::string map_points_text(const std::vector<int>& rooms, const std::vector<std::pair<int, int>>& links,
                            const StoryArt& art, const std::map<std::string, std::pair<float, float>>& authored)
{
    // How far each room lies from the first one (8, where a new game begins): a way is drawn under
    // its farther end, which opens after the nearer one.
    std::map<int, int> depth{{8, 0}};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [a, b] : links)
            for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, a}})
                if (depth.count(from) && (!depth.count(to) || depth[to] > depth[from] + 1)) {
                    depth[to] = depth[from] + 1;
                    grew = true;
                }
    }
    std::map<int, std::vector<const ScenePlace*>> ways;
    for (const auto& [ends, path] : art.map_paths) {
        const auto [a, b] = ends;
        const int da = depth.count(a) ? depth[a] : 1000, db = depth.count(b) ? depth[b] : 1000;
        ways[da > db || (da == db && a > b) ? a : b].push_back(&path);
    }
    std::ostringstream out;
    out << "map_picture\n{\n  ground <child> ";
    image_text(out, "  ", art.map_ground, SceneRect{0, 96, 1024, 572}, {0, 0}, false);
    for (int room : rooms) {
        const std::string name = "room" + std::to_string(room);
        if (authored.count(name))
            continue;
        const auto point = art.map_rooms.find(room);
        if (point == art.map_rooms.end())
            throw std::runtime_error("the map picture has no point for " + name);
        const MapPoint& p = point->second;
        out << "  " << name << " <child> : map_room\n  {\n    position " << vec(p.x, p.y)
            << "\n    pivot \"(28,28)\"\n    size \"(56,56)\"\n    texture \"" << art_texture(p.picture) << "\"\n";
        // The ways keep to the screen: they take their parent's state, visibility and colour (so
        // they fade in with the room as it opens), not its place.
        for (const ScenePlace* way : ways[room])
            out << "    " << way->name << " <child> [class tev::ImageSprite] : image_sprite { inherit 112 position "
                << vec(way->rect.x, way->rect.y) << " size " << vec(way->rect.w, way->rect.h) << " texture \""
                << art_texture(way->looks[0].picture) << "\" placement full }\n";
        out << "  }\n";
    }
    out << "}\n";
    return out.str();
}

} // namespace tev::tools
