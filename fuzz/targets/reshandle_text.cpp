// Resource handles and identities in their text form: handles read one after the other until the
// text ends. Each handle read writes back to a text that reads as the same identity.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/base/tstream.h"
#include "engine/res/reshandle.h"
#include "engine/res/resid.h"
#include "fuzz/fuzz.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;

// Compares identities, not texts, since the written form may differ from the input's, for instance
// in how a number is spelled.
void check_round_trip(const ResHandleBase& h)
{
    StringStream out;
    out.stream() << h;
    StringStream in(out.str());
    // The text carries no type, so the second handle takes it from the first.
    ResHandleBase back(h.type());
    in.stream() >> back;
    if (!(back.id() == h.id())) {
        std::fprintf(stderr, "handle text did not read back: [%s] %d gave [%s] %d\n", h.name().c_str(), h.number(),
                     back.name().c_str(), back.number());
        std::abort();
    }
}

void run(const std::string& text)
{
    StringStream ss(text);
    TStream& s = ss.stream();
    // One handle is reused for all reads, so each read also has to replace what the one before
    // left in it.
    ResHandleBase handle(StrCache("class tev::Texture"));
    // Handles and plain identities are read in turn. In the first seed's five entries, the first,
    // third and fifth go through the handle reader and the second and fourth through ResID.
    while (!s.eof()) {
        s >> handle;
        check_round_trip(handle);
        ResID id;
        // The text may end after a handle; without this test an odd number of entries would end in
        // a read past the end.
        if (!s.eof())
            s >> id;
    }
}

void seeds(fuzz::SeedSink& out)
{
    out.add("handles.txt", std::string_view("\"data/images/a.png\" 0 \"Data\\\\B.PNG\" 10h \"x\\\"y\" 3 "
                                            "\"c:/abs/Path.png\" -1 \"/root/Keep.png\" 7fffffffh\n"));
    out.add("words.txt", std::string_view("data/skin/ui.sdt 2 ./a/../b.png 1b [brackets] 5\n"));
}

} // namespace

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::res_blocks(); }
TEV_FUZZ_TARGET_INFO("reshandle_text", false, seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::guarded([&] { run(text); });
    return 0;
}
