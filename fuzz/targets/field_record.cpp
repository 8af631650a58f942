// The field's own record, as the profile keeps a level in progress: a shared reference to a field
// with its level (mission 1 of the target's skin), its board and its counters. A record that reads
// writes the same bytes again.

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/rtti.h"
#include "engine/base/stream.h"
#include "fuzz/fieldboard.h"
#include "fuzz/fuzz.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;

// Reads a field from the input, writes it, reads that writing into a second field and writes
// again; the two writings must be equal. An input that cannot be read is simply refused, while a
// failure on the program's own writing aborts. Both the run and the seeds set up the field world
// before they make a field.
std::vector<u8> record_of(const Field& field)
{
    MemBuffer buffer;
    BStream s(&buffer);
    write_shared(s, &field);
    return buffer.data();
}

SharedPtr<Field> read_record(std::vector<u8> bytes)
{
    MemBuffer buffer(BM_READ);
    buffer.swap(bytes);
    BStream s(&buffer);
    Field* field = nullptr;
    read_shared(s, field);
    // The field gets its owner before the checks below, so leaving through either of them still
    // releases it.
    SharedPtr<Field> held(field);
    if (!held)
        s.error("no field.");
    // A valid record followed by even one more byte is refused.
    if (!s.eof())
        s.error("spare data after the record.");
    return held;
}

void run(std::vector<u8> bytes)
{
    fuzz::field_world_once();
    const SharedPtr<Field> field = read_record(std::move(bytes));
    // The first writing is the reference, not the input, which may differ from it and still be
    // good.
    const std::vector<u8> once = record_of(*field);
    SharedPtr<Field> back;
    // Only the second read is guarded here: its bytes come from the writer, so an exception means
    // that reader and writer disagree.
    try {
        back = read_record(once);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "a written field did not read back: %s\n", e.what());
        std::abort();
    }
    if (record_of(*back) != once) {
        std::fprintf(stderr, "a field record did not read back the same\n");
        std::abort();
    }
}

void seeds(fuzz::SeedSink& out)
{
    fuzz::field_world_once();
    SharedPtr<Field> f = fuzz::seed_board();
    // Values set by hand, so that the counters and the excluded kind are tested with more than the
    // board's own state.
    f->m_fighters[0].current = 70;
    f->m_fighters[1].mana = 3;
    f->m_excluded_kind = StrCache("red");
    f->m_time = 12345;
    f->m_halfway_done = true;
    out.add("board.fld", record_of(*f));
    Field empty;
    // A field without a board still needs a level that the skin has.
    empty.m_level = 1;
    out.add("empty.fld", record_of(empty));
    out.add("train.fld", record_of(*fuzz::seed_trail_board()));
}

} // namespace

TEV_FUZZ_TARGET_INFO("field_record", true, seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    fuzz::guarded([&] { run(std::vector<u8>(data, data + size)); });
    return 0;
}

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::field_blocks(); }
