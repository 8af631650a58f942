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
#include "tools/storyscenes.h"
#include "tools/storytexts.h"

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
    int iq = 0;             // that opponent's skill in percent: 0 plays any move, 100 the best
    bool creatures = false; // liana that grows and demons that come with new tokens
};

struct Room {
    int id = 0;
    tev::tools::Scene scene_parts;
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

// A token kind: what it gives, how much, and its picture among the generated tokens
// (data/images/gems/<picture>.png), which no other kind shares.
struct Cargo {
    std::string type;
    int count = 0;
    std::string picture;
};

struct Manifest {
    tev::tools::StoryArt art; // the scene file beside the manifest
    std::vector<Room> rooms;
    std::vector<std::pair<int, int>> links;
    std::map<std::string, Thing> things;
    std::map<std::string, Cargo> cargo;
    std::map<std::string, std::vector<std::string>> talks; // id -> replies
    std::set<std::string> complete_talks;                   // the last phrase waits for its click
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



Manifest read_manifest(const fs::path& file)
{
    const pt::ptree tree = tev::tools::read_json_file(file);
    Manifest m;
    m.art = tev::tools::read_art((file.parent_path() / "scenes.json").string());
    for (const auto& [key, r] : tree.get_child("rooms")) {
        Room room;
        room.id = r.get<int>("id");
        room.level = r.get<int>("level");
        room.scene = r.get<bool>("scene");
        room.music = r.get<std::string>("music");
        room.ambient = r.get<std::string>("ambient");
        if (room.scene)
            room.scene_parts = tev::tools::read_scene(r, room.id, m.art);
        for (const auto& [k, mi] : r.get_child("missions")) {
            Mission mission;
            mission.id = mi.get<int>("id");
            mission.fight = mi.get<bool>("fight");
            mission.prizes = strings(mi.get_child("prizes"));
            mission.health = mi.get<int>("health", 0);
            mission.iq = mi.get<int>("iq", 0);
            mission.creatures = mi.get<bool>("creatures", false);
            if (mission.health < 0 || (mission.health > 0 && !mission.fight))
                throw std::runtime_error("mission " + std::to_string(mission.id) + ": health is a fight's");
            if (mission.iq < 0 || mission.iq > 100 || (mission.iq > 0 && mission.health == 0))
                throw std::runtime_error("mission " + std::to_string(mission.id) +
                                         ": iq is a skill from 0 to 100 of a fight's opponent with its health");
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
    std::map<std::string, std::string> drawn; // picture -> kind
    for (const auto& [id, c] : tree.get_child("cargo")) {
        Cargo cargo{c.get<std::string>("type"), c.get<int>("count"), c.get<std::string>("picture")};
        if (cargo.picture.empty() || cargo.picture.find_first_of("/\\.") != std::string::npos)
            throw std::runtime_error(file.string() + ": cargo " + id + ": a picture is a token picture's name");
        if (const auto [at, fresh] = drawn.emplace(cargo.picture, id); !fresh)
            throw std::runtime_error(file.string() + ": cargo " + id + " and " + at->second + " share a picture");
        m.cargo[id] = cargo;
    }
    for (const auto& [id, t] : tree.get_child("talks")) {
        m.talks[id] = strings(t.get_child("replies"));
        // A talk with replies waits for one; "complete" makes a talk without them wait too.
        if (!m.talks[id].empty() || t.get<bool>("complete", false))
            m.complete_talks.insert(id);
    }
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
        out << "      enemy { health " << m.health << " iq " << m.iq
            << " spell none sprite \"data/field/fighter_enemy.spr\" }\n";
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

std::string story_text(const Manifest& m, const Authored& a, const tev::tools::StoryTexts& texts, const fs::path& folder)
{
    std::ostringstream out;
    out << bases << "\n" << tev::tools::faces_text(texts, folder) << "\nmap\n{\n";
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
    // A thing's picture: its icon, drawn for it alone.
    for (const auto& [id, t] : m.things) {
        if (a.things.count(id))
            continue;
        out << "  " << id << " { sprite [class tev::ImageSprite] : powerup_icon { texture \""
            << tev::tools::art_texture(t.icon) << "\" }\n    desc \"{#things." << id
            << "}\" components " << t.components << " selectable " << (t.selectable ? "true" : "false") << " }\n";
    }
    out << "}\n\nitems\n{\n";
    int gen = 11;
    for (const auto& [id, c] : m.cargo) {
        if (a.cargo.count(id))
            continue;
        out << "  " << id << " <cargo> [class tev::Cargo] : token\n  {\n    editor_group cargo\n    type " << c.type
            << "\n    count " << c.count << "\n    color " << (c.type == "gold" ? 5 : 0) << "\n    gen " << gen++
            << "\n    name \"{#cargo." << id << ".name}\"\n    desc \"{#cargo." << id << ".desc}\"\n"
            << "    sprite [class tev::ImageSprite] : token_picture { texture \"data/images/gems/" << c.picture
            << ".png\" }\n  }\n";
    }
    out << "}\n\ntalks\n{\n";
    for (const auto& [id, replies] : m.talks) {
        if (a.talks.count(id))
            continue;
        // Not "once": the scripts' done-tags decide when a talk is told again.
        out << "  " << id << "\n  {\n    once false\n    sound \"\"\n    complete " << (m.complete_talks.count(id) ? "true" : "false")
            << "\n" << tev::tools::talk_phrases_text(id, texts);
        for (std::size_t i = 0; i < replies.size(); ++i)
            out << "    reply" << i << " <reply> { id " << replies[i] << " text \"{#talks." << id << "." << replies[i]
                << "}\" }\n";
        out << "  }\n";
    }
    out << "}\n\ntasks\n{\n";
    for (const std::string& id : m.tasks)
        if (!a.tasks.count(id))
            out << "  " << id << " { text \"{#tasks." << id << "}\" }\n";
    out << "}\n\nsounds\n{\n";
    int n = 0;
    for (const std::string& id : m.sounds)
        if (!a.sounds.count(id))
            out << "  " << id << " { sample \"" << samples[n++ % std::size(samples)] << "\" volume 0.8 }\n";
    out << "}\n";
    return out.str();
}


// The map picture's points of the story's rooms, and the cursors the location screen lacks.
std::string map_points_text(const Manifest& m, const Authored& a)
{
    std::vector<int> rooms;
    for (const Room& room : m.rooms)
        rooms.push_back(room.id);
    std::ostringstream out;
    out << tev::tools::map_points_text(rooms, m.links, m.art, a.map_points);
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


// The ids the dictionary holds words for.
tev::tools::StoryKeys story_keys(const Manifest& m)
{
    tev::tools::StoryKeys keys;
    for (const Room& room : m.rooms) {
        keys.rooms.push_back(room.id);
        for (const Mission& mission : room.missions)
            keys.missions.push_back(mission.id);
    }
    for (const auto& [id, t] : m.things)
        keys.things.push_back(id);
    for (const auto& [id, c] : m.cargo)
        keys.cargo.push_back(id);
    for (const std::string& id : m.tasks)
        keys.tasks.push_back(id);
    keys.talks = m.talks;
    keys.talk_values = m.talk_values;
    keys.dictionary = m.dictionary;
    keys.pictures = m.pictures;
    return keys;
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
        // The words, beside the manifest; checked against it before anything is written.
        const tev::tools::StoryTexts texts =
            tev::tools::read_story_texts(fs::absolute(argv[2]).parent_path() / "texts.json");
        tev::tools::check_story_texts(story_keys(manifest), texts);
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
        commit_file(folder, story_document, story_text(manifest, authored, texts, folder));
        commit_file(folder, story_dictionary, tev::tools::dictionary_text(story_keys(manifest), texts));
        tev::tools::ScenesInput scenes{{}, manifest.map_fields, manifest.pictures, authored.map_file, &manifest.art};
        for (const Room& room : manifest.rooms)
            if (room.scene)
                scenes.rooms.emplace_back(room.id, &room.scene_parts);
        commit_file(out_folder, "scenes.sdt", tev::tools::scenes_text(scenes));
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
