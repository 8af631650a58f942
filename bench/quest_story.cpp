// The story's own quest on the built program folder's game data: the seven scripts as the program
// registers them, after a new game. Per message through Quest::process:
// - the pointed-zone query (code 19, sent on every mouse move over a location) in location 26,
//   loaded from its scene, with the point on each of its zones' centres in turn and then on bare
//   ground; target at most 20 us;
// - the completion query (code 17) over all the story's triggers; target at most 1 ms.
// The counters give the location's zones, the scripts' triggers and the completion's total.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/base/rtticlone.h"
#include "engine/res/res.h"
#include "engine/skin/skin.h"
#include "engine/sprites/art.h"
#include "engine/sprites/soundsprite.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/uicursorset.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/data/quest.h"
#include "game/data/zone.h"
#include "game/scripts/questscripts.h"
#include "game/scripts/scriptframe.h"
#include "tests/support/blocks.h"
#include "tests/support/blocktables.h"
#include "tests/support/enginetest.h"
#include "tests/support/tempdir.h"
#include "tools/services.h"

namespace {

namespace fs = std::filesystem;
using namespace tev;

constexpr int location = 26;

// The program folder's documents and scenes in a folder of the bench's own (the services write
// binary twins beside what they read), the game data read from them, a new game begun and
// location 26 loaded and shown as the location screen does it.
class Story {
public:
    Story()
    {
        test::register_blocks();
        drop_sprite_prototypes();
        const fs::path from = TEV_PROGRAM_DIR;
        const fs::path dir = m_tmp.path() / "bin";
        fs::create_directories(dir);
        fs::copy_file(from / "default.root", dir / "default.root");
        for (const char* folder : {"skin", "data/skin", "data/locations", "data/fonts"})
            test::copy_authored(from / folder, dir / folder);
        m_program.emplace(dir);
        m_cwd.emplace(dir);
        Mainframe::create();
        Res::start_service();
        Skin::start_service();
        // Scenes are loaded for their trees; nothing is drawn.
        Art::start_service();
        tools::add_undrawn_texture_loader();
        GameData::load();
        m_profile.activate();
        m_profile.new_game();

        Quest& quest = GameData::quest();
        quest.start(nullptr);
        m_room.owner_value = location;
        m_room.sprite = SharedPtr<Sprite>(rtti::clone(GameData::instance()->room(location).m_sprite.get()));
        SoundSprite::Silence silence;
        quest.load_location(&m_room);
        quest.location_shown();

        QDGetAllZones all;
        quest.process(qc_get_all_zones, &all);
        for (Zone* zone : all.m_zones)
            points.push_back(zone->position());
        zones = int(all.m_zones.size());
        points.emplace_back(3.0f, 3.0f);
    }
    ~Story()
    {
        Quest& quest = GameData::quest();
        if (quest.m_state.m_location == &m_room)
            quest.m_state.m_location = nullptr;
        m_room.sprite = nullptr;
        GameData::unload();
        drop_sprite_prototypes();
        Art::stop_service();
        Skin::stop_service();
        Res::stop_service();
        test::teardown_singletons();
        m_cwd.reset();
        m_program.reset();
    }
    Story(const Story&) = delete;
    Story& operator=(const Story&) = delete;

    // The triggers the seven scripts build, from their censuses.
    static int triggers()
    {
        const std::pair<const char*, script::Script::Declare> registered[] = {
            {"quest_script_part_c", &quest_script_part_c}, {"quest_script_part_b", &quest_script_part_b},
            {"quest_script_part_d", &quest_script_part_d}, {"quest_script_part_a", &quest_script_part_a},
            {"quest_script_shaman", &quest_script_shaman}, {"quest_script_store", &quest_script_store},
            {"quest_script_home", &quest_script_home}};
        int count = 0;
        for (const auto& [name, declare] : registered)
            count += int(script::Script(name, declare).census.triggers().size());
        return count;
    }

    std::vector<Vector2<float>> points;
    int zones = 0;

private:
    test::TempDir m_tmp{"quest_story"};
    std::optional<test::ProgramDirGuard> m_program;
    std::optional<test::CurrentDirGuard> m_cwd;
    Profile m_profile;
    SpriteClock m_room;
};

void BM_PointedZoneInLocation26(benchmark::State& state)
{
    Story story;
    Quest& quest = GameData::quest();
    std::size_t next = 0;
    int pointed = 0;
    for (auto _ : state) {
        QDGetPointedZone query;
        query.m_point = story.points[next];
        next = (next + 1) % story.points.size();
        quest.process(qc_get_pointed_zone, &query);
        pointed += query.m_zone != nullptr;
        benchmark::DoNotOptimize(query.m_zone);
    }
    state.counters["zones"] = story.zones;
    state.counters["scripts"] = double(quest.scripts().size());
    state.counters["pointed"] = benchmark::Counter(pointed, benchmark::Counter::kAvgIterations);
}

void BM_CompletionOfTheStory(benchmark::State& state)
{
    Story story;
    Quest& quest = GameData::quest();
    int total = 0;
    for (auto _ : state) {
        QDGetCompletion query;
        quest.process(qc_get_completion, &query);
        total = query.m_total;
        benchmark::DoNotOptimize(query.m_done);
    }
    state.counters["triggers"] = Story::triggers();
    state.counters["total"] = total;
}

BENCHMARK(BM_PointedZoneInLocation26)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompletionOfTheStory)->Unit(benchmark::kMicrosecond);

} // namespace

const tev::test::FolderBlocks bench_blocks(__FILE__, [] { return tev::test::script_blocks(); });
