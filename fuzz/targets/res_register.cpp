// The register file of the resources to preload, read straight from the file system.

#include <string>

#include "engine/base/files.h"
#include "engine/res/res.h"
#include "fuzz/fuzz.h"
#include "fuzz/tempfolder.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;

// The first seed repeats an entry, uses an "h" number and CRLF line ends; the second has a RES
// before any TYPE and a line with an unknown word.
const char* const k_seeds[][2] = {
    {"textures.reg", "TYPE \"class tev::Texture\"\r\nRES \"a.png\" 0\r\nRES \"a.png\" 0\r\nRES \"b.png\" 10h\r\n\r\n"},
    {"two_types.reg", "RES \"before.png\" 0\nTYPE \"class tev::Font\"\nRES \"data/fonts/sans_12.fnt\" 0\n"
                      "TYPE \"class tev::Sample\"\nRES \"data/sounds/click.wav\" 1\nOTHER words\n"},
};

void seeds(fuzz::SeedSink& out)
{
    for (const auto& seed : k_seeds)
        out.add(seed[0], std::string_view(seed[1]));
}

} // namespace

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::res_blocks(); }
TEV_FUZZ_TARGET_INFO("res_register", false, seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    // read_register takes a path, not bytes, so the input must be on disk before the call.
    const std::string file = fuzz::write_work_file("files.reg", data, size);
    // A new Res for each input keeps entries registered by one run out of the next.
    Res res;
    fuzz::guarded([&] { res.read_register(FilePath(file)); });
    return 0;
}
