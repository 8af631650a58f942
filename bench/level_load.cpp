// The level map of a full 22 x 17 board with a token on every cell: Field::load_level (the rules
// from the mission, the map through the resource manager, the board's checks) and Field::write of
// the loaded field into memory. The target is under 5 ms each on one core. The skin has token kinds
// without pictures, so the figures are the map's own costs.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/app/mainframe.h"
#include "engine/base/buffer.h"
#include "engine/base/rtti.h"
#include "engine/base/stream.h"
#include "engine/res/res.h"
#include "engine/res/filesource.h"
#include "engine/skin/createfromskin.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinnode.h"
#include "game/data/gamedata.h"
#include "game/field/field.h"
#include "game/field/token.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;

// World merges this text into the skin root before GameData::load. The id 1 of room r1 is the
// number that load_level(1) and maps/m1.map use, and the board is built from the two bench_kinds
// entries.
constexpr const char* k_skin =
    "item { size \"(52,52)\" tip \"\" sprite \"\" }\n"
    "token : item { gen 1 fall_speed 900 fall_acceleration 3000 swap_speed 420 swap_acceleration 5000\n"
    "  bounce_speed 160 bounce_acceleration 2400 fade_time 300 }\n"
    "bench_kinds { red [class tev::Token] : token { gen 1 } blue [class tev::Token] : token { gen 2 } }\n"
    "level_rules { growing_share 20 growing_time 10000 growing_limit -1\n"
    "  player { health 100 iq 0 spell aura sprite \"\" } enemy { health 50 iq 40 spell none sprite \"\" }\n"
    "  demons_limit 0 demons_on_screen 1 head_light true bad_move -1 bad_talk \"\"\n"
    "  explode_token_samples { 3 {} 4 {} 5 {} 6 {} } explode_samples {} explode_tones {}\n"
    "  explode_plate_sample \"\" explode_chain_sample \"\" explode_liana_sample \"\" explode_gloom_sample \"\"\n"
    "  select_sample \"\" swap_sample \"\" mismatch_sample \"\" win_sample \"\" fail_sample \"\"\n"
    "  background \"\" pedestal \"\" }\n"
    "map { r1 <room> { id 1 mission : level_rules { desc \"One\" talk \"\" factors \"{}\" music \"\" rlx_bonus 0 }\n"
    "  sprite \"\" desc \"\" ambient \"\" ambient_mutable 0 music \"\" level 0 } }\n";

// The skin, the game data and a resource source over a folder holding maps/m1.map.
struct World {
    // The order matters: the resource service starts before a source is added to it, and the skin
    // is merged before GameData::load. The map file comes last, written from a board filled in by
    // hand, since there is no map to load yet.
    World()
    {
        test::register_blocks();
        // The process id in the name keeps two runs at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("tev_bench_level_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "maps");
        Mainframe::create();
        Res::start_service();
        Res::instance()->add_source(0, SharedPtr<ResSource>(new FileResSource(FilePath(folder.string() + "/"))));
        skin = std::make_unique<Skin>();
        register_builtin_functions(*skin);
        SkinDocument doc;
        StringStream ss(k_skin);
        doc.read_text(ss.stream());
        skin->root().merge(*doc.root());
        GameData::load();

        Field board;
        board.m_level = 1;
        // The size must agree with the loops below, which push 22 * 17 = 374 cells and then add as
        // many tokens.
        board.m_grid = board.m_size = {22, 17};
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 22; ++x)
                board.m_cells.push_back(SharedPtr<Cell>(new Cell));
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 22; ++x) {
                // The kinds alternate like a chessboard: (0,0) has the even sum 0 and gets blue,
                // (1,0) and (0,1) get red. No two side neighbours share a kind, so the board
                // starts without a row of equal tokens.
                auto* token = dynamic_cast<Token*>(
                    rtti::create_from_skin<Item>(SkinPath((x + y) % 2 ? "bench_kinds.red" : "bench_kinds.blue")));
                token->set_cell({x, y});
                board.add_item(token);
            }
        board.m_generation = {{StrCache("red"), 1}, {StrCache("blue"), 1}};
        MemBuffer buffer;
        BStream s(&buffer);
        board.bind_map_id(s);
        board.write_cells(s);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a benchmark loads it. Binary mode keeps the bytes unchanged.
        std::ofstream(folder / "maps" / "m1.map", std::ios::binary)
            .write(reinterpret_cast<const char*>(buffer.data().data()), std::streamsize(buffer.data().size()));
    }
    ~World() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    std::unique_ptr<Skin> skin;
};

// Built on the first call and shared by both benchmarks, so either can run alone; it is destroyed
// at program exit, which removes the folder.
World& world()
{
    static World w;
    return w;
}

void BM_LoadLevel(benchmark::State& state)
{
    // Called before the loop so that building the world stays out of the timing.
    world();
    for (auto _ : state) {
        // Constructing the empty field is timed together with the load.
        auto field = std::make_unique<Field>();
        field->load_level(1);
        benchmark::DoNotOptimize(field->m_items.size());
        // The field and its 374 tokens go outside the timing.
        state.PauseTiming();
        field.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadLevel)->Unit(benchmark::kMillisecond);

// The field is loaded once, outside the timing. Each iteration writes it to a new, empty buffer,
// so the buffer's growth is part of the figure.
void BM_WriteField(benchmark::State& state)
{
    world();
    Field field;
    field.load_level(1);
    for (auto _ : state) {
        MemBuffer buffer;
        BStream s(&buffer);
        write_shared(s, &field);
        benchmark::DoNotOptimize(buffer.data().size());
    }
}
BENCHMARK(BM_WriteField)->Unit(benchmark::kMillisecond);

} // namespace

// A const at namespace scope has internal linkage, so other benchmark files can use the same name.
// It is constructed before main, ahead of the first world() call.
const tev::test::FolderBlocks bench_blocks(__FILE__, [] { return tev::test::field_blocks(); });
