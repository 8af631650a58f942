// The field's cell record as level maps hold it (versions 0 to 2). No game data is loaded, so the
// cell builds no sprites; no skin is attached, so a token the record names fails to reload and the
// record is refused.
// What reads back writes the same bytes again.

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "fuzz/fuzz.h"
#include "fuzz/records.h"
#include "game/field/cell.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;
using fuzz::record_of;

void run(std::vector<u8> bytes)
{
    Cell cell;
    fuzz::read_whole(cell, std::move(bytes));
    const std::vector<u8> once = record_of(cell);
    Cell back;
    fuzz::read_back(back, once);
    if (record_of(back) != once) {
        std::fprintf(stderr, "cell record did not read back the same\n");
        std::abort();
    }
}

void seeds(fuzz::SeedSink& out)
{
    Cell plain;
    out.add("plain.bin", record_of(plain));
    Cell decorated;
    decorated.m_plate = 2;
    decorated.m_ice = 3;
    decorated.m_gloom = true;
    decorated.clean = 1;
    out.add("decorated.bin", record_of(decorated));
    Cell road;
    road.m_road = 5;
    out.add("road.bin", record_of(road));
    // Version 0: a road byte, no gloom; version 1: a road byte and the gloom byte.
    out.add("v0.bin", fuzz::Bytes{0, 1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff});
    out.add("v1.bin", fuzz::Bytes{1, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 1});
}

} // namespace

TEV_FUZZ_TARGET_INFO("field_cell", true, seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    fuzz::guarded([&] { run(std::vector<u8>(data, data + size)); });
    return 0;
}

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::field_blocks(); }
