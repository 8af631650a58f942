// The game's player profile record: the shell part, then the progress, as one record of the
// profile file. What reads back writes the same bytes again.

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "fuzz/fuzz.h"
#include "fuzz/records.h"
#include "game/data/profile.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;

// Reads a profile from the input, writes it, reads that writing into a fresh profile and writes
// again, aborting if the two writings differ. The input itself is not compared, so it may be
// accepted and still be written differently. The seeds are records of profiles filled in memory,
// one nearly empty and one with progress.
void run(std::vector<u8> bytes)
{
    Profile profile;
    fuzz::read_whole(profile, std::move(bytes));
    const std::vector<u8> once = fuzz::record_of(profile);
    Profile back;
    // Reads into a second object, so nothing left over in the first can hide a field that the
    // record loses.
    fuzz::read_back(back, once);
    if (fuzz::record_of(back) != once) {
        std::fprintf(stderr, "profile record did not read back the same\n");
        std::abort();
    }
}

void seeds(fuzz::SeedSink& out)
{
    Profile fresh;
    fresh.set_name("default");
    out.add("default.bin", fuzz::record_of(fresh));

    Profile played;
    // C3 A9 is one accented letter in UTF-8, so the name has more bytes than characters.
    played.set_name("Player \xc3\xa9");
    played.m_talks_shown = {StrCache("intro"), StrCache("shop")};
    played.m_game_kind = gk_relaxed;
    played.m_started = true;
    played.m_tags = {{"quest.prize.m13p0", 1}, {"quest.global_snow", 2}};
    played.m_saved_level = {1, 2, 3, 4};
    played.m_rooms = {{8, true}, {9, false}};
    played.m_powerups[0] = {2, 3.5f};
    played.m_gold[0] = 120;
    played.m_known_tokens = {StrCache("grass"), StrCache("coin")};
    // An empty slot between two that hold the same thing: the record must keep the gap, the order
    // and the duplicate.
    played.m_slots = {{StrCache("scissors"), 1}, {StrCache(), 0}, {StrCache("scissors"), 2}};
    played.m_tasks = {StrCache("find_key")};
    out.add("played.bin", fuzz::record_of(played));
}

} // namespace

TEV_FUZZ_TARGET_INFO("game_profile", true, seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    fuzz::guarded([&] { run(std::vector<u8>(data, data + size)); });
    return 0;
}

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::game_blocks(); }
