// The engine's part of a player profile: the shell profile record with its audio, window and UI
// fragments, as the profile file holds it. What reads back writes to a record that reads the same.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/window/profiles.h"
#include "fuzz/fuzz.h"
#include "fuzz/records.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;

bool same(const ShellProfile& a, const ShellProfile& b)
{
    if (a.name() != b.name() || a.window.fullscreen != b.window.fullscreen || a.ui.hardware_cursor != b.ui.hardware_cursor ||
        a.audio.volumes.size() != b.audio.volumes.size())
        return false;
    for (auto i = a.audio.volumes.begin(), j = b.audio.volumes.begin(); i != a.audio.volumes.end(); ++i, ++j)
        if (i->first != j->first || std::memcmp(&i->second, &j->second, sizeof(float)) != 0)
            return false;
    return true;
}

void run(std::vector<u8> bytes)
{
    ShellProfile profile;
    fuzz::read_whole(profile, std::move(bytes));
    ShellProfile back;
    fuzz::read_back(back, fuzz::record_of(profile));
    if (!same(profile, back)) {
        std::fprintf(stderr, "profile record did not read back the same\n");
        std::abort();
    }
}

void seeds(fuzz::SeedSink& out)
{
    ShellProfile fresh;
    out.add("default.bin", fuzz::record_of(fresh));
    ShellProfile edited;
    edited.set_name("Player \xc3\xa9");
    edited.audio.volumes = {{1, 0.25f}};
    edited.window.fullscreen = false;
    edited.ui.hardware_cursor = true;
    out.add("edited.bin", fuzz::record_of(edited));
}

} // namespace

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::window_blocks(); }
TEV_FUZZ_TARGET_INFO("profile", true, seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    fuzz::guarded([&] { run(std::vector<u8>(data, data + size)); });
    return 0;
}
