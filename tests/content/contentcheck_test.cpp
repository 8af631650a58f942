// The content check: the built program folder's game data, read as the game reads it, holds every
// id the quest scripts name, and the story's rooms, missions and ways as the manifest gives them.
#include <gtest/gtest.h>

#define BOOST_BIND_GLOBAL_PLACEHOLDERS
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/base/textutil.h"
#include "engine/res/res.h"
#include "engine/res/reshandle.h"
#include "engine/skin/dictionary.h"
#include "engine/skin/skin.h"
#include "engine/sprites/art.h"
#include "engine/sprites/sprite.h"
#include "game/data/gamedata.h"
#include "game/quest/quest.h"
#include "game/scripts/questscripts.h"
#include "game/scripts/scriptframe.h"
#include "tests/support/blocks.h"
#include "tests/support/enginetest.h"
#include "tests/support/gamedatatest.h"
#include "tests/support/logcapture.h"
#include "tests/support/tempdir.h"
#include "tools/services.h"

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

class ContentCheck : public testing::Test {
protected:
    void SetUp() override
    {
        register_blocks();
        drop_sprite_prototypes();
        const fs::path from = TEV_PROGRAM_DIR;
        fs::create_directories(dir());
        fs::copy_file(from / "default.root", dir() / "default.root");
        for (const char* folder : {"skin", "data/skin", "data/locations", "data/fonts"})
            copy_authored(from / folder, dir() / folder);
        fs::current_path(dir());
        LogCapture errors("error");
        Mainframe::create();
        Res::start_service();
        Skin::start_service();
        // Scenes are loaded to look at their trees: textures stay undrawn stand-ins.
        Art::start_service();
        tools::add_undrawn_texture_loader();
        GameData::load();
        error_text = errors.text();
    }
    void TearDown() override
    {
        GameData::unload();
        drop_sprite_prototypes();
        Art::stop_service();
        Skin::stop_service();
        Res::stop_service();
        teardown_singletons();
    }

    fs::path dir() const { return tmp.path() / "bin"; }
    // A file the program folder holds (music, maps: read in place, never written).
    static bool in_program(const std::string& name) { return fs::is_regular_file(fs::path(TEV_PROGRAM_DIR) / name); }

    TempDir tmp{"contentcheck"};
    ProgramDirGuard program{tmp.path() / "bin"};
    CurrentDirGuard cwd{};
    std::string error_text;
};

TEST_F(ContentCheck, TheGeneratedDocumentsReadWithoutAnError)
{
    ASSERT_TRUE(fs::exists(dir() / "skin/game/story.sdt"));
    ASSERT_NE(GameData::instance(), nullptr);
    EXPECT_EQ(error_text, "");

    ResHandle<Dictionary> words(FilePath("skin/main/story__en.xml"));
    ASSERT_NE(words.get(), nullptr);
    EXPECT_GT(words->words().size(), 500u);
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

// Each story room's scene, loaded from the room's "sprite" as the location frame loads it, holds a
// child for every zone the scripts name in that room and a field for every state they bind there.
// The rooms whose records the content authors (the content room 1, 8, 9 and the store) keep their own.
TEST_F(ContentCheck, EveryStoryRoomsSceneHoldsItsZonesAndBoundFields)
{
    std::map<int, std::set<std::string>> zones, fields;
    for (const auto& s : scripts())
        for (const auto& [room, names] : s->census.rooms())
            for (const script::Name& name : names) {
                if (name.kind == Kind::zone)
                    zones[room].insert(name.id);
                else if (name.kind == Kind::location_state)
                    fields[room].insert(name.id);
            }
    int scenes = 0;
    const pt::ptree tree = manifest();
    for (const auto& [key, r] : tree.get_child("rooms")) {
        const int id = r.get<int>("id");
        if (!r.get<bool>("scene") || id == 1 || id == 8 || id == 9 || id == 91)
            continue;
        RoomData& room = GameData::instance()->room(id);
        ASSERT_EQ(room.m_sprite.name().str(), "data/locations/loc" + std::to_string(id) + "/room.spr");
        Sprite* scene = room.m_sprite.get();
        ASSERT_NE(scene, nullptr) << "room " << id;
        ++scenes;
        for (const std::string& zone : zones[id])
            EXPECT_NE(scene->find(StrCache(zone), false), nullptr) << "room " << id << " zone " << zone;
        for (const std::string& field : fields[id])
            EXPECT_NE(scene->state_field(StrCache(field)), nullptr) << "room " << id << " field " << field;
    }
    EXPECT_EQ(scenes, 21);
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
    for (const char* id : {"loc12_click_mine", "store_buy"}) {
        const TalkData* talk = GameData::talk(StrCache(id));
        ASSERT_NE(talk, nullptr) << id;
        ASSERT_EQ(talk->m_replies.size(), 1u) << id;
        EXPECT_EQ(talk->m_replies[0].m_id.str(), "yes") << id;
    }
    const CargoData& gold = GameData::cargo(StrCache("gold"));
    EXPECT_EQ(gold.m_type, ct_gold);
    EXPECT_GT(gold.m_count, 0);
}

} // namespace
} // namespace tev::test
