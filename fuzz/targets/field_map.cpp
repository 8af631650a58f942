// Level maps as the field reads them: the cell list record with the field bound to -100, over a
// skin with the field's token and decoration kinds. A map that reads is a board that passed its
// checks; it writes the same bytes again.

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/stream.h"
#include "fuzz/fieldboard.h"
#include "fuzz/fuzz.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;

std::vector<u8> map_of(const Field& field)
{
    MemBuffer buffer;
    BStream s(&buffer);
    field.bind_map_id(s);
    field.write_cells(s);
    return buffer.data();
}

void read_map(Field& field, std::vector<u8> bytes)
{
    MemBuffer buffer(BM_READ);
    buffer.swap(bytes);
    BStream s(&buffer);
    field.bind_map_id(s);
    field.read_cells(s);
    if (!s.eof())
        s.error("spare data after the record.");
}

void run(std::vector<u8> bytes)
{
    fuzz::field_world_once();
    Field field;
    read_map(field, std::move(bytes));
    const std::vector<u8> once = map_of(field);
    Field back;
    try {
        read_map(back, once);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "a written map did not read back: %s\n", e.what());
        std::abort();
    }
    if (map_of(back) != once) {
        std::fprintf(stderr, "a map did not read back the same\n");
        std::abort();
    }
}

void seeds(fuzz::SeedSink& out)
{
    fuzz::field_world_once();
    out.add("board.map", map_of(*fuzz::seed_board()));
    Field empty;
    out.add("empty.map", map_of(empty));
    SharedPtr<Field> trail = fuzz::seed_board();
    trail->m_rules = gr_trail;
    trail->m_start = {3, 0};
    trail->m_gravity = {0, -1};
    out.add("trail.map", map_of(*trail));
    SharedPtr<Field> train = fuzz::seed_trail_board();
    out.add("train.map", map_of(*train));
    // A train whose cars follow each other round, which the reader refuses.
    const SharedPtr<Head> head = train->m_head.lock();
    if (const SharedPtr<Car> car = head ? head->m_follower.lock() : nullptr) {
        car->set_follower(head.get());
        out.add("train_round.map", map_of(*train));
        car->set_follower(nullptr);
    }
    // Version 0: the dropped pair after the view point of a board without cells.
    std::vector<u8> v0 = map_of(empty);
    v0[0] = 0;
    v0.insert(v0.begin() + 37, 8, 0);
    out.add("v0.map", v0);
}

} // namespace

TEV_FUZZ_TARGET_INFO("field_map", true, seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    fuzz::guarded([&] { run(std::vector<u8>(data, data + size)); });
    return 0;
}

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::field_blocks(); }
