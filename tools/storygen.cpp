// tev_storygen <program folder> <manifest> <output folder> [<authored boards folder>...]: the
// story's game data from the manifest tools/story/story.json. Writes the skin document
// "skin/game/story.sdt" (the rooms, missions, prizes, links, map points, things, cargo kinds, talks,
// tasks and sounds the folder's authored documents lack), the dictionary
// "skin/main/story__en.xml" (read before the authored one, which keeps its words) and the music
// files the scripts name into the program folder; and into the output folder the tools document
// "scenes.sdt" of the rooms' location scenes and the talk pictures, for tev_spritegen, and
// "levels/m<N>.level" for each mission whose board no authored folder gives, for tev_levelgen: the
// story's board "boards/m<N>.level" beside the manifest, or a generated one.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// The JSON reader pulls in Boost.Bind, whose global placeholders are fine here.
#define BOOST_BIND_GLOBAL_PLACEHOLDERS
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "engine/base/files.h"
#include "engine/base/registerall.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinreader.h"
#include "engine/sound/audio.h"
#include "engine/sprites/spritebase.h"
#include "engine/ui/registerui.h"
#include "engine/window/window.h"
#include "engine/anim/keycontroller.h"
#include "engine/anim/spline.h"
#include "engine/render/texture.h"
#include "engine/res/reshandledesc.h"
#include "engine/skin/skinatom.h"
#include "game/data/gamedata.h"
#include "game/data/registergame.h"
#include "game/field/registerfield.h"
#include "tools/genutil.h"
#include "tools/levelfile.h"
#include "tools/services.h"
#include "tools/storyboards.h"

namespace {

namespace fs = std::filesystem;
namespace pt = boost::property_tree;

const char* const story_document = "skin/game/story.sdt";
const char* const story_dictionary = "skin/main/story__en.xml";

struct Mission {
    int id = 0;
    bool fight = false;
    std::vector<std::string> prizes;
    int health = 0;         // a fight's opponent; 0 keeps the weak one of the base
    bool creatures = false; // liana that grows and demons that come with new tokens
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool overlaps(const Rect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
    bool inside(const Rect& o) const { return x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h; }
};

// A zoomed view of a location: its zones answer only while its "active" field is 1, and its
// picture covers the room's meanwhile.
struct View {
    int id = 0;
    std::string active, aviable;
    Rect rect;
    std::vector<std::string> zones;
};

struct Scene {
    std::vector<std::string> zones;  // the pickable children, named as the scripts name them
    std::vector<std::string> fields; // the state word's fields the scripts bind
    std::map<std::string, Rect> rects;
    std::vector<View> views;
    std::map<std::string, int> widths; // bits of a field other than two
    std::map<std::string, std::string> texts; // a text under a zone, such as the price of an offer
};

struct Room {
    int id = 0;
    Scene scene_parts;
    int level = 1;
    bool scene = false;
    std::string music, ambient;
    std::vector<Mission> missions;
};

struct Thing {
    int components = 0;
    bool selectable = true;
    std::string icon;
};

struct Manifest {
    std::vector<Room> rooms;
    std::vector<std::pair<int, int>> links;
    std::map<std::string, Thing> things;
    std::map<std::string, std::pair<std::string, int>> cargo; // type, count
    std::map<std::string, std::vector<std::string>> talks;    // id -> replies
    std::vector<std::string> tasks, sounds, music, pictures, dictionary;
    std::vector<std::string> map_fields;
    std::vector<std::string> cursors;
    std::map<std::string, std::vector<std::string>> talk_values; // talk -> the values its text shows
};

std::vector<std::string> strings(const pt::ptree& list)
{
    std::vector<std::string> out;
    for (const auto& [key, item] : list)
        out.push_back(item.get_value<std::string>());
    return out;
}

Rect rect_of(const pt::ptree& list, const std::string& what)
{
    const std::vector<std::string> v = strings(list);
    if (v.size() != 4)
        throw std::runtime_error(what + ": a rectangle is [x, y, width, height]");
    Rect r{std::stoi(v[0]), std::stoi(v[1]), std::stoi(v[2]), std::stoi(v[3])};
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
    for (const View& view : scene.views)
        for (const std::string& zone : view.zones)
            view_of[zone] = view.id;
    for (const std::string& zone : scene.zones) {
        const auto it = scene.rects.find(zone);
        if (it == scene.rects.end())
            throw std::runtime_error(where + ": zone " + zone + " has no rectangle");
        if (!it->second.inside(Rect{0, 0, 1024, 768}))
            throw std::runtime_error(where + ": zone " + zone + " lies off the screen");
        // The location screen's way back to the map sits over the picture there and takes the
        // clicks; a zone under it could never be clicked.
        if (it->second.overlaps(Rect{896, 130, 120, 36}))
            throw std::runtime_error(where + ": zone " + zone + " lies under the way back to the map");
    }
    for (const View& view : scene.views) {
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

Manifest read_manifest(const fs::path& file)
{
    pt::ptree tree;
    try {
        pt::read_json(file.string(), tree);
    } catch (const pt::json_parser_error& e) {
        throw std::runtime_error(e.what());
    }
    Manifest m;
    for (const auto& [key, r] : tree.get_child("rooms")) {
        Room room;
        room.id = r.get<int>("id");
        room.level = r.get<int>("level");
        room.scene = r.get<bool>("scene");
        room.music = r.get<std::string>("music");
        room.ambient = r.get<std::string>("ambient");
        if (room.scene) {
            room.scene_parts.zones = strings(r.get_child("zones"));
            room.scene_parts.fields = strings(r.get_child("fields"));
            Scene& scene = room.scene_parts;
            for (const auto& [zone, rect] : r.get_child("rects"))
                scene.rects[zone] = rect_of(rect, "room " + std::to_string(room.id) + " zone " + zone);
            if (const auto views = r.get_child_optional("views"))
                for (const auto& [k, v] : *views) {
                    View view;
                    view.id = v.get<int>("id");
                    view.active = v.get<std::string>("active");
                    view.aviable = v.get<std::string>("aviable");
                    view.rect = rect_of(v.get_child("rect"), "room " + std::to_string(room.id) + " view");
                    view.zones = strings(v.get_child("zones"));
                    scene.views.push_back(view);
                }
            if (const auto widths = r.get_child_optional("widths"))
                for (const auto& [field, width] : *widths)
                    scene.widths[field] = width.get_value<int>();
            if (const auto texts = r.get_child_optional("texts"))
                for (const auto& [zone, text] : *texts)
                    scene.texts[zone] = text.get_value<std::string>();
            check_layout(room.id, scene);
            for (const auto& [zone, text] : scene.texts)
                if (!scene.rects.count(zone))
                    throw std::runtime_error("room " + std::to_string(room.id) + ": a text under no zone: " + zone);
        }
        for (const auto& [k, mi] : r.get_child("missions")) {
            Mission mission;
            mission.id = mi.get<int>("id");
            mission.fight = mi.get<bool>("fight");
            mission.prizes = strings(mi.get_child("prizes"));
            mission.health = mi.get<int>("health", 0);
            mission.creatures = mi.get<bool>("creatures", false);
            if (mission.health < 0 || (mission.health > 0 && !mission.fight))
                throw std::runtime_error("mission " + std::to_string(mission.id) + ": health is a fight's");
            room.missions.push_back(mission);
        }
        m.rooms.push_back(room);
    }
    for (const auto& [key, pair] : tree.get_child("links")) {
        const std::vector<std::string> ends = strings(pair);
        if (ends.size() != 2)
            throw std::runtime_error(file.string() + ": a link names two rooms");
        m.links.emplace_back(std::stoi(ends[0]), std::stoi(ends[1]));
    }
    for (const auto& [id, t] : tree.get_child("things"))
        m.things[id] = Thing{t.get<int>("components"), t.get<bool>("selectable"), t.get<std::string>("icon")};
    for (const auto& [id, c] : tree.get_child("cargo"))
        m.cargo[id] = {c.get<std::string>("type"), c.get<int>("count")};
    for (const auto& [id, t] : tree.get_child("talks"))
        m.talks[id] = strings(t.get_child("replies"));
    m.tasks = strings(tree.get_child("tasks"));
    m.sounds = strings(tree.get_child("sounds"));
    m.music = strings(tree.get_child("music"));
    m.pictures = strings(tree.get_child("pictures"));
    m.dictionary = strings(tree.get_child("dictionary"));
    m.map_fields = strings(tree.get_child("map_scene.fields"));
    m.cursors = strings(tree.get_child("cursors"));
    for (const auto& [id, values] : tree.get_child("talk_values"))
        m.talk_values[id] = strings(values);
    return m;
}

// A readable placeholder text for an id: "loc4_take_grapnel" -> "Loc4 take grapnel".
std::string words_of(const std::string& id)
{
    std::string text = id;
    std::replace(text.begin(), text.end(), '_', ' ');
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = char(text[0] - 'a' + 'A');
    return text;
}

std::string xml_escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

// What the authored documents already hold, one record per id.
struct Authored {
    std::map<int, std::string> rooms; // id -> node name
    std::map<int, std::set<int>> numbered;
    std::set<int> own;
    std::set<std::pair<int, int>> links;
    std::set<std::string> things, cargo, talks, tasks, sounds;
    std::map<std::string, std::pair<float, float>> map_points; // the map picture's children
    std::set<std::string> cursors;                              // the location screen's
    std::string map_file;                                       // the map frame's map scene
};

Authored read_authored()
{
    Authored a;
    const tev::GameData& data = *tev::GameData::instance();
    for (tev::SkinChildIterator it(tev::SkinPath("map"), "room"); it.valid(); it.next()) {
        int id = 0;
        tev::read_skin_value(it.path() + tev::StrCache("id"), id);
        a.rooms[id] = it.id().str();
    }
    tev::read_skin_value(tev::SkinPath("frames.map_frame.map"), a.map_file);
    const tev::SkinPath map_picture("map_picture");
    for (tev::SkinChildIterator it(map_picture); it.valid(); it.next()) {
        tev::Vector2<float> at{0, 0};
        if (tev::skin_node_exists(it.path() + tev::StrCache("position")))
            tev::read_skin_value(it.path() + tev::StrCache("position"), at);
        a.map_points[it.id().str()] = {at.x, at.y};
    }
    for (tev::SkinChildIterator it(tev::SkinPath("frames.location_frame.cursor")); it.valid(); it.next())
        a.cursors.insert(it.id().str());
    for (const auto& [id, room] : data.m_rooms) {
        if (room.m_mission)
            a.own.insert(id);
        for (const auto& [n, mission] : room.m_missions)
            a.numbered[id].insert(n);
        for (int other : room.m_links)
            a.links.insert({std::min(id, other), std::max(id, other)});
    }
    for (const auto& [id, thing] : data.m_things)
        a.things.insert(id.str());
    for (const auto& [id, cargo] : data.m_cargo)
        a.cargo.insert(id.str());
    for (const auto& [id, talk] : data.m_talks)
        a.talks.insert(id.str());
    for (const auto& [id, task] : data.m_tasks)
        a.tasks.insert(id.str());
    for (const auto& [id, sound] : data.m_sounds)
        a.sounds.insert(id.str());
    return a;
}

void mission_text(std::ostringstream& out, const std::string& name, const Mission& m)
{
    out << "    " << name << " : story_" << (m.fight ? "fight" : "level") << "\n    {\n"
        << "      desc \"{#missions.m" << m.id << "}\"\n";
    if (m.health > 0)
        out << "      enemy { health " << m.health << " iq 0 spell none sprite \"data/field/fighter_enemy.spr\" }\n";
    if (m.creatures)
        out << "      growing_share 10\n      growing_time 12000\n      growing_limit 4\n      demons_limit 2\n"
            << "      demons_on_screen 1\n";
    // The manifest names a prize by the key the scripts hear ("m7pick"); the record holds the event
    // name, which taking the prize builds that key from.
    const std::string own = "m" + std::to_string(m.id);
    for (std::size_t i = 0; i < m.prizes.size(); ++i) {
        const std::string& key = m.prizes[i];
        const std::string event = key.rfind(own, 0) == 0 ? key.substr(own.size()) : key;
        out << "      p" << i << " <prize> : story_prize { event \"" << event << "\" }\n";
    }
    out << "    }\n";
}

// Bases of the story's records, made once at the top of the document.
const char* const bases = R"skin(// Written by tev_storygen from tools/story/story.json: the story's records that the authored
// documents lack. Do not edit; edit the manifest.

story_level : match_level
{
  talk ""
  factors "{}"
  music "data/music/loop.ogg"
  rlx_bonus 40
  win_sample "data/field/sounds/match.ogg"
  fail_sample "data/field/sounds/swoosh.wav"
  background : level_backdrop
}
// A fight against a weak opponent: little health, random moves and no shield to reflect hits.
story_fight : story_level
{
  player { health 100 iq 0 spell aura sprite "data/field/fighter_player.spr" }
  enemy { health 30 iq 0 spell none sprite "data/field/fighter_enemy.spr" }
  pedestal : fight_pedestal
}
story_prize
{
  sprite [class tev::ImageSprite] : image_sprite
  {
    inherit 97
    size "(32,32)"
    pivot "(16,16)"
    texture "data/atlas/icon_star.png"
    placement full
  }
}
)skin";

const char* const samples[] = {"data/field/sounds/click.wav", "data/field/sounds/blip.wav",  "data/field/sounds/swoosh.wav",
                               "data/field/sounds/pop.ogg",   "data/sounds/chime.ogg", "data/field/sounds/match.ogg",
                               "data/field/sounds/crack.wav", "data/field/sounds/explode.wav"};

std::string map_points_text(const Manifest& m, const Authored& a);

std::string story_text(const Manifest& m, const Authored& a)
{
    std::ostringstream out;
    out << bases << "\nmap\n{\n";
    for (const Room& room : m.rooms) {
        const auto authored = a.rooms.find(room.id);
        const bool fresh = authored == a.rooms.end();
        std::ostringstream missions;
        for (const Mission& mission : room.missions) {
            const bool own = mission.id < 100;
            if (own ? a.own.count(room.id) != 0 : a.numbered.count(room.id) && a.numbered.at(room.id).count(mission.id % 100))
                continue;
            mission_text(missions, own ? "mission" : std::to_string(mission.id % 100) + " <mission>", mission);
        }
        if (!fresh) {
            // The authored room keeps its keys; only the missions it lacks merge into it.
            if (!missions.str().empty())
                out << "  " << authored->second << "\n  {\n" << missions.str() << "  }\n";
            continue;
        }
        out << "  r" << room.id << " <room>\n  {\n"
            << "    id " << room.id << "\n"
            << "    sprite \"" << (room.scene ? "data/locations/loc" + std::to_string(room.id) + "/room.spr" : "")
            << "\"\n"
            << "    desc \"{#location.room" << room.id << "}\"\n"
            << "    ambient \"" << room.ambient << "\"\n"
            << "    ambient_mutable " << (room.ambient.empty() ? 0 : 1) << "\n"
            << "    music \"" << room.music << "\"\n"
            << "    level " << room.level << "\n"
            << missions.str() << "  }\n";
    }
    for (const auto& [x, y] : m.links) {
        if (!a.links.count({std::min(x, y), std::max(x, y)}))
            out << "  way" << x << "to" << y << " <link> \"(" << x << "," << y << ")\"\n";
    }
    out << "}\n\n" << map_points_text(m, a) << "\nthings\n{\n";
    // A thing's picture: a generated icon, tinted apart from the others of its icon.
    int n = 0;
    for (const auto& [id, t] : m.things) {
        ++n;
        if (a.things.count(id))
            continue;
        const float r = 0.6f + 0.1f * float(n % 5), g = 0.6f + 0.1f * float((n / 5) % 5), b = 0.6f + 0.1f * float((n / 25) % 5);
        out << "  " << id << " { sprite [class tev::ImageSprite] : powerup_icon { texture \"data/atlas/icon_" << t.icon
            << ".png\" color \"(" << r << "," << g << "," << b << ",1)\" }\n    desc \"{#things." << id
            << "}\" components " << t.components << " selectable " << (t.selectable ? "true" : "false") << " }\n";
    }
    out << "}\n\nitems\n{\n";
    int gen = 11;
    for (const auto& [id, c] : m.cargo) {
        if (a.cargo.count(id))
            continue;
        out << "  " << id << " <cargo> [class tev::Cargo] : token\n  {\n    editor_group cargo\n    type " << c.first
            << "\n    count " << c.second << "\n    color " << (c.first == "gold" ? 5 : 0) << "\n    gen " << gen++
            << "\n    name \"{#cargo." << id << ".name}\"\n    desc \"{#cargo." << id << ".desc}\"\n"
            << "    sprite [class tev::ImageSprite] : token_picture { texture \"data/images/gems/"
            << (c.first == "gold" ? "yellow" : "white") << ".png\" }\n  }\n";
    }
    out << "}\n\ntalks\n{\n";
    for (const auto& [id, replies] : m.talks) {
        if (a.talks.count(id))
            continue;
        // Not "once": the scripts' done-tags decide when a talk is told again.
        out << "  " << id << "\n  {\n    once false\n    sound \"\"\n    complete " << (replies.empty() ? "false" : "true")
            << "\n    phrase0 <phrase> : talk_phrase {}\n";
        for (std::size_t i = 0; i < replies.size(); ++i)
            out << "    reply" << i << " <reply> { id " << replies[i] << " text \"{#talks." << id << "." << replies[i]
                << "}\" }\n";
        out << "  }\n";
    }
    out << "}\n\ntasks\n{\n";
    for (const std::string& id : m.tasks)
        if (!a.tasks.count(id))
            out << "  " << id << " { text \"" << words_of(id) << "\" }\n";
    out << "}\n\nsounds\n{\n";
    n = 0;
    for (const std::string& id : m.sounds)
        if (!a.sounds.count(id))
            out << "  " << id << " { sample \"" << samples[n++ % std::size(samples)] << "\" volume 0.8 }\n";
    out << "}\n";
    return out.str();
}


// A point on the map picture for every story room the authored picture lacks, on a grid over the
// ground, clear of the authored points.
std::string map_points_text(const Manifest& m, const Authored& a)
{
    std::vector<std::pair<float, float>> taken;
    for (const auto& [name, at] : a.map_points)
        if (name.rfind("room", 0) == 0)
            taken.push_back(at);
    std::vector<std::pair<float, float>> free;
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 9; ++col) {
            const float x = 80.0f + 110.0f * float(col), y = 150.0f + 95.0f * float(row);
            const bool clear = std::none_of(taken.begin(), taken.end(), [&](const std::pair<float, float>& t) {
                return std::abs(t.first - x) < 70.0f && std::abs(t.second - y) < 70.0f;
            });
            if (clear)
                free.emplace_back(x, y);
        }
    std::ostringstream out;
    out << "map_picture\n{\n";
    std::size_t next = 0;
    for (const Room& room : m.rooms) {
        const std::string name = "room" + std::to_string(room.id);
        if (a.map_points.count(name))
            continue;
        if (next == free.size())
            throw std::runtime_error("the map picture has no room left for " + name);
        const auto [x, y] = free[next++];
        out << "  " << name << " <child> : map_room { position \"(" << x << "," << y << ")\" }\n";
    }
    out << "}\n";
    // A quest cursor the location screen lacks looks like its default one.
    std::ostringstream cursors;
    for (const std::string& id : m.cursors)
        if (!a.cursors.count(id))
            cursors << "      " << id << " : location_cursor { hardware \"data/cursors/default.cur\" software { texture "
                    << "\"data/cursors/default.png\" } }\n";
    if (!cursors.str().empty())
        out << "\nframes\n{\n  location_frame\n  {\n    cursor\n    {\n" << cursors.str() << "    }\n  }\n}\n";
    return out.str();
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

void zone_text(std::ostringstream& out, const std::string& indent, const std::string& zone, const Rect& r,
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

// The location scenes of the story's rooms, as a tools document for tev_spritegen: the zones, each
// a pickable placeholder showing its name at its rectangle, the state word's bound fields, and each
// zoomed view as a picture over the room that its "active" field shows, holding its own zones.
std::string scenes_text(const Manifest& m, const Authored& a)
{
    std::ostringstream out;
    out << "// Written by tev_storygen from tools/story/story.json.\n\n"
        << "story_zone [class tev::ImageSprite] : image_sprite\n{\n  inherit 97\n"
        << "  texture \"data/images/panel_glass.png\"\n  placement full\n  color \"(0.8,0.85,1,0.9)\"\n"
        << "  label <child> [class tev::TextSprite] : text_sprite\n  {\n    inherit 97\n"
        << "    font \"data/fonts/sans_12.fnt\"\n    halign center\n  }\n}\n";
    for (const Room& room : m.rooms) {
        if (!room.scene)
            continue;
        const Scene& scene = room.scene_parts;
        const auto word = state_word("room " + std::to_string(room.id), scene.fields, scene.widths);
        out << "\nstory_location_" << room.id << " <sprite_file> [class tev::Sprite] : sprite\n{\n"
            << "  file \"data/locations/loc" << room.id << "/room.spr\"\n  size \"(1024,768)\"\n";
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
        for (const View& view : scene.views)
            in_view.insert(view.zones.begin(), view.zones.end());
        for (const std::string& zone : scene.zones)
            if (!in_view.count(zone))
                zone_text(out, "  ", zone, scene.rects.at(zone), scene);
        for (const View& view : scene.views) {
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
    for (const std::string& field : m.map_fields)
        one_bit[field] = 1;
    const auto bits = state_word("the map scene", m.map_fields, one_bit);
    if (a.map_file.empty() || a.map_file.rfind("class ", 0) == 0)
        throw std::runtime_error("the map frame's map names no sprite file for the map scene");
    out << "\nstory_map <sprite_file> [class tev::Sprite] : map_picture\n{\n  file \"" << a.map_file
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
    for (const std::string& picture : m.pictures) {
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

// The dictionary's words as nested elements: "a.b.c" is <a><b><c>text</c></b></a>; a key may
// hold text and further keys.
struct Word {
    std::string text;
    std::map<std::string, Word> children;
};

void write_word(std::ostringstream& out, const std::string& name, const Word& w, int depth)
{
    out << std::string(std::size_t(depth) * 2, ' ') << "<" << name << ">" << xml_escaped(w.text);
    if (!w.children.empty()) {
        out << "\n";
        for (const auto& [child, word] : w.children)
            write_word(out, child, word, depth + 1);
        out << std::string(std::size_t(depth) * 2, ' ');
    }
    out << "</" << name << ">\n";
}

std::string dictionary_text(const Manifest& m)
{
    Word root;
    auto add = [&root](const std::string& key, const std::string& text) {
        Word* at = &root;
        std::size_t from = 0;
        for (;;) {
            const std::size_t dot = key.find('.', from);
            at = &at->children[key.substr(from, dot == std::string::npos ? std::string::npos : dot - from)];
            if (dot == std::string::npos)
                break;
            from = dot + 1;
        }
        at->text = text;
    };
    for (const Room& room : m.rooms) {
        add("location.room" + std::to_string(room.id), "Room " + std::to_string(room.id));
        for (const Mission& mission : room.missions)
            add("missions.m" + std::to_string(mission.id), "Mission " + std::to_string(mission.id));
    }
    for (const auto& [id, t] : m.things)
        add("things." + id, words_of(id));
    for (const auto& [id, c] : m.cargo) {
        add("cargo." + id + ".name", words_of(id));
        add("cargo." + id + ".desc", words_of(id));
    }
    for (const auto& [id, replies] : m.talks) {
        // A talk that the game gives values shows them ("{&cost}").
        std::string text = words_of(id);
        if (const auto values = m.talk_values.find(id); values != m.talk_values.end())
            for (const std::string& value : values->second)
                text += " " + value + " {&" + value + "}";
        add("talks." + id, text);
        for (const std::string& reply : replies)
            add("talks." + id + "." + reply, words_of(reply));
    }
    for (const std::string& key : m.dictionary)
        add(key, words_of(key.substr(key.rfind('.') + 1)));
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dictionary>\n";
    for (const auto& [name, word] : root.children)
        write_word(out, name, word, 1);
    out << "</dictionary>\n";
    return out.str();
}

void commit_file(const fs::path& folder, const std::string& name, const std::string& text)
{
    fs::create_directories((folder / name).parent_path());
    tev::FileBuffer buffer((folder / name).string(), tev::BM_CREATE | tev::BM_WRITE);
    if (buffer.write(text.data(), tev::u32(text.size())) != text.size())
        throw std::runtime_error("cannot write " + (folder / name).string());
    buffer.commit();
}

std::string read_bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error(file.string() + ": cannot be read");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

int main(int argc, char** argv)
{
    return tev::tools::run_main("tev_storygen", [&] {
        if (argc < 4)
            throw std::runtime_error(
                "usage: tev_storygen <program folder> <manifest> <output folder> [<authored boards folder>...]");
        const fs::path folder = fs::absolute(argv[1]);
        const Manifest manifest = read_manifest(fs::absolute(argv[2]));
        const fs::path out_folder = fs::absolute(argv[3]);
        // The story's own boards lie beside its manifest.
        const fs::path boards = fs::absolute(argv[2]).parent_path() / "boards";
        const fs::path levels = out_folder / "levels";
        // Taken before the services make the program folder the working folder.
        std::vector<fs::path> authored_boards;
        for (int i = 4; i < argc; ++i)
            authored_boards.push_back(fs::absolute(argv[i]));
        // The authored documents alone decide what the story adds: the last run's document goes
        // first (a failed run leaves the folder without it, and the game without the story).
        for (const char* old : {story_document, "skin/game/story.sdb"})
            fs::remove(folder / old);
        tev::register_game_tool_types();
        Authored authored;
        {
            tev::tools::Services services(folder);
            tev::GameData::load();
            authored = read_authored();
            tev::GameData::unload();
        }
        commit_file(folder, story_document, story_text(manifest, authored));
        commit_file(folder, story_dictionary, dictionary_text(manifest));
        commit_file(out_folder, "scenes.sdt", scenes_text(manifest, authored));
        // The scripts' own music: placeholders made from the generated wind loop.
        const std::string loop = read_bytes(folder / "data/ambience/wind.ogg");
        for (const std::string& music : manifest.music)
            commit_file(folder, music, loop);
        // A level text per mission whose board no authored level text or map gives.
        fs::create_directories(levels);
        for (const auto& entry : fs::directory_iterator(levels))
            if (entry.path().extension() == ".level")
                fs::remove(entry.path());
        for (const Room& room : manifest.rooms)
            for (const Mission& mission : room.missions) {
                const std::string stem = "m" + std::to_string(mission.id);
                const bool given = std::any_of(authored_boards.begin(), authored_boards.end(), [&](const fs::path& at) {
                    return fs::exists(at / (stem + ".level")) || fs::exists(at / (stem + ".map"));
                });
                if (!given)
                    commit_file(levels, stem + ".level", tev::tools::story_board(boards, {mission.id, mission.fight, mission.prizes.size()}));
            }
    });
}
