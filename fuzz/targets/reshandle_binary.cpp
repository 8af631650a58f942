// Resource handles in their binary form: a count of handles, then each handle's record (version
// byte, name, number). Every handle read writes back to the same bytes' meaning.

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/res/reshandle.h"
#include "fuzz/fuzz.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;

void run(std::vector<u8> bytes)
{
    MemBuffer buffer(BM_READ);
    buffer.swap(bytes);
    BStream s(&buffer);
    const u32 count = read_count(s, 9);
    for (u32 i = 0; i < count; ++i) {
        ResHandleBase handle(StrCache("class tev::Texture"));
        static_cast<AutoStream&>(s) >> handle;
        MemBuffer again;
        BStream w(&again);
        static_cast<AutoStream&>(w) << handle;
        std::vector<u8> copy = again.data();
        MemBuffer back_buffer(BM_READ);
        back_buffer.swap(copy);
        BStream r(&back_buffer);
        ResHandleBase back(handle.type());
        static_cast<AutoStream&>(r) >> back;
        if (!(back.id() == handle.id()) || !r.eof()) {
            std::fprintf(stderr, "handle record did not read back: [%s] %d\n", handle.name().c_str(), handle.number());
            std::abort();
        }
    }
    // The record is the whole input, so every strict prefix of a good one must fail.
    if (!s.eof())
        s.error("spare data after the handles.");
}

void seeds(fuzz::SeedSink& out)
{
    MemBuffer buffer;
    BStream s(&buffer);
    const ResHandleBase handles[] = {
        ResHandleBase(StrCache("class tev::Texture"), ResID("data/images/a.png", 0)),
        ResHandleBase(StrCache("class tev::Texture"), ResID(FilePath(), 0)),
        ResHandleBase(StrCache("class tev::Font"), ResID("/abs/Keep.fnt", -1)),
    };
    write_count(s, 3);
    for (const ResHandleBase& h : handles)
        static_cast<AutoStream&>(s) << h;
    out.add("handles.bin", buffer.data());
}

} // namespace

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::res_blocks(); }
TEV_FUZZ_TARGET_INFO("reshandle_binary", true, seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    fuzz::guarded([&] { run(std::vector<u8>(data, data + size)); });
    return 0;
}
