// The game description read from a skin: a skin text attached to a skin service of its own, then
// the game data's tables read from it, with their sprites, and looked up.

#include <memory>
#include <string>

#include "engine/base/tstream.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinnode.h"
#include "engine/sprites/sprite.h"
#include "fuzz/fuzz.h"
#include "game/data/gamedata.h"
#include "tests/game/data/gamedatafixture.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;

void run(const std::string& text)
{
    StringStream ss(text);
    SkinDocument doc;
    doc.read_text(ss.stream());
    auto skin = std::make_unique<Skin>();
    register_builtin_functions(*skin);
    skin->root().merge(*doc.root());
    struct Release {
        ~Release()
        {
            GameData::unload();
            drop_sprite_prototypes();
        }
    } release;
    GameData::load();
    // The lookups that guard their tables must not read past them.
    GameData::road(5);
    GameData::powerup(pu_clock);
    for (int id : {1, 99, 100, 512, 9999})
        try {
            GameData::mission(id);
        } catch (const Exception&) {
        }
}

void seeds(fuzz::SeedSink& out)
{
    out.add("full.sdt", std::string(test::k_game_sprite) + test::gd_full_skin());
    out.add("empty.sdt", std::string_view(""));
}

} // namespace

TEV_FUZZ_TARGET_INFO("gamedata", false, seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::guarded([&] { run(text); });
    return 0;
}

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::game_blocks(); }
