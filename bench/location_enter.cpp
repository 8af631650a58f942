// Entering a location, as the location screen's enter step does it, on a synthetic room scene of
// 300 sprites (30 groups of 9, every child fading in over 12 s on a timer of its own, so that the
// pre-roll runs its whole time rather than stopping at a settled scene): the
// scene cloned, the location loaded (code 3) under the silenced sound sprites, 10 s of pre-roll in
// 50 ms steps, and the location shown (code 4). Target: under 50 ms.
//
// Then the profile save the enter step ends with: eight profiles, each with 2,000 tag entries, 40
// knapsack slots and a 100 KB saved level, written through the safe-writing commit into a
// temporary folder, once on the disk (fsync included; target under 20 ms) and once on /dev/shm,
// where fsync costs nothing: the save without its fsyncs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/base/rtticlone.h"
#include "engine/base/tstream.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinnode.h"
#include "engine/sprites/soundsprite.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/uicursorset.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/data/profilemanager.h"
#include "game/data/quest.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;

constexpr int groups = 30;
constexpr int per_group = 9;

std::string description()
{
    std::string text =
        "map { r1 <room> { id 1 sprite \"\" desc \"\" ambient \"\" ambient_mutable 0 music \"\" level 1 } }\n"
        "kinds { relaxed { player_health 1 enemy_health 1 enemy_iq 1 liana_growth 1 initial_rate 100"
        " min_rate 1 max_rate 1 norm_timing 1 } normal { player_health 1 enemy_health 1 enemy_iq 1"
        " liana_growth 1 initial_rate 100 min_rate 1 max_rate 1 norm_timing 1 } }\n"
        "bs { state_mask 0 state_value 0 position \"(0,0)\" pivot \"(0,0)\" size \"(40,40)\" rotation 0"
        " scale \"(1,1)\" depth 0 color \"(1,1,1,1)\" shape rectangle blend_type 0 tex_adress 0 inherit 97 }\n"
        "bt { period 12000 cyclic none coeff_law linear random_start false period_spread 0 }\n"
        "ba { state_mask 0 state_value 0 momentary false fleeting false start_value 0.5 end_value 1"
        " variation 0 }\n"
        "scene [class tev::Sprite] : bs {\n";
    for (int g = 0; g < groups; ++g) {
        text += " g" + std::to_string(g) + " <child> [class tev::Sprite] : bs { position \"(" + std::to_string(30 * g) +
            ",100)\"\n";
        for (int c = 0; c < per_group; ++c)
            text += "  c" + std::to_string(c) +
                " <child> [class tev::Sprite] : bs { timer : bt {} fade <controller> [class tev::AlphaController] : ba "
                "{} }\n";
        text += " }\n";
    }
    return text + "}\n";
}

struct World {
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
        scene = SharedPtr<Sprite>(create_sprite<Sprite>(SkinPath("scene")));
        GameData::quest().start(nullptr);
    }
    ~World()
    {
        scene.reset();
        GameData::unload();
        drop_sprite_prototypes();
    }

    std::unique_ptr<Skin> m_skin;
    Profile m_profile;
    SharedPtr<Sprite> scene;
};

void BM_EnterStep(benchmark::State& state)
{
    World world;
    Quest& quest = GameData::quest();
    int sprites = 0;
    world.scene->visit_sprites([&](Sprite*) { ++sprites; }, 7);
    for (auto _ : state) {
        SpriteClock room;
        room.owner_value = 1;
        room.sprite = SharedPtr<Sprite>(rtti::clone(world.scene.get()));
        {
            SoundSprite::Silence silence;
            quest.drop_thing();
            quest.load_location(&room);
        }
        advance_room_sprite(room, 10000);
        quest.location_shown();
        benchmark::DoNotOptimize(room.clock);
        state.PauseTiming();
        state.counters["clock"] = room.clock;
        quest.leave_location();
        state.ResumeTiming();
    }
    state.counters["sprites"] = sprites;
}

// Eight profiles of a long game, the first current, saved into the folder.
struct Profiles {
    explicit Profiles(const std::filesystem::path& folder)
    {
        manager.load((folder / "game.cfg").string());
        for (int p = 0; p < 8; ++p) {
            const std::string name = "player" + std::to_string(p);
            manager.create(name);
            Profile* profile = manager.find(name);
            for (int i = 0; profile->m_tags.size() < 2000; ++i)
                profile->m_tags["quest." + std::to_string(i % 27) + ".zone" + std::to_string(i) + ".state"] = i % 3;
            for (int s = 0; s < 40; ++s)
                profile->slot(s) = {StrCache("thing" + std::to_string(s)), 1 + s % 3};
            profile->m_saved_level.assign(100 * 1024, 0);
            for (std::size_t b = 0; b < profile->m_saved_level.size(); ++b)
                profile->m_saved_level[b] = static_cast<unsigned char>(b * 131 + p);
        }
        manager.select("player0");
    }
    ProfileManager manager;
};

void save_in(benchmark::State& state, const std::filesystem::path& base)
{
    test::register_blocks();
    std::error_code error;
    const std::filesystem::path folder = base / ("bench_location_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder, error);
    if (error) {
        state.SkipWithError(("no folder " + folder.string()).c_str());
        return;
    }
    {
        Profiles profiles(folder);
        profiles.manager.save();
        for (auto _ : state)
            profiles.manager.save();
        state.counters["bytes"] = double(std::filesystem::file_size(folder / "game.cfg"));
    }
    std::filesystem::remove_all(folder, error);
}

void BM_ProfileSave_Disk(benchmark::State& state)
{
    const char* tmp = std::getenv("TMPDIR");
    save_in(state, tmp && *tmp ? tmp : "/tmp");
}

void BM_ProfileSave_NoFsync(benchmark::State& state) { save_in(state, "/dev/shm"); }

BENCHMARK(BM_EnterStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileSave_Disk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileSave_NoFsync)->Unit(benchmark::kMillisecond);

} // namespace

const tev::test::FolderBlocks bench_blocks(__FILE__, [] { return tev::test::game_blocks(); });
