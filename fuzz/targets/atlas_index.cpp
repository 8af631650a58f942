// The atlas index (default.tah): ATLAS and FILTER pairs up to the end; each filter a regular
// expression that names must match whole. Names are looked up as the texture loader would, so the
// filters are compiled too: a filter the expression library refuses fails with its own error.

#include <boost/regex/pattern_except.hpp>

#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/render/textureatlas.h"
#include "fuzz/fuzz.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;

void run(const std::uint8_t* data, std::size_t size)
{
    std::vector<u8> bytes(data, data + size);
    MemBuffer buffer(BM_READ);
    buffer.swap(bytes);
    AtlasIndex index;
    index.read(buffer);
    const FilePath folder("data/atlas/");
    for (const char* name : {"data/atlas/icon_star.png", "ui/a.tga", "b.tga", ""}) {
        FilePath atlas;
        try {
            index.find(folder, name, atlas);
        } catch (const boost::regex_error&) {
            // The filter is bad, not the index: a later name meets the same error.
        }
    }
}

const char* const k_seeds[][2] = {
    {"two_atlases.tah", "ATLAS icons.res\r\nFILTER \"data/atlas/icon_.*\"\r\nATLAS \"Other/Tiles.TA\"\r\n"
                        "FILTER \"data/atlas/tile_.*\"\r\n"},
    {"catch_all_then_end.tah", "ATLAS ui.res FILTER \"ui/.*\" ATLAS all.ta FILTER .* #EOF# ATLAS x FILTER y"},
    {"bad_filter_last.tah", "ATLAS a.res FILTER \"ui/.*\" ATLAS b.res FILTER \"(unclosed\" ATLAS c.res FILTER "
                            "\"[a-z]+\\\\.tga|b{2,3}?\""},
    {"empty.tah", ""},
};

void seeds(fuzz::SeedSink& out)
{
    for (const auto& seed : k_seeds)
        out.add(seed[0], std::string_view(seed[1]));
}

} // namespace

// Text: an index cut after a whole entry is a good index of fewer entries.
std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::render_blocks(); }
TEV_FUZZ_TARGET_INFO("atlas_index", false, seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    fuzz::guarded([&] { run(data, size); });
    return 0;
}
