// The level writer's texts (m<N>.level, the story's boards in tools/story/boards/), read as the
// writer reads them, and the board of an accepted text built from its rows.

#include <string>

#include "fuzz/fuzz.h"
#include "game/field/field.h"
#include "tests/support/blocktables.h"
#include "tools/boardrows.h"
#include "tools/levelfile.h"

namespace {

using namespace tev;

const char* const k_seeds[][2] = {
    {"normal.level",
     "// plates and ice\n"
     "row i1 i1 .  p1 .  i1\n"
     "row .  p2 p3 p2 .  .\r\n"
     "\n"
     "row L  g  p2g i2g # #\n"},
    {"trail.level", "rules trail\nrow r r r\nrow . . r\nstart 0 0\nitem items.coin 1 1\n"},
    {"errors.level", "row . x\ncolumn 1\nstart 1\nrules chess\nrow p9 i7\n"},
};

void seeds(fuzz::SeedSink& out)
{
    for (const auto& seed : k_seeds)
        out.add(seed[0], std::string_view(seed[1]));
}

} // namespace

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::field_blocks(); }
TEV_FUZZ_TARGET_INFO("level_text", false, seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::guarded([&] {
        const LevelText level = parse_level_text(text, "fuzz.level");
        SharedPtr<Field> field = build_board(level.rows, nullptr);
        (void)field;
    });
    return 0;
}
