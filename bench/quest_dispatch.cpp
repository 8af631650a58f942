// Quest dispatch at the size of the whole story: seven synthetic scripts made of the quest objects,
// with 594 triggers and 297 zones spread over 27 rooms (22 and 11 a room), and a profile holding their keys among
// 2,000. Per message through Quest::process, inside location 5: the pointed-zone query (sent on
// every mouse move), a click that fires nothing, the completion query and the all-rooms hint query.
// Target: each well under 0.5 ms on one core, so a mouse move never costs a frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/questscripts.h"
#include "engine/base/tstream.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinnode.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/uicursorset.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/data/quest.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;
using namespace bench_quest;

constexpr int rooms = 27;
constexpr int here = 5;

std::string description()
{
    std::string text = "map {\n";
    for (int r = 1; r <= rooms; ++r) {
        const std::string n = std::to_string(r);
        text += " r" + n + " <room> { id " + n +
            " sprite \"\" desc \"\" ambient \"\" ambient_mutable 0 music \"\" level 1 }\n";
    }
    text += "}\nthings {\n";
    for (int t = 0; t < 40; ++t)
        text += " thing" + std::to_string(t) + " { sprite \"\" desc \"\" components " + std::to_string(t % 3) +
            " selectable 1 }\n";
    return text +
        "}\nkinds { relaxed { player_health 1 enemy_health 1 enemy_iq 1 liana_growth 1 initial_rate 100"
        " min_rate 1 max_rate 1 norm_timing 1 } normal { player_health 1 enemy_health 1 enemy_iq 1"
        " liana_growth 1 initial_rate 100 min_rate 1 max_rate 1 norm_timing 1 } }\n";
}

class World {
public:
    World()
    {
        test::register_blocks();
        m_skin = std::make_unique<Skin>();
        register_builtin_functions(*m_skin);
        StringStream s(description());
        SkinDocument doc;
        doc.read_text(s.stream());
        m_skin->root().merge(*doc.root());
        GameData::load();
        m_profile.activate();
        m_profile.new_game();

        // Seven scripts over the 27 rooms, four rooms each (the last three).
        for (int r = 1; r <= rooms; ++r)
            m_rooms.push_back(std::make_unique<ScriptRoom>(r));
        Quest& quest = GameData::quest();
        install_scripts(quest, m_rooms);
        for (int r = 1; r <= rooms; ++r)
            m_profile.room_opened(r) = true;
        for (int i = 0; m_profile.m_tags.size() < 2000; ++i)
            m_profile.m_tags["quest.filler.k" + std::to_string(i)] = i;
        for (int i = 0; i < 12; ++i)
            m_profile.slot(i) = {thing(i * 3), 2};

        // Location 5 with a sprite for each of its zones, a row of 40-pixel squares.
        m_location.owner_value = here;
        m_location.sprite = SharedPtr<Sprite>(new Sprite);
        for (int z = 0; z < zones_per_room; ++z) {
            SharedPtr<Sprite> child(new Sprite);
            child->set_name(StrCache(zone_name(here, z)));
            child->set_size(Vector2<float>(40.0f, 40.0f));
            child->set_position(Vector2<float>(50.0f * float(z), 100.0f));
            child->set_pick_mode(2);
            m_location.sprite->add_child(child);
        }
        quest.start(nullptr);
        quest.m_state.m_location = &m_location;
        SharedPtr<QuestData> none;
        quest.post(qc_load_location, none);
    }
    ~World()
    {
        GameData::quest().m_state.m_location = nullptr;
        GameData::unload();
        drop_sprite_prototypes();
    }

    // An active zone's centre: the last pointed zone of the query.
    Vector2<float> point() const { return Vector2<float>(50.0f * 2 + 20.0f, 120.0f); }

private:
    std::unique_ptr<Skin> m_skin;
    Profile m_profile;
    std::vector<std::unique_ptr<ScriptRoom>> m_rooms;
    SpriteClock m_location;
};

void BM_PointedZone(benchmark::State& state)
{
    World world;
    Quest& quest = GameData::quest();
    for (auto _ : state) {
        QDGetPointedZone query;
        query.m_point = world.point();
        quest.process(qc_get_pointed_zone, &query);
        benchmark::DoNotOptimize(query.m_zone);
    }
}

void BM_ClickFiringNothing(benchmark::State& state)
{
    World world;
    Quest& quest = GameData::quest();
    quest.m_state.m_pointed_zone = nullptr;
    for (auto _ : state) {
        QDMouseClick click;
        quest.process(qc_mouse_click, &click);
    }
}

void BM_Completion(benchmark::State& state)
{
    World world;
    Quest& quest = GameData::quest();
    for (auto _ : state) {
        QDGetCompletion query;
        quest.process(qc_get_completion, &query);
        benchmark::DoNotOptimize(query.m_total);
    }
}

void BM_AllHints(benchmark::State& state)
{
    World world;
    Quest& quest = GameData::quest();
    for (auto _ : state) {
        QDGetHints query;
        query.m_all = true;
        quest.process(qc_get_hints, &query);
        benchmark::DoNotOptimize(query.m_hints.size());
    }
}

BENCHMARK(BM_PointedZone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClickFiringNothing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Completion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllHints)->Unit(benchmark::kMicrosecond);

} // namespace

const tev::test::FolderBlocks bench_blocks(__FILE__, [] { return tev::test::game_blocks(); });
