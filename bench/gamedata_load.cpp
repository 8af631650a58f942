// GameData::load of a generated description the size of a large game: 100 rooms of 10 missions
// with 2 prizes each, 500 talks of 4 phrases, 200 things and 100 cargo kinds. The title screen
// must come within 2 s of the start, so the load should stay well under 50 ms on one core. The
// same tables with empty sprite values run beside it, for the share of making the sprites, and the
// first load on a fresh skin service (empty lookup caches) after it, to set against a warm load of
// the same run. Only the loads are timed; the tables and the sprite prototypes are released
// outside the timing.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/base/tstream.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinnode.h"
#include "engine/sprites/sprite.h"
#include "game/data/gamedata.h"
#include "game/data/registergame.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;

std::string make_description(bool sprites)
{
    const std::string sprite = sprites ? "[class tev::Sprite] : gsprite {}" : "\"\"";
    std::string text =
        "gsprite {\n"
        "  state_mask 0\n state_value 0\n momentary 0\n fleeting 0\n position \"(0,0)\"\n pivot \"(0,0)\"\n"
        "  size \"(32,32)\"\n rotation 0\n scale \"(1,1)\"\n depth 0\n color \"(1,1,1)\"\n shape rectangle\n"
        "  blend_type 0\n tex_adress 0\n inherit 96\n"
        "}\n";
    text += "map {\n";
    for (int r = 1; r <= 100; ++r) {
        const std::string n = std::to_string(r);
        text += " r" + n + " <room> { id " + n + "\n";
        for (int m = 0; m < 10; ++m) {
            text += "  " + std::to_string(m) + " <mission> { desc \"{#missions.m" + n + "_" + std::to_string(m) +
                    "}\" talk t" + std::to_string(m) + " factors \"{ lit, 1 open, 2 }\" music \"music/level.ogg\""
                    " rlx_bonus 50\n";
            for (int p = 0; p < 2; ++p)
                text += "   p" + std::to_string(p) + " <prize> { sprite " + sprite + " event prize_" + std::to_string(p) +
                        " }\n";
            text += "  }\n";
        }
        text += "  sprite \"data/locations/loc" + n + ".spr\" desc \"{#rooms.r" + n + "}\" ambient \"amb" + n +
                ".ogg\" ambient_mutable 0 music \"mus" + n + ".ogg\" level 1 }\n";
        if (r > 1)
            text += " l" + n + " <link> \"(" + std::to_string(r - 1) + "," + n + ")\"\n";
    }
    text += "}\ntalks {\n";
    for (int t = 0; t < 500; ++t) {
        text += " t" + std::to_string(t) + " { once 1 sound \"\" complete 0\n";
        for (int k = 0; k < 4; ++k)
            text += "  p" + std::to_string(k) + " <phrase> { text \"\" picture \"\" sprite " + sprite +
                    " focus \"\" align left y 100 sound \"\" mouseprompt 0 }\n";
        text += " }\n";
    }
    text += "}\nthings {\n";
    for (int t = 0; t < 200; ++t)
        text += " thing" + std::to_string(t) + " { sprite " + sprite + " desc \"\" components 0 selectable 1 }\n";
    text += "}\nitems {\n";
    for (int c = 0; c < 100; ++c)
        text += " cargo" + std::to_string(c) + " <cargo> { type gold count 5 color 1 name \"\" desc \"\" sprite " +
                sprite + " }\n";
    return text + "}\n";
}

// A skin service of its own holding the description.
class Setup {
public:
    explicit Setup(bool sprites)
    {
        test::register_blocks();
        m_skin = std::make_unique<Skin>();
        register_builtin_functions(*m_skin);
        StringStream s(make_description(sprites));
        SkinDocument doc;
        doc.read_text(s.stream());
        m_skin->root().merge(*doc.root());
    }
    ~Setup()
    {
        GameData::unload();
        drop_sprite_prototypes();
    }

private:
    std::unique_ptr<Skin> m_skin;
};

void load(benchmark::State& state, bool sprites)
{
    Setup setup(sprites);
    for (auto _ : state) {
        GameData::load();
        state.PauseTiming();
        GameData::unload();
        drop_sprite_prototypes();
        state.ResumeTiming();
    }
    state.counters["prize_sprites"] = 2000;
}

// The first load on a fresh skin service each time: the lookup caches start empty.
void BM_GameDataFirstLoad(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            Setup setup(true);
            state.ResumeTiming();
            GameData::load();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

void BM_GameDataLoad(benchmark::State& state) { load(state, true); }
void BM_GameDataLoadWithoutSprites(benchmark::State& state) { load(state, false); }

BENCHMARK(BM_GameDataLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameDataFirstLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GameDataLoadWithoutSprites)->Unit(benchmark::kMillisecond);

} // namespace

const tev::test::FolderBlocks bench_blocks(__FILE__, [] { return tev::test::game_blocks(); });
