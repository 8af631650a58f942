// The game's player profile record: the shell part, then the progress, as one record of the
// profile file. What reads back writes the same bytes again.

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/stream.h"
#include "fuzz/fuzz.h"
#include "game/data/profile.h"

namespace {

using namespace tev;

std::vector<u8> record_of(const Profile& profile)
{
    MemBuffer buffer;
    BStream s(&buffer);
    profile.write(s);
    return buffer.data();
}

void run(std::vector<u8> bytes)
{
    Profile profile;
    {
        MemBuffer buffer(BM_READ);
        buffer.swap(bytes);
        BStream s(&buffer);
        profile.read(s);
        // The record is the whole input, so every strict prefix of a good one must fail.
        if (!s.eof())
            s.error("spare data after the profile.");
    }
    std::vector<u8> once = record_of(profile);
    Profile back;
    {
        std::vector<u8> copy = once;
        MemBuffer buffer(BM_READ);
        buffer.swap(copy);
        BStream s(&buffer);
        back.read(s);
    }
    if (record_of(back) != once) {
        std::fprintf(stderr, "profile record did not read back the same\n");
        std::abort();
    }
}

void seeds(fuzz::SeedSink& out)
{
    Profile fresh;
    fresh.set_name("default");
    out.add("default.bin", record_of(fresh));

    Profile played;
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
    played.m_slots = {{StrCache("scissors"), 1}, {StrCache(), 0}, {StrCache("scissors"), 2}};
    played.m_tasks = {StrCache("find_key")};
    out.add("played.bin", record_of(played));
}

} // namespace

TEV_FUZZ_TARGET_INFO("game_profile", true, seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    fuzz::guarded([&] { run(std::vector<u8>(data, data + size)); });
    return 0;
}
