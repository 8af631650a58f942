// The profile file "game.cfg", loaded as the game loads it at start. A file that loads is saved
// and loaded again, and must then save the same bytes. A file that does not load is moved aside;
// it is removed again so that every input finds the same folder.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/files.h"
#include "fuzz/fuzz.h"
#include "fuzz/gamecfg.h"
#include "fuzz/tempfolder.h"
#include "game/data/profilemanager.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;

bool run(const std::uint8_t* data, std::size_t size)
{
    const std::string file = fuzz::write_work_file("game.cfg", data, size);
    ProfileManager first;
    if (first.load(file) != 0) {
        remove_file(file + ".broken");
        return false;
    }
    first.save();
    const std::vector<u8> once = fuzz::bytes_of_file(file);
    ProfileManager second;
    if (second.load(file) != 0 || (second.save(), fuzz::bytes_of_file(file)) != once) {
        std::fprintf(stderr, "a saved profile file did not load back the same\n");
        std::abort();
    }
    return true;
}

void seeds(fuzz::SeedSink& out)
{
    ProfileManager none;
    out.add("empty_list.cfg", fuzz::saved_file(none, "seed0.cfg"));

    ProfileManager two;
    two.select("Ann");
    two.m_current->slot(0) = {StrCache("scissors"), 1};
    two.m_current->m_tags = {{"quest.prize.m13p0", 1}};
    two.m_current->m_talks_shown = {StrCache("intro")};
    two.select("Bob");
    two.m_current->m_known_tokens = {StrCache("grass"), StrCache("coin")};
    two.m_current->m_saved_level = {1, 2, 3};
    out.add("two_profiles.cfg", fuzz::saved_file(two, "seed1.cfg"));
}

} // namespace

TEV_FUZZ_TARGET_INFO("game_cfg", true, seeds, fuzz::game_cfg_prefix_may_pass)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    fuzz::guarded([&] { return run(data, size); });
    return 0;
}

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::game_blocks(); }
