// The content check: the built program folder's game data, read as the game reads it, holds every
// id the quest scripts name, and the story's rooms, missions and ways as the manifest gives them.
#include <gtest/gtest.h>

#define BOOST_BIND_GLOBAL_PLACEHOLDERS
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/base/rtticlone.h"
#include "engine/base/textutil.h"
#include "engine/res/res.h"
#include "engine/res/reshandle.h"
#include "engine/skin/dictionary.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinreader.h"
#include "engine/sound/sound.h"
#include "engine/sprites/art.h"
#include "engine/sprites/imagesprite.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/textsprite.h"
#include "engine/sprites/uicursorset.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/data/quest.h"
#include "game/data/questcursor.h"
#include "game/data/questdata.h"
#include "game/data/questhost.h"
#include "game/data/zone.h"
#include "game/scripts/questscripts.h"
#include "game/scripts/scriptframe.h"
#include "platform/gfx/image.h"

#include "tests/content/contentcheck.h"
#include "tests/support/blocks.h"
#include "tests/support/enginetest.h"
#include "tests/support/gamedatatest.h"
#include "tests/support/logcapture.h"
#include "tests/support/scenestates.h"
#include "tests/support/tempdir.h"
#include "tools/services.h"
#include <stb_image_write.h>

namespace tev::test {
namespace {

namespace fs = std::filesystem;
namespace pt = boost::property_tree;
using script::Kind;

// The seven scripts' censuses, each built once.
const std::vector<std::unique_ptr<script::Script>>& scripts()
{
    static const auto list = [] {
        const std::pair<const char*, script::Script::Declare> registered[] = {
            {"quest_script_part_c", &quest_script_part_c}, {"quest_script_part_b", &quest_script_part_b},
            {"quest_script_part_d", &quest_script_part_d}, {"quest_script_part_a", &quest_script_part_a},
            {"quest_script_shaman", &quest_script_shaman}, {"quest_script_store", &quest_script_store},
            {"quest_script_home", &quest_script_home}};
        std::vector<std::unique_ptr<script::Script>> out;
        for (const auto& [name, declare] : registered)
            out.push_back(std::make_unique<script::Script>(name, declare));
        return out;
    }();
    return list;
}

// Every name of a kind across the scripts, with the rooms that name it.
std::map<std::string, std::set<std::string>> census(Kind kind)
{
    std::map<std::string, std::set<std::string>> out;
    for (const auto& s : scripts())
        for (const auto& [room, names] : s->census.rooms())
            for (const script::Name& name : names)
                if (name.kind == kind)
                    out[name.id].insert(name.detail);
    return out;
}

pt::ptree manifest()
{
    pt::ptree tree;
    pt::read_json(TEV_STORY_MANIFEST, tree);
    return tree;
}

// The scene file beside the manifest: where each zone stands and which pictures show it.
pt::ptree scene_file()
{
    pt::ptree tree;
    pt::read_json((fs::path(TEV_STORY_MANIFEST).parent_path() / "scenes.json").string(), tree);
    return tree;
}

TEST_F(ContentCheck, TheGeneratedDocumentsReadWithoutAnError)
{
    ASSERT_TRUE(fs::exists(dir() / "skin/game/story.sdt"));
    ASSERT_NE(GameData::instance(), nullptr);
    EXPECT_EQ(error_text, "");

    ResHandle<Dictionary> words(FilePath("skin/main/story__en.xml"));
    ASSERT_NE(words.get(), nullptr);
    EXPECT_GT(words->words().size(), 500u);
}

// A new game builds every trigger of the seven scripts; the story counts on all of them.
TEST(ContentScripts, TheSevenScriptsBuildSixHundredAndFourTriggers)
{
    std::size_t triggers = 0;
    for (const auto& s : scripts())
        triggers += s->census.triggers().size();
    EXPECT_EQ(triggers, 604u);
}

TEST_F(ContentCheck, EveryIdTheScriptsNameExists)
{
    GameData& data = *GameData::instance();
    for (const auto& [id, replies] : census(Kind::talk)) {
        const TalkData* talk = GameData::talk(StrCache(id));
        if (!talk) {
            ADD_FAILURE() << "talk " << id;
            continue;
        }
        for (const std::string& reply : replies) {
            if (reply.empty())
                continue;
            bool found = false;
            for (const TalkReply& r : talk->m_replies)
                found = found || r.m_id.str() == reply;
            EXPECT_TRUE(found) << "talk " << id << " has no reply " << reply;
        }
    }
    for (const auto& [id, detail] : census(Kind::sound)) {
        const SoundData* sound = GameData::sound(StrCache(id));
        if (!sound) {
            ADD_FAILURE() << "sound " << id;
            continue;
        }
        EXPECT_TRUE(in_program(sound->m_sample.name().str())) << "sound " << id;
    }
    for (const auto& [id, detail] : census(Kind::thing))
        EXPECT_TRUE(data.m_things.count(StrCache(id))) << "thing " << id;
    for (const auto& [id, detail] : census(Kind::task))
        EXPECT_NE(GameData::task(StrCache(id)), nullptr) << "task " << id;
    for (const auto& [id, detail] : census(Kind::token))
        EXPECT_TRUE(data.m_cargo.count(StrCache(id))) << "cargo " << id;
    for (const auto& [id, detail] : census(Kind::music))
        EXPECT_TRUE(in_program(id)) << "music " << id;
    const pt::ptree tree = manifest();
    for (const auto& [key, picture] : tree.get_child("pictures"))
        EXPECT_TRUE(in_program(picture.get_value<std::string>())) << "talk picture " << picture.get_value<std::string>();
    for (const auto& [id, detail] : census(Kind::mission))
        EXPECT_NO_THROW(GameData::mission(std::stoi(id))) << "mission " << id;
    for (const auto& s : scripts())
        for (const auto& [room, names] : s->census.rooms())
            if (room >= 0) {
                EXPECT_TRUE(data.m_rooms.count(room)) << "room " << room;
            }

    // A prize event the scripts answer ("m<mission>..."; the others are the scripts' own) is what
    // taking a prize of its mission posts.
    for (const auto& [id, detail] : census(Kind::event)) {
        std::size_t digits = 1;
        while (digits < id.size() && id[digits] >= '0' && id[digits] <= '9')
            ++digits;
        if (id[0] != 'm' || digits == 1)
            continue;
        const int mission = std::stoi(id.substr(1, digits - 1));
        const MissionData* found = nullptr;
        ASSERT_NO_THROW(found = &GameData::mission(mission)) << "event " << id;
        bool carried = false;
        for (const MissionPrize& prize : found->m_prizes)
            carried = carried || (!prize.m_event.empty() && mission_key(mission, prize.m_event.c_str()).str() == id);
        EXPECT_TRUE(carried) << "event " << id;
    }
}

TEST_F(ContentCheck, EveryHintAndDescriptionHasItsWord)
{
    ResHandle<Dictionary> story(FilePath("skin/main/story__en.xml"));
    ResHandle<Dictionary> authored(FilePath("skin/main/dic__en.xml"));
    ASSERT_NE(story.get(), nullptr);
    ASSERT_NE(authored.get(), nullptr);
    auto has = [&](const std::string& key) {
        const std::u16string k = to_wide(key);
        return story->words().count(k) || authored->words().count(k);
    };
    for (const auto& [zone, hints] : census(Kind::zone))
        for (const std::string& hint : hints)
            if (hint.rfind("{#", 0) == 0) {
                EXPECT_TRUE(has(hint.substr(2, hint.size() - 3))) << "zone " << zone << " " << hint;
            }
    for (const auto& [id, room] : GameData::instance()->m_rooms)
        if (room.m_desc.rfind("{#", 0) == 0) {
            EXPECT_TRUE(has(room.m_desc.substr(2, room.m_desc.size() - 3))) << "room " << id;
        }
    for (const auto& [id, talk] : GameData::instance()->m_talks)
        for (const TalkPhrase& phrase : talk.m_phrases)
            if (phrase.m_text.rfind("{#", 0) == 0) {
                EXPECT_TRUE(has(phrase.m_text.substr(2, phrase.m_text.size() - 3))) << "talk " << id.str();
            }
}

TEST_F(ContentCheck, TheStoryRoomsMissionsAndWaysAreAsTheManifestGives)
{
    GameData& data = *GameData::instance();
    const pt::ptree tree = manifest();
    std::set<int> rooms;
    int missions = 0;
    std::set<std::string> events;
    for (const auto& [key, r] : tree.get_child("rooms")) {
        const int id = r.get<int>("id");
        rooms.insert(id);
        ASSERT_TRUE(data.m_rooms.count(id)) << "room " << id;
        for (const auto& [k, m] : r.get_child("missions")) {
            const int mission = m.get<int>("id");
            ++missions;
            std::size_t prizes = 0;
            for (const auto& [e, event] : m.get_child("prizes")) {
                events.insert(event.get_value<std::string>());
                ++prizes;
            }
            const MissionData* found = nullptr;
            EXPECT_NO_THROW(found = &GameData::mission(mission)) << "mission " << mission;
            if (!found)
                continue;
            EXPECT_EQ(found->m_prizes.size(), prizes) << "mission " << mission;
            EXPECT_TRUE(in_program("maps/m" + std::to_string(mission) + ".map")) << "mission " << mission;
        }
    }
    EXPECT_EQ(rooms.size(), 27u);
    EXPECT_EQ(missions, 55);
    EXPECT_EQ(events.size(), 30u);

    // Every way a script gates is a link, entered both ways.
    for (const auto& [a, b] : std::vector<std::pair<int, int>>{{8, 90},  {1, 10},  {2, 5},   {2, 7},   {5, 6},
                                                                {10, 11}, {10, 19}, {11, 13}, {8, 92},  {90, 92},
                                                                {91, 92}, {13, 14}, {3, 8},   {8, 91},  {90, 91},
                                                                {22, 26}, {7, 20},  {20, 24}, {21, 22}}) {
        EXPECT_TRUE(data.room(a).m_links.count(b)) << a << "-" << b;
        EXPECT_TRUE(data.room(b).m_links.count(a)) << b << "-" << a;
    }
    // With every way open, every story room is reached from room 8.
    std::set<int> reached{8};
    std::queue<int> next;
    next.push(8);
    while (!next.empty()) {
        const int at = next.front();
        next.pop();
        for (int to : data.room(at).m_links)
            if (reached.insert(to).second)
                next.push(to);
    }
    for (int room : rooms)
        EXPECT_TRUE(reached.count(room)) << "room " << room << " is not reached from room 8";
}

// The names of one kind the scripts give each room.
std::map<int, std::set<std::string>> census_by_room(Kind kind)
{
    std::map<int, std::set<std::string>> out;
    for (const auto& s : scripts())
        for (const auto& [room, names] : s->census.rooms())
            for (const script::Name& name : names)
                if (name.kind == kind)
                    out[room].insert(name.id);
    return out;
}

std::vector<std::string> strings_of(const pt::ptree& list)
{
    std::vector<std::string> out;
    for (const auto& [key, item] : list)
        out.push_back(item.get_value<std::string>());
    return out;
}

// A room of the manifest with a scene: its zones' rectangles, their pictures (each with the
// state field values that show it) and its zoomed views.
struct SceneRoom {
    int id = 0;
    std::map<std::string, Rect<float>> rects;
    struct Look {
        std::string picture;
        std::vector<std::pair<std::string, int>> when;
    };
    std::map<std::string, std::vector<Look>> looks;
    struct View {
        int id;
        std::string active;
        std::vector<std::string> zones;
    };
    std::vector<View> views;
    // The zones of the room's own view: those of no zoomed view.
    std::vector<std::string> main_zones() const
    {
        std::vector<std::string> out;
        for (const auto& [zone, rect] : rects) {
            bool in_view = false;
            for (const View& view : views)
                in_view = in_view || std::find(view.zones.begin(), view.zones.end(), zone) != view.zones.end();
            if (!in_view)
                out.push_back(zone);
        }
        return out;
    }
};

std::vector<SceneRoom> scene_rooms()
{
    std::vector<SceneRoom> out;
    const pt::ptree tree = manifest();
    const pt::ptree art = scene_file();
    for (const auto& [key, r] : tree.get_child("rooms")) {
        if (!r.get<bool>("scene"))
            continue;
        SceneRoom room;
        room.id = r.get<int>("id");
        for (const auto& [zone, place] : art.get_child(pt::ptree::path_type("rooms/" + std::to_string(room.id) + "/zones", '/'))) {
            const std::vector<std::string> v = strings_of(place.get_child("rect"));
            room.rects[zone] = Rect<float>(std::stof(v[0]), std::stof(v[1]), std::stof(v[2]), std::stof(v[3]));
            for (const auto& [k, look] : place.get_child("looks")) {
                SceneRoom::Look l{look.get<std::string>("picture"), {}};
                for (const auto& [field, value] : look.get_child("when"))
                    l.when.emplace_back(field, value.get_value<int>());
                room.looks[zone].push_back(l);
            }
        }
        if (const auto views = r.get_child_optional("views"))
            for (const auto& [k, v] : *views)
                room.views.push_back({v.get<int>("id"), v.get<std::string>("active"), strings_of(v.get_child("zones"))});
        out.push_back(room);
    }
    return out;
}

// The story's game in a new profile, its quest started on the map scene, as the map frame starts
// it; rooms are loaded as the location frame loads them.
class ContentQuest : public ContentCheck {
protected:
    void SetUp() override
    {
        ContentCheck::SetUp();
        ASSERT_NE(GameData::instance(), nullptr);
        // The rooms' and the scripts' sounds stand in as silent samples: the check plays nothing.
        std::set<std::string> samples;
        for (const auto& [id, room] : GameData::instance()->m_rooms)
            samples.insert({room.m_ambient.name().str(), room.m_music.name().str()});
        for (const auto& [id, detail] : census(Kind::music))
            samples.insert(id);
        samples.erase("");
        for (const std::string& file : samples) {
            SharedPtr<ResRecord> record(new ResRecord);
            record->resource = SharedPtr<Resource>(new Sample(true));
            Res::instance()->insert_record(ResKey(rtti::TypeName<Sample>::get(), ResID(FilePath(file), 1)), record);
        }
        profile.activate();
        profile.new_game();
        map = SharedPtr<Sprite>(create_sprite<Sprite>(SkinPath("frames.map_frame.map")));
        ASSERT_TRUE(map) << "no map scene";
        quest().start(map.get());
    }
    void TearDown() override
    {
        leave();
        ContentCheck::TearDown();
    }
    static Quest& quest() { return GameData::quest(); }

    // The room's scene from its record's "sprite", a copy of it loaded through the quest engine.
    void leave()
    {
        if (quest().m_state.m_location)
            quest().leave_location();
        holder = SpriteClock();
    }
    void load(int room)
    {
        leave();
        holder.owner_value = room;
        const RoomData& record = GameData::instance()->room(room);
        if (record.m_sprite.get())
            holder.sprite = SharedPtr<Sprite>(rtti::clone(record.m_sprite.get()));
        quest().load_location(&holder);
    }
    std::map<std::string, Zone*> zones()
    {
        std::vector<Zone*> all;
        quest().all_zones(all);
        std::map<std::string, Zone*> out;
        for (Zone* zone : all)
            out[zone->m_name] = zone;
        return out;
    }
    Profile profile;
    SharedPtr<Sprite> map;
    SpriteClock holder;
};

// A new game, then every story room loaded once: each room with a scene binds every zone that code
// 21 lists to a live sprite of its scene and has every field the scripts bind there in its state
// word, and no id the scripts name is missing on the way.
TEST_F(ContentQuest, EveryRoomLoadedBindsItsZonesAndFieldsAndNamesNoMissingId)
{
    const auto census_zones = census_by_room(Kind::zone);
    const auto census_fields = census_by_room(Kind::location_state);
    LogCapture errors("error");
    int scenes = 0;
    const pt::ptree tree = manifest();
    for (const auto& [key, r] : tree.get_child("rooms")) {
        const int id = r.get<int>("id");
        SCOPED_TRACE("room " + std::to_string(id));
        ASSERT_NO_THROW(load(id));
        if (!r.get<bool>("scene"))
            continue;
        ++scenes;
        ASSERT_EQ(GameData::instance()->room(id).m_sprite.name().str(),
                  "data/locations/loc" + std::to_string(id) + "/room.spr");
        ASSERT_TRUE(holder.sprite);
        const auto listed = zones();
        for (const auto& [name, zone] : listed) {
            const SharedPtr<Sprite> bound = zone->sprite();
            EXPECT_TRUE(bound && bound->is_descendant_of(holder.sprite.get())) << "zone " << name;
        }
        if (const auto it = census_zones.find(id); it != census_zones.end()) {
            for (const std::string& zone : it->second)
                EXPECT_TRUE(listed.count(zone)) << "code 21 lacks zone " << zone;
        }
        if (const auto it = census_fields.find(id); it != census_fields.end()) {
            for (const std::string& field : it->second)
                EXPECT_NE(holder.sprite->state_field(StrCache(field)), nullptr) << "field " << field;
        }
    }
    EXPECT_EQ(scenes, 23);

    // The widest values the scripts store in a field fit it (the store's offer levels once lost
    // their top value to one-bit fields).
    struct Widest {
        int room;
        const char* field;
        int value;
    };
    for (const Widest& w : {Widest{91, "p1_level", 2}, Widest{91, "p6_level", 2}, Widest{91, "p6_enough_money", 1},
                            Widest{3, "pylon4_f", 4}, Widest{3, "ball", 2}, Widest{14, "dynamite", 4},
                            Widest{14, "tombstone_f", 3}, Widest{21, "door", 3}, Widest{5, "pot", 3},
                            Widest{4, "man", 1}, Widest{92, "zoom3_aviable", 1}}) {
        SCOPED_TRACE("room " + std::to_string(w.room) + " field " + w.field);
        load(w.room);
        ASSERT_TRUE(holder.sprite);
        holder.sprite->set_state_word(0);
        holder.sprite->set_state(StrCache(w.field), w.value);
        EXPECT_EQ(holder.sprite->state(StrCache(w.field)), w.value);
    }
    for (const char* missing : {"No talk ", "No sound ", "No task ", "No thing found: ", "No cargo found: ",
                                "No mission found: ", "No room found: "})
        EXPECT_FALSE(errors.contains(missing)) << errors.text();
}

// A point of the picture's rectangle on the screen where the picture is see-through, if any: a
// coarse search from the corners in.
std::optional<Vector2<float>> clear_point(const std::string& picture, const Rect<float>& r)
{
    std::ifstream in(fs::path(TEV_PROGRAM_DIR) / ("data/locations/art/" + picture + ".png"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    gfx::Image image;
    if (!gfx::decode_image(bytes.data(), bytes.size(), image))
        return std::nullopt;
    const std::uint32_t step = std::max(1u, std::min(image.width, image.height) / 8);
    for (std::uint32_t y = 1; y < image.height; y += step)
        for (std::uint32_t x = 1; x < image.width; x += step)
            if ((image.pixels[y * image.width + x] >> 24) == 0)
                return Vector2<float>(r.x + (float(x) + 0.5f) * r.width / float(image.width),
                                      r.y + (float(y) + 0.5f) * r.height / float(image.height));
    return std::nullopt;
}

// Each zone of a room, alone active, is the zone the quest names at its rectangle's centre with
// each of its pictures showing (the state fields at the picture's values), and no zone is named
// where that picture is see-through: zones are hit by their pictures' shapes. The room's own zones
// are pointed with no view open, a zoomed view's with that view open (its "active" tag at 1, which
// shows the view's picture).
TEST_F(ContentQuest, EveryZoneIsPointedWhereItsPictureIsAndNotWhereItIsClear)
{
    int clear_points = 0;
    for (const SceneRoom& room : scene_rooms()) {
        const std::string prefix = "quest." + std::to_string(room.id) + ".";
        for (int open = 0; open <= int(room.views.size()); ++open) {
            SCOPED_TRACE("room " + std::to_string(room.id) + " view " + std::to_string(open));
            // Leaving closes the views, so the tags are set between leaving and loading.
            leave();
            for (int v = 0; v < int(room.views.size()); ++v)
                profile.set_tag(prefix + room.views[std::size_t(v)].active, v + 1 == open ? 1 : 0);
            load(room.id);
            ASSERT_TRUE(holder.sprite);
            for (int v = 0; v < int(room.views.size()); ++v) {
                Sprite* picture = holder.sprite->find(StrCache("zoom" + std::to_string(room.views[std::size_t(v)].id)), false);
                ASSERT_NE(picture, nullptr);
                EXPECT_EQ(picture->is_active(true), v + 1 == open) << "the picture of view " << v + 1;
            }
            const std::vector<std::string> shown = open ? room.views[std::size_t(open - 1)].zones : room.main_zones();
            auto listed = zones();
            const auto pointed = [&](Vector2<float> at) {
                QDGetPointedZone query;
                query.m_point = at;
                quest().process(qc_get_pointed_zone, &query);
                return query.m_zone ? query.m_zone->m_name : std::string("none");
            };
            for (const std::string& name : shown) {
                ASSERT_TRUE(listed.count(name)) << "zone " << name;
                for (auto& [other, zone] : listed)
                    zone->set_state(other == name ? Zone::active : Zone::hidden);
                const Rect<float>& r = room.rects.at(name);
                for (const SceneRoom::Look& look : room.looks.at(name)) {
                    for (const auto& [field, value] : look.when)
                        holder.sprite->set_state(StrCache(field), value);
                    EXPECT_EQ(pointed({r.x + r.width / 2, r.y + r.height / 2}), name) << look.picture << " at its centre";
                    if (const auto clear = clear_point(look.picture, r)) {
                        ++clear_points;
                        EXPECT_EQ(pointed(*clear), "none") << look.picture << " where it is clear";
                    }
                    for (const auto& [field, value] : look.when)
                        holder.sprite->set_state(StrCache(field), 0);
                }
            }
        }
    }
    EXPECT_GT(clear_points, 100);
}

// The talks and sounds the quest asks for; waits pass at once.
class HeardHost : public QuestHost {
public:
    StrCache talk(StrCache id, bool) override
    {
        talks.push_back(id.str());
        return StrCache();
    }
    void play_sound(StrCache id) override { sounds.push_back(id.str()); }
    void wait(int) override {}
    void set_talk_param(const std::string&, const std::string&) override {}
    void set_talk_sprite(const SharedPtr<Sprite>&) override {}

    std::vector<std::string> talks, sounds;
};

// Location 10's broken ladder answers wherever the player sees it, between its rungs too, and so
// do the remains at its foot. A thing that nothing takes there is refused in words and goes back
// to the knapsack; the rope tied to the grapnel mends the ladder at the first click, its story
// untold.
TEST_F(ContentQuest, TheLadderOfTenAnswersAllOverAndTheRopeWithGrapnelMendsIt)
{
    HeardHost heard;
    quest().set_host(&heard);
    struct Unset {
        ~Unset() { GameData::quest().set_host(nullptr); }
    } unset;
    load(10);
    ASSERT_TRUE(holder.sprite);
    std::map<std::string, Rect<float>> rects;
    for (const SceneRoom& room : scene_rooms())
        if (room.id == 10)
            rects = room.rects;
    ASSERT_TRUE(rects.count("broken_ladder") && rects.count("ledder_remains"));
    // A point of the zone's picture, in the drawing's 100 x 160 (ladder) or 120 x 40 (remains).
    const auto at = [&rects](const char* zone, float x, float y, float w, float h) {
        const Rect<float>& r = rects.at(zone);
        return Vector2<float>(r.x + x * r.width / w, r.y + y * r.height / h);
    };
    const auto pointed = [](Vector2<float> point) {
        quest().set_mouse(point);
        return quest().m_state.m_pointed_zone ? quest().m_state.m_pointed_zone->m_name : std::string("none");
    };
    // Between the rails, on and between the rungs, down to the break; across the heap of remains.
    for (float x : {32.0f, 50.0f, 68.0f})
        for (float y : {6.0f, 20.0f, 40.0f, 58.0f})
            EXPECT_EQ(pointed(at("broken_ladder", x, y, 100, 160)), "broken_ladder") << x << ", " << y;
    for (float x : {12.0f, 35.0f, 61.0f, 110.0f})
        EXPECT_EQ(pointed(at("ledder_remains", x, 22, 120, 40)), "ledder_remains") << x;

    const StrCache ropegrapnel("ropegrapnel");
    profile.m_slots.emplace_back(ropegrapnel, GameData::thing(ropegrapnel).m_components);
    const auto hold = [&] {
        quest().select_thing(ropegrapnel);
        ASSERT_EQ(quest().m_state.m_held_thing, ropegrapnel);
        heard.sounds.clear();
    };
    hold();
    ASSERT_EQ(pointed(at("ledder_remains", 35, 22, 120, 40)), "ledder_remains");
    quest().mouse_click();
    EXPECT_EQ(heard.talks, std::vector<std::string>{"common_bad_use"});
    EXPECT_TRUE(quest().m_state.m_held_thing.empty());
    EXPECT_TRUE(Quest::has_thing(ropegrapnel));
    EXPECT_EQ(profile.tag("quest.10.rope_thrown", 0), 0);

    heard.talks.clear();
    hold();
    ASSERT_EQ(pointed(at("broken_ladder", 50, 40, 100, 160)), "broken_ladder");
    quest().mouse_click();
    EXPECT_EQ(heard.talks, std::vector<std::string>{});
    EXPECT_EQ(heard.sounds, std::vector<std::string>{"thrust_wood"});
    EXPECT_FALSE(Quest::has_thing(ropegrapnel));
    EXPECT_EQ(profile.tag("quest.10.rope_thrown", 0), 1);
    EXPECT_EQ(profile.tag("quest.way10to19", 0), 1);
    EXPECT_EQ(profile.tag("quest.10.broken_ladder.state", 0), Zone::shown);
}

// The map scene holds a field for each map state the scripts bind, each wide enough for 0 and 1,
// and a room sprite, where the room's mark stands, for every room, drawn clear of the quest panel
// along the screen's bottom 100 pixels.
TEST_F(ContentQuest, TheMapSceneHoldsItsFieldsAndARoomSpritePerRoom)
{
    std::set<std::string> fields;
    for (const std::string& field : strings_of(manifest().get_child("map_scene.fields")))
        fields.insert(field);
    EXPECT_EQ(fields.size(), 13u);
    for (const auto& [room, names] : census_by_room(Kind::map_state))
        fields.insert(names.begin(), names.end());
    for (const std::string& field : fields) {
        ASSERT_NE(map->state_field(StrCache(field)), nullptr) << field;
        map->set_state(StrCache(field), 1);
        EXPECT_EQ(map->state(StrCache(field)), 1) << field;
        map->set_state(StrCache(field), 0);
    }
    // "illusion_f" starts at 1, which the quest's start has shown.
    for (const auto& [id, room] : GameData::instance()->m_rooms) {
        Sprite* sprite = map->find(StrCache("room" + std::to_string(id)), false);
        EXPECT_NE(sprite, nullptr) << "room " << id;
        if (auto* image = dynamic_cast<ImageSprite*>(sprite)) {
            const Rect<float> r = image->local_rect();
            const Vector2<float> bottom = image->world_matrix().transform_point({r.x, r.y + r.height});
            EXPECT_LE(bottom.y, 668.0f) << "room " << id << " lies under the quest panel";
        }
    }
}

// Every cursor id the quest gives names a cursor of the location screen's set, and each talk that
// the game gives values shows them.
TEST_F(ContentCheck, EveryCursorIsInTheLocationsSetAndEveryTalkShowsItsValues)
{
    std::set<std::string> ids(quest_cursor_names.begin(), quest_cursor_names.end());
    for (const std::string& id : strings_of(manifest().get_child("cursors")))
        ids.insert(id);
    EXPECT_EQ(ids.size(), quest_cursor_count);
    for (const std::string& id : ids)
        EXPECT_TRUE(skin_node_exists(SkinPath("frames.location_frame.cursor." + id))) << "cursor " << id;

    ResHandle<Dictionary> story(FilePath("skin/main/story__en.xml"));
    ResHandle<Dictionary> authored(FilePath("skin/main/dic__en.xml"));
    ASSERT_NE(story.get(), nullptr);
    ASSERT_NE(authored.get(), nullptr);
    const pt::ptree tree = manifest();
    for (const auto& [talk, values] : tree.get_child("talk_values")) {
        ASSERT_NE(GameData::talk(StrCache(talk)), nullptr) << talk;
        // The authored word wins over the story's.
        const std::u16string key = to_wide("talks." + talk);
        const auto& words = authored->words().count(key) ? authored->words() : story->words();
        ASSERT_TRUE(words.count(key)) << talk;
        for (const std::string& value : strings_of(values))
            EXPECT_NE(words.at(key).find(to_wide("{&" + value + "}")), std::u16string::npos) << talk << " " << value;
    }
}

TEST_F(ContentCheck, ThingsOfOnePieceGroupHaveItsCountAndTheBuyingRepliesExist)
{
    GameData& data = *GameData::instance();
    for (const auto& [id, count] : std::vector<std::pair<const char*, int>>{
             {"masks", 8}, {"thoughts", 6}, {"papers", 8}, {"mirrordebris", 12}, {"wood", 7}}) {
        ASSERT_TRUE(data.m_things.count(StrCache(id))) << id;
        EXPECT_EQ(data.m_things.at(StrCache(id)).m_components, count) << id;
    }
    for (const char* id : {"moth", "mushroom"}) {
        ASSERT_TRUE(data.m_things.count(StrCache(id))) << id;
        EXPECT_FALSE(data.m_things.at(StrCache(id)).m_selectable) << id;
    }
    // The store's offer and the mine's question can each be taken or turned down.
    for (const auto& [id, replies] : std::vector<std::pair<const char*, std::vector<std::string>>>{
             {"loc12_click_mine", {"yes", "no"}}, {"store_buy", {"yes", "no"}}}) {
        const TalkData* talk = GameData::talk(StrCache(id));
        ASSERT_NE(talk, nullptr) << id;
        std::vector<std::string> ids;
        for (const TalkReply& reply : talk->m_replies)
            ids.push_back(reply.m_id.str());
        EXPECT_EQ(ids, replies) << id;
    }
    const CargoData& gold = GameData::cargo(StrCache("gold"));
    EXPECT_EQ(gold.m_type, ct_gold);
    EXPECT_GT(gold.m_count, 0);
}

// A picture of the story's art: a rendering of an SVG source under tools/art/.
bool drawn_from_source(const std::string& texture)
{
    const std::string root = "data/locations/art/";
    if (texture.rfind(root, 0) != 0 || texture.size() < root.size() + 5)
        return false;
    const std::string name = texture.substr(root.size(), texture.size() - root.size() - 4);
    return fs::is_regular_file(fs::path(TEV_ART_DIR) / (name + ".svg"));
}

std::string texture_of(Sprite* sprite)
{
    auto* image = dynamic_cast<ImageSprite*>(sprite);
    return image ? image->texture().name().str() : std::string();
}

// Every way between two rooms is drawn under one of its ends, with the end's colour: it shows and
// fades in with that room as the room opens.
TEST_F(ContentQuest, EveryWayOfTheMapIsDrawnAndFadesInWithItsRoom)
{
    const pt::ptree story = manifest();
    for (const auto& [key, link] : story.get_child("links")) {
        std::vector<int> ends;
        for (const auto& [k, end] : link)
            ends.push_back(end.get_value<int>());
        ASSERT_EQ(ends.size(), 2u);
        const StrCache name("path" + std::to_string(ends[0]) + "to" + std::to_string(ends[1]));
        Sprite* room = nullptr;
        Sprite* way = nullptr;
        for (int end : ends)
            if (Sprite* r = map->find(StrCache("room" + std::to_string(end)), false); r && !way)
                if ((way = r->find(name, false)))
                    room = r;
        ASSERT_NE(way, nullptr) << name.str();
        EXPECT_TRUE(drawn_from_source(texture_of(way))) << name.str();
        const Color before = room->color();
        // The room's preparation hands its colour down.
        room->set_alpha(0.25f);
        room->world_matrix();
        EXPECT_FLOAT_EQ(way->color().a, 0.25f) << name.str();
        room->set_color(before);
        room->world_matrix();
    }
}

// Every zone of every location is drawn, never labelled: its pictures are renderings of the art's
// SVG sources, one per look of the scene file, and each look is the one picture of the zone that
// shows while the state fields hold its values. The room's background and the zoomed views'
// pictures come from the sources too.
TEST_F(ContentQuest, EveryZoneIsDrawnFromTheArtAndEachStateValueShowsItsPicture)
{
    for (const SceneRoom& room : scene_rooms()) {
        SCOPED_TRACE("room " + std::to_string(room.id));
        load(room.id);
        ASSERT_TRUE(holder.sprite);
        EXPECT_TRUE(drawn_from_source(texture_of(holder.sprite->find(StrCache("floor"), false))));
        for (const SceneRoom::View& view : room.views) {
            Sprite* zoom = holder.sprite->find(StrCache("zoom" + std::to_string(view.id)), false);
            ASSERT_NE(zoom, nullptr) << "view " << view.id;
            EXPECT_TRUE(drawn_from_source(texture_of(zoom->find(StrCache("backdrop"), false)))) << "view " << view.id;
        }
        for (const auto& zone_looks : room.looks) {
            const std::string& name = zone_looks.first;
            const std::vector<SceneRoom::Look>& looks = zone_looks.second;
            Sprite* zone = holder.sprite->find(StrCache(name), false);
            ASSERT_NE(zone, nullptr) << name;
            std::vector<Sprite*> pictures;
            if (!texture_of(zone).empty())
                pictures.push_back(zone);
            zone->for_each_child([&](Sprite* c) {
                EXPECT_EQ(dynamic_cast<TextSprite*>(c), nullptr) << name << " is labelled";
                if (!texture_of(c).empty())
                    pictures.push_back(c);
            }, true);
            ASSERT_EQ(pictures.size(), looks.size()) << name;
            for (std::size_t i = 0; i < looks.size(); ++i) {
                SCOPED_TRACE(looks[i].picture);
                EXPECT_TRUE(drawn_from_source(texture_of(pictures[i])));
                EXPECT_EQ(texture_of(pictures[i]), "data/locations/art/" + looks[i].picture + ".png");
                // Its values show it and no other look of the zone; a zone's picture has pixels.
                holder.sprite->set_state_word(0);
                for (const auto& [field, value] : looks[i].when)
                    holder.sprite->set_state(StrCache(field), value);
                for (std::size_t j = 0; j < looks.size(); ++j) {
                    const bool shown = pictures[j]->is_active(false);
                    const bool implied = std::includes(looks[i].when.begin(), looks[i].when.end(), looks[j].when.begin(),
                                                       looks[j].when.end());
                    if (j == i) {
                        EXPECT_TRUE(shown);
                    } else if (looks[j].when == looks[i].when) {
                        ADD_FAILURE() << "two looks of " << name << " take the same values";
                    } else if (!implied) {
                        EXPECT_FALSE(shown) << looks[j].picture << " shows beside it";
                    }
                }
                auto* image = dynamic_cast<ImageSprite*>(pictures[i]);
                ASSERT_NE(image, nullptr);
                EXPECT_GT(image->texture().get() ? image->texture().get()->width() : 0, 0);
            }
        }
    }
}

// Every state field of every location shows only the pictures of the state it is in: each place of
// each scene (its zones and its decor) is drawn in every state of the fields that decide it or choose
// among its pictures exactly where the story's table of states has it there, whatever the zone's
// quest state (which only hides it). The table gives every field the scripts bind its values.
TEST_F(ContentQuest, EveryFieldOfEveryLocationShowsOnlyThePicturesOfItsState)
{
    const std::map<int, SceneStates> tables = read_scene_states(TEV_STORY_MANIFEST);
    EXPECT_EQ(tables.size(), 23u);
    const auto bound = census_by_room(Kind::location_state);
    int states = 0;
    for (const auto& [id, table] : tables) {
        SCOPED_TRACE("room " + std::to_string(id));
        if (const auto it = bound.find(id); it != bound.end()) {
            for (const std::string& field : it->second)
                EXPECT_TRUE(table.fields.count(field)) << "the table gives no values of " << field;
        }
        load(id);
        ASSERT_TRUE(holder.sprite);
        Sprite& room = *holder.sprite;
        for (const auto& [field, values] : table.fields) {
            ASSERT_NE(room.state_field(StrCache(field)), nullptr) << field;
            room.set_state(StrCache(field), int(values.size()) - 1);
            EXPECT_EQ(room.state(StrCache(field)), int(values.size()) - 1) << field << " holds its last value";
        }
        for (const std::string& place : table.places) {
            Sprite* sprite = room.find(StrCache(place), false);
            ASSERT_NE(sprite, nullptr) << place;
            sprite->set_hidden(false);
            u32 masks = 0;
            for (Sprite* up = sprite; up && up != &room; up = up->parent_sprite())
                masks |= up->state_mask();
            sprite->for_each_child([&masks](Sprite* c) { masks |= c->state_mask(); }, true);
            std::vector<std::string> fields = table.deciding(place);
            for (const auto& [field, values] : table.fields)
                if ((room.state_field(StrCache(field))->mask() & masks) &&
                    std::find(fields.begin(), fields.end(), field) == fields.end())
                    fields.push_back(field);
            // Every state of those fields, the others at 0.
            std::vector<int> at(fields.size(), 0);
            for (bool more = true; more;) {
                room.set_state_word(0);
                std::string text;
                for (std::size_t i = 0; i < fields.size(); ++i) {
                    room.set_state(StrCache(fields[i]), at[i]);
                    text += " " + fields[i] + " " + std::to_string(at[i]);
                }
                ++states;
                const bool drawn = draws(room, place);
                EXPECT_EQ(drawn, table.there(place, [&room](const std::string& f) { return room.state(StrCache(f)); }))
                    << place << (drawn ? " is drawn at" : " is not drawn at") << (text.empty() ? " any state" : text);
                more = false;
                for (std::size_t i = 0; i < fields.size() && !more; ++i) {
                    more = ++at[i] < int(table.fields.at(fields[i]).size());
                    if (!more)
                        at[i] = 0;
                }
            }
        }
    }
    EXPECT_GT(states, 500);
}

// What the walkthrough reports of a scene out of step with its table: a place drawn where the table
// has none, a place missing where it has one, a value the table does not give; a zone its quest state
// hides is left out.
TEST_F(ContentQuest, ASceneOutOfStepWithItsTableIsReported)
{
    SceneStates table = read_scene_states(TEV_STORY_MANIFEST).at(4);
    load(4);
    ASSERT_TRUE(holder.sprite);
    Sprite& room = *holder.sprite;
    for (const char* place : {"man_frozed", "man_opened", "grapnel"})
        room.find(StrCache(place), false)->set_hidden(false);
    room.set_state(StrCache("man"), 1);
    room.set_state(StrCache("demon"), 2);
    EXPECT_EQ(scene_disagreements(room, table), "");

    // The climber freed at the start, the grapnel won with the Warden still out.
    table.fields["man"] = {{"man_opened"}, {"man_frozed"}};
    table.fields["demon"][2].erase("grapnel");
    table.fields["demon"][1].insert("grapnel");
    room.set_state(StrCache("man"), 0);
    room.set_state(StrCache("demon"), 1);
    EXPECT_EQ(scene_disagreements(room, table),
              "room 4: grapnel is not drawn at demon 1\n"
              "room 4: man_frozed is drawn at man 0\n"
              "room 4: man_opened is not drawn at man 0\n");
    room.find(StrCache("man_opened"), false)->set_hidden(true);
    room.set_state(StrCache("man"), 3);
    EXPECT_EQ(scene_disagreements(room, table),
              "room 4: man holds 3, a value the table does not give it\n"
              "room 4: grapnel is not drawn at demon 1\n");
}

// A thing's tooltip names it as its talks do: every thing of the story, authored record or not, is
// described by the story's own word for it (tools/story/texts.json), and no authored word takes
// its place (once a talk gave "An ice pick" whose tooltip said "A stone pick.").
TEST_F(ContentCheck, EveryThingOfTheStoryIsDescribedByTheStorysWords)
{
    pt::ptree texts;
    pt::read_json(TEV_STORY_TEXTS, texts);
    ResHandle<Dictionary> story(FilePath("skin/main/story__en.xml"));
    ResHandle<Dictionary> authored(FilePath("skin/main/dic__en.xml"));
    ASSERT_NE(story.get(), nullptr);
    ASSERT_NE(authored.get(), nullptr);
    for (const auto& [id, words] : texts.get_child("things")) {
        ASSERT_TRUE(GameData::instance()->m_things.count(StrCache(id))) << id;
        EXPECT_EQ(GameData::thing(StrCache(id)).m_desc, "{#things." + id + "}") << id;
        const std::u16string key = to_wide("things." + id);
        EXPECT_FALSE(authored->words().count(key)) << id;
        ASSERT_TRUE(story->words().count(key)) << id;
        EXPECT_EQ(to_narrow(story->words().at(key)), words.get_value<std::string>()) << id;
    }
}

// Every thing has a picture of its own, drawn from the art's sources, and so has every talk
// picture and every speaker's face.
TEST_F(ContentCheck, EveryThingHasAnIconOfItsOwnFromTheArt)
{
    std::map<std::string, std::string> owner;
    for (const auto& [id, thing] : GameData::instance()->m_things) {
        const std::string texture = texture_of(thing.m_sprite.get());
        EXPECT_TRUE(drawn_from_source(texture)) << id.str() << ": " << texture;
        const auto [it, fresh] = owner.emplace(texture, id.str());
        EXPECT_TRUE(fresh) << id.str() << " shares its icon with " << it->second;
    }
    const pt::ptree story = manifest();
    for (const auto& [id, thing] : story.get_child("things"))
        EXPECT_TRUE(GameData::instance()->m_things.count(StrCache(id))) << id;
    const pt::ptree art = scene_file();
    for (const auto& [id, picture] : art.get_child("talks"))
        EXPECT_TRUE(drawn_from_source("data/locations/art/" + picture.get_value<std::string>() + ".png")) << id;
    for (const auto& [id, picture] : art.get_child("faces")) {
        EXPECT_TRUE(in_program("data/talks/" + picture.get_value<std::string>() + ".png")) << id;
        EXPECT_TRUE(fs::is_regular_file(fs::path(TEV_ART_DIR) / (picture.get_value<std::string>() + ".svg"))) << id;
    }
    for (const std::string& picture : strings_of(manifest().get_child("pictures")))
        EXPECT_TRUE(art.get_child("talks").count(picture)) << picture;
}

// Tokens that look alike must match: every token kind of the game, the story's included, is drawn
// with a picture no other kind has, and the picture is one the build drew. So no board, of the
// story or the editor, holds a row that looks like a run but is none.
TEST_F(ContentCheck, EveryTokenKindHasAPictureOfItsOwn)
{
    std::map<std::string, std::string> owner;
    for (const auto& [id, cargo] : GameData::instance()->m_cargo) {
        const std::string texture = texture_of(cargo.m_sprite.get());
        EXPECT_EQ(texture.rfind("data/images/gems/", 0), 0u) << id.str() << ": " << texture;
        EXPECT_TRUE(in_program(texture) || fs::is_regular_file(fs::path(TEV_PACKED_DIR) / texture))
            << id.str() << ": " << texture;
        const auto [it, fresh] = owner.emplace(texture, id.str());
        EXPECT_TRUE(fresh) << id.str() << " looks like " << it->second << ": " << texture;
    }
    const pt::ptree story = manifest();
    for (const auto& [id, cargo] : story.get_child("cargo"))
        EXPECT_TRUE(GameData::instance()->m_cargo.count(StrCache(id))) << id;
}

// What a scene shows, composed on the processor from the pixels of its visible pictures (the scenes
// are upright and unscaled but for their pictures' own rectangles): a picture of each location
// with the states a new game gives it and once its missions are won, and of the whole map, left in
// the build's "smoke" folder beside the smoke run's pictures for a person to look at.
class Photo {
public:
    // A page of one colour (0xRRGGBB).
    explicit Photo(u32 ground = 0) : m_rgb(std::size_t(1024) * 768 * 3)
    {
        for (std::size_t i = 0; i < m_rgb.size(); i += 3) {
            m_rgb[i] = std::uint8_t(ground >> 16);
            m_rgb[i + 1] = std::uint8_t(ground >> 8);
            m_rgb[i + 2] = std::uint8_t(ground);
        }
    }
    void draw(Sprite* sprite)
    {
        if (sprite->visibility() != Sprite::visible || !sprite->is_active(false))
            return;
        if (auto* image = dynamic_cast<ImageSprite*>(sprite); image && image->texture().get())
            blit(*image, *image->texture().get());
        sprite->for_each_child([this](Sprite* c) { draw(c); });
    }
    // A picture at its own size with its top-left corner at (x, y).
    void paste(const gfx::Image& image, int x, int y)
    {
        for (std::uint32_t v = 0; v < image.height; ++v)
            for (std::uint32_t u = 0; u < image.width; ++u)
                put(x + int(u), y + int(v), image.pixels[v * image.width + u], 1.0f);
    }
    bool save(const fs::path& file) const
    {
        return stbi_write_png(file.c_str(), 1024, 768, 3, m_rgb.data(), 1024 * 3) != 0;
    }
    // 0xRRGGBB of a pixel of the page.
    u32 at(int x, int y) const
    {
        const std::uint8_t* p = &m_rgb[(std::size_t(y) * 1024 + std::size_t(x)) * 3];
        return u32(p[0]) << 16 | u32(p[1]) << 8 | u32(p[2]);
    }

private:
    void blit(ImageSprite& sprite, Texture& texture)
    {
        if (texture.width() <= 0 || texture.height() <= 0)
            return;
        const Rect<float> r = sprite.local_rect();
        const Vector2<float> a = sprite.world_matrix().transform_point({r.x, r.y});
        const Vector2<float> b = sprite.world_matrix().transform_point({r.x + r.width, r.y + r.height});
        const int x0 = std::max(0, int(std::min(a.x, b.x))), x1 = std::min(1024, int(std::max(a.x, b.x)));
        const int y0 = std::max(0, int(std::min(a.y, b.y))), y1 = std::min(768, int(std::max(a.y, b.y)));
        const float alpha = sprite.color().a;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const float u = (float(x) + 0.5f - std::min(a.x, b.x)) / std::abs(b.x - a.x);
                const float v = (float(y) + 0.5f - std::min(a.y, b.y)) / std::abs(b.y - a.y);
                put(x, y, texture.pixel_at({u, v}), alpha);
            }
    }
    void put(int x, int y, u32 p, float alpha)
    {
        if (x < 0 || y < 0 || x >= 1024 || y >= 768)
            return;
        const float k = float(p >> 24) / 255.0f * alpha;
        std::uint8_t* out = &m_rgb[(std::size_t(y) * 1024 + std::size_t(x)) * 3];
        for (int c = 0; c < 3; ++c)
            out[c] = std::uint8_t(float(out[c]) * (1 - k) + float((p >> (16 - 8 * c)) & 0xFF) * k + 0.5f);
    }
    std::vector<std::uint8_t> m_rgb;
};

TEST_F(ContentQuest, EveryLocationAndTheMapArePhotographedForALook)
{
    const fs::path shots = fs::path(TEV_PROGRAM_DIR).parent_path() / "smoke";
    fs::create_directories(shots);
    for (const SceneRoom& room : scene_rooms()) {
        load(room.id);
        ASSERT_TRUE(holder.sprite);
        Photo photo;
        photo.draw(holder.sprite.get());
        EXPECT_TRUE(photo.save(shots / ("location-" + std::to_string(room.id) + ".png"))) << room.id;
    }
    Photo photo;
    photo.draw(map.get());
    EXPECT_TRUE(photo.save(shots / "map-all-rooms.png"));
    // Every thing's icon as the knapsack holds it, in rows of twelve (the icons lie on the atlas
    // page, their own files beside the packed ones).
    Photo things(0xE8D8B0); // the knapsack's sand
    int n = 0;
    for (const auto& [id, thing] : GameData::instance()->m_things) {
        const std::string name = texture_of(thing.m_sprite.get());
        std::ifstream in(fs::path(TEV_PACKED_DIR) / name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        gfx::Image icon;
        EXPECT_TRUE(gfx::decode_image(bytes.data(), bytes.size(), icon)) << id.str() << ": " << name;
        things.paste(icon, 24 + 82 * (n % 12), 24 + 82 * (n / 12));
        ++n;
    }
    EXPECT_TRUE(things.save(shots / "knapsack-things.png"));

    // Each location again once its missions are won (the wins posted as the location frame posts
    // them, the scripts' own win steps run), to see what the story changes there.
    for (const SceneRoom& room : scene_rooms()) {
        const RoomData& record = GameData::instance()->room(room.id);
        std::vector<int> missions;
        if (record.m_mission)
            missions.push_back(room.id);
        for (const auto& [n, mission] : record.m_missions)
            missions.push_back(room.id * 100 + n);
        if (missions.empty())
            continue;
        load(room.id);
        ASSERT_TRUE(holder.sprite);
        for (int mission : missions)
            quest().complete_mission(mission, gs_win);
        Photo won;
        won.draw(holder.sprite.get());
        EXPECT_TRUE(won.save(shots / ("location-" + std::to_string(room.id) + "-won.png"))) << room.id;
    }
}

// The ink of a zone's picture in one look: the sum of its pixels' cover.
double ink_of(const std::string& picture)
{
    std::ifstream in(fs::path(TEV_PROGRAM_DIR) / ("data/locations/art/" + picture + ".png"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    gfx::Image image;
    if (!gfx::decode_image(bytes.data(), bytes.size(), image))
        return 0.0;
    double ink = 0.0;
    for (u32 p : image.pixels)
        ink += double(p >> 24) / 255.0;
    return ink;
}

// What the story says happened there is what the scene shows, in the states it leaves: a thing slid
// aside is drawn whole where it now stands; what it uncovered, what is given or what comes home is
// seen, not hidden behind another picture; what is taken or burnt away leaves none of its colours;
// what falls into place shows its own.
TEST_F(ContentQuest, WhatTheStorySaysHappenedIsWhatTheSceneShows)
{
    enum Check { whole, seen, none_of, some_of };
    struct Case {
        int room;
        std::vector<std::pair<const char*, int>> fields;
        std::vector<const char*> taken; // zones the story hid
        const char* place;
        Check check;
        u32 colour; // 0xRRGGBB for none_of and some_of
    };
    const Case cases[] = {
        // The boulders of the Chain Pit and of room 11 slid aside, the bed of room 26 pushed away.
        {16, {{"stone_pos", 1}}, {}, "stone", whole, 0},
        {11, {{"stone", 1}}, {}, "stone", whole, 0},
        {26, {{"bed_f", 1}}, {}, "bed", whole, 0},
        // What the boulders uncover.
        {16, {{"stone_pos", 1}}, {}, "mushroom4", seen, 0},
        {11, {{"stone", 1}}, {}, "gold", seen, 0},
        // Bramblegut's chest opened: its gold, then the chest once the gold is taken.
        {27, {{"chest2", 1}}, {}, "gold", seen, 0},
        {27, {{"chest2", 1}}, {"gold"}, "chest2_close", none_of, 0xE8C040},
        // The portrait given for the queen's embroidery; Pip at home once freed.
        {26, {{"portrait_f", 1}}, {}, "portrait", seen, 0},
        {92, {{"gabriel_f", 1}}, {}, "pip", seen, 0},
        // The sun burns King Corvane's court away: no king is left in his coat.
        {22, {{"light", 1}}, {}, "king", none_of, 0x6A3A8A},
        // The trap's grating drops into the open door.
        {23, {{"left_door_f", 1}, {"trap_f", 1}}, {}, "left_pass", some_of, 0x8A8F98},
    };
    const auto near = [](u32 a, u32 b) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 6)
                return false;
        return true;
    };
    std::map<int, SceneRoom> rooms;
    for (const SceneRoom& room : scene_rooms())
        rooms[room.id] = room;
    for (const Case& c : cases) {
        std::string state;
        for (const auto& [field, value] : c.fields)
            state += std::string(" ") + field + " " + std::to_string(value);
        SCOPED_TRACE("room " + std::to_string(c.room) + ", " + c.place + " at" + state);
        load(c.room);
        ASSERT_TRUE(holder.sprite);
        Sprite& room = *holder.sprite;
        for (const auto& [field, value] : c.fields)
            room.set_state(StrCache(field), value);
        for (Sprite* child = room.first_child(); child; child = room.next_child(child))
            child->set_hidden(false);
        for (const char* zone : c.taken)
            room.find(StrCache(zone), false)->set_hidden(true);
        Sprite* place = room.find(StrCache(c.place), false);
        ASSERT_NE(place, nullptr);
        if (c.check == whole) {
            // Each look of the zone holds as much of the thing as the first.
            const std::vector<SceneRoom::Look>& looks = rooms[c.room].looks[c.place];
            ASSERT_GE(looks.size(), 2u);
            const double first = ink_of(looks.front().picture);
            ASSERT_GT(first, 0.0);
            for (const SceneRoom::Look& look : looks)
                EXPECT_NEAR(ink_of(look.picture) / first, 1.0, 0.03) << look.picture << " is cut";
            continue;
        }
        Photo photo;
        photo.draw(&room);
        // Left beside the other photographs for a look.
        EXPECT_TRUE(photo.save(fs::path(TEV_PROGRAM_DIR).parent_path() / "smoke" /
                               ("location-" + std::to_string(c.room) + "-" + c.place + ".png")));
        // The place alone on black and on white: where both agree, its picture covers the page.
        Photo black(0x000000), white(0xFFFFFF);
        black.draw(place);
        white.draw(place);
        int covered = 0, shown = 0, coloured = 0;
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x) {
                if (black.at(x, y) != white.at(x, y))
                    continue;
                ++covered;
                shown += photo.at(x, y) == black.at(x, y) ? 1 : 0;
                coloured += near(photo.at(x, y), c.colour) ? 1 : 0;
            }
        switch (c.check) {
        case seen:
            ASSERT_GT(covered, 100) << "nothing drawn";
            EXPECT_GT(shown, covered * 9 / 10) << "hidden behind other pictures";
            break;
        case none_of: EXPECT_EQ(coloured, 0); break;
        case some_of: EXPECT_GT(coloured, 100); break;
        default: break;
        }
    }
}

} // namespace
} // namespace tev::test
