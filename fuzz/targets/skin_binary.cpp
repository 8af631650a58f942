// Skin documents in their binary form (the ".sdb" twins): read, written back and read again, then
// used through a skin service like a document read from text.

#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"
#include "engine/skin/skinnode.h"
#include "fuzz/fuzz.h"
#include "fuzz/skinseeds.h"
#include "fuzz/skinwalk.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;

void run(std::vector<u8> bytes)
{
    SharedPtr<SkinNode> root;
    {
        MemBuffer buffer(BM_READ);
        buffer.swap(bytes);
        BStream s(&buffer);
        SkinDocument doc;
        doc.read(s);
        root = doc.root();
    }
    fuzz::check_skin_round_trips(root, false);
    fuzz::walk_skin_tree(root);
}

void seeds(fuzz::SeedSink& out)
{
    for (const fuzz::SkinSeed& seed : fuzz::skin_seed_texts()) {
        StringStream text(seed.text);
        SkinDocument doc;
        doc.read_text(text.stream());
        MemBuffer buffer;
        BStream s(&buffer);
        doc.write(s);
        out.add(std::string(seed.name) + ".sdb", buffer.data());
    }
}

} // namespace

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::skin_blocks(); }
TEV_FUZZ_TARGET_INFO("skin_binary", true, seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    fuzz::guarded([&] { run(std::vector<u8>(data, data + size)); });
    return 0;
}
