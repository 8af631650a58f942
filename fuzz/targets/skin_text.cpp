// Skin documents in their text form: read, written back in both forms and read again, then used
// through a skin service (directives, lookups through parents, values with their functions).

#include <string>

#include "engine/base/tstream.h"
#include "engine/skin/skinnode.h"
#include "fuzz/fuzz.h"
#include "fuzz/skinseeds.h"
#include "fuzz/skinwalk.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;

void run(const std::string& text)
{
    StringStream ss(text);
    SkinDocument doc;
    doc.read_text(ss.stream());
    fuzz::check_skin_round_trips(doc.root(), true);
    fuzz::walk_skin_tree(doc.root());
}

void seeds(fuzz::SeedSink& out)
{
    for (const fuzz::SkinSeed& seed : fuzz::skin_seed_texts())
        out.add(std::string(seed.name) + ".sdt", std::string_view(seed.text));
}

} // namespace

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::skin_blocks(); }
TEV_FUZZ_TARGET_INFO("skin_text", false, seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::guarded([&] { run(text); });
    return 0;
}
