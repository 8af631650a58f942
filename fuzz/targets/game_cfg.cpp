// The profile file "game.cfg", loaded as the game loads it at start. A file that loads is saved
// and loaded again, and must then save the same bytes. A file that does not load is moved aside;
// it is removed again so that every input finds the same folder.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/files.h"
#include "engine/base/storage.h"
#include "fuzz/fuzz.h"
#include "fuzz/tempfolder.h"
#include "game/data/profilemanager.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;

std::vector<u8> bytes_of_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

bool run(const std::uint8_t* data, std::size_t size)
{
    const std::string file = fuzz::write_work_file("game.cfg", data, size);
    ProfileManager first;
    if (first.load(file) != 0) {
        remove_file(file + ".broken");
        return false;
    }
    first.save();
    const std::vector<u8> once = bytes_of_file(file);
    ProfileManager second;
    if (second.load(file) != 0 || (second.save(), bytes_of_file(file)) != once) {
        std::fprintf(stderr, "a saved profile file did not load back the same\n");
        std::abort();
    }
    return true;
}

// The current name ends the file, and a file cut inside it still loads: a prefix may pass once it
// holds every profile.
bool prefix_may_pass(const std::uint8_t* whole, std::size_t size, std::size_t prefix)
{
    try {
        std::vector<u8> bytes(whole, whole + size);
        MemBuffer buffer(BM_READ);
        buffer.swap(bytes);
        BStream s(&buffer);
        read_version(s, 0);
        ProfileManager::Common common;
        common.read(s);
        const u32 count = read_count(s, 1);
        for (u32 i = 0; i < count; ++i)
            Profile().read(s);
        return prefix >= s.tell();
    } catch (const Exception&) {
        return false;
    }
}

std::vector<u8> saved(ProfileManager& m, const std::string& name)
{
    const std::string file = fuzz::write_work_file(name, nullptr, 0);
    m.m_file = file;
    m.save();
    return bytes_of_file(file);
}

void seeds(fuzz::SeedSink& out)
{
    ProfileManager none;
    out.add("empty_list.cfg", saved(none, "seed0.cfg"));

    ProfileManager two;
    two.select("Ann");
    two.m_current->slot(0) = {StrCache("scissors"), 1};
    two.m_current->m_tags = {{"quest.prize.m13p0", 1}};
    two.m_current->m_talks_shown = {StrCache("intro")};
    two.select("Bob");
    two.m_current->m_known_tokens = {StrCache("grass"), StrCache("coin")};
    two.m_current->m_saved_level = {1, 2, 3};
    out.add("two_profiles.cfg", saved(two, "seed1.cfg"));
}

} // namespace

TEV_FUZZ_TARGET_INFO("game_cfg", true, seeds, prefix_may_pass)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    fuzz::guarded([&] { return run(data, size); });
    return 0;
}

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::game_blocks(); }
