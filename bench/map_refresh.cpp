// The world map's refresh on a 30-room map: the content's map frame with synthetic rooms added in a
// chain from room 8 (each with a location scene and a point on the map), every room run by the
// dispatch benchmark's synthetic scripts (20 triggers and 11 zones a room, 600 triggers in all),
// half the chain opened. One refresh asks the scripts for the hints of every room, each opened
// room's work left and the completion, and sets every room's sprite and mark. Target: under 5 ms
// on one core.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/levelworld.h"
#include "bench/questscripts.h"
#include "engine/app/mainframe.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/ui.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/data/quest.h"
#include "game/screens/mapframe.h"
#include "tests/support/blocktables.h"
#include "tests/support/testwindow.h"

namespace {

using namespace tev;
using namespace tev::test;
using namespace bench_level;
using namespace bench_quest;

constexpr std::size_t map_rooms = 30;
constexpr int triggers_per_room = 20;
// The synthetic rooms' ids: none of the content's.
constexpr int first_id = 30;

// The added rooms in a chain from room 8, their records and their points on the map.
std::string added_rooms(int count)
{
    std::string rooms = "map {\n", points;
    for (int i = 0; i < count; ++i) {
        const std::string id = std::to_string(first_id + i);
        const std::string prev = i == 0 ? "8" : std::to_string(first_id + i - 1);
        rooms += " bench_room_" + id + " <room> { id " + id + " sprite \"data/locations/loc" + id +
            "/room.spr\" desc \"Room " + id + "\" ambient \"\" ambient_mutable 0 music \"\" level 1 }\n";
        rooms += " bench_way_" + id + " <link> \"(" + prev + "," + id + ")\"\n";
        points += "  room" + id + " <child> : map_room { position \"(" + std::to_string(100 + (i % 6) * 150) + "," +
            std::to_string(150 + (i / 6) * 100) + ")\" }\n";
    }
    return rooms + "}\nframes { map_frame { map {\n" + points + "} } }\n";
}

void BM_RefreshMap(benchmark::State& state)
{
    LevelWorld world;
    const int added = int(map_rooms) - int(GameData::instance()->m_rooms.size());
    Skin::instance()->root().merge(*parse_skin(added_rooms(added)));
    Skin::instance()->root().merge(*parse_skin(
        "bm_window { name bm_window\n fullscreen false\n color_depth 32\n size \"(1024,768)\"\n fixed true }\n"
        "bm_ui { name bm_ui\n hw_cursor false\n dblclick_time 400\n root_control : control { } }\n"));
    GameData::unload();
    GameData::load();
    if (GameData::instance()->m_rooms.size() != map_rooms)
        state.SkipWithError("the map does not have 30 rooms");
    SharedPtr<Window> window(new TestWindow(SkinPath("bm_window"), {1024, 768, 32, 60}));
    window->initialize();
    SharedPtr<UI> ui(new UI(SkinPath("bm_ui"), window, nullptr));
    Mainframe::instance()->register_service(ui);

    // Every room of the map run by the synthetic scripts.
    Quest& quest = GameData::quest();
    std::vector<std::unique_ptr<ScriptRoom>> rooms;
    int triggers = 0;
    for (const auto& [id, record] : GameData::instance()->m_rooms) {
        (void)record;
        rooms.push_back(std::make_unique<ScriptRoom>(id, triggers_per_room - 14));
        triggers += rooms.back()->trigger_count();
    }
    install_scripts(quest, rooms);
    Profile& profile = *Profile::current();
    for (int i = 0; i < added / 2; ++i)
        profile.room_opened(first_id + i) = true;

    SharedPtr<MapFrame> frame(new MapFrame(CIIndependent(SkinPath("frames.map_frame"))));
    if (!frame->map() || !frame->mark())
        state.SkipWithError("the map frame has no map or no mark");
    quest.start(frame->map().get());
    frame->refresh_map();
    for (auto _ : state)
        frame->refresh_map();
    state.counters["rooms"] = double(GameData::instance()->m_rooms.size());
    state.counters["triggers"] = double(triggers);
    state.counters["marks"] = double(frame->marks().size());
    frame = nullptr;
    Mainframe::instance()->unregister_service(ui);
}
BENCHMARK(BM_RefreshMap)->Unit(benchmark::kMicrosecond);

} // namespace

const tev::test::FolderBlocks bench_blocks(__FILE__, [] { return tev::test::field_blocks(); });
