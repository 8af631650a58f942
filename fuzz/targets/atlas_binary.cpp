// Texture atlases in their binary form (.ta): pages, each a texture reference and a count of named
// rectangles. Counts and lengths are checked against the bytes left before anything is sized.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/render/textureatlas.h"
#include "fuzz/fuzz.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;
using fuzz::Bytes;

// Aborts instead of throwing, so that a broken rule ends the process and cannot pass for an input
// the reader refused.
void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "atlas binary check failed: %s\n", what);
        std::abort();
    }
}

// The atlas from the input; the bytes it took when it was read.
bool run(const std::uint8_t* data, std::size_t size, std::size_t* used = nullptr)
{
    std::vector<u8> bytes(data, data + size);
    MemBuffer buffer(BM_READ);
    buffer.swap(bytes);
    TextureAtlas atlas;
    bool ok = false;
    // A refusal comes in two ways: an exception, which shows in the last outcome, or a false
    // result. ok stays false if read throws.
    fuzz::guarded([&] { ok = atlas.read(buffer); });
    if (fuzz::last_outcome() != fuzz::Outcome::accepted || !ok)
        return false;
    // Written only on success, so a caller sets its own value for refused input beforehand. The
    // position after reading is the number of bytes taken.
    if (used)
        *used = buffer.seek(0, SO_CURRENT);
    std::size_t entries = 0;
    for (const AtlasPage& page : atlas.pages()) {
        entries += page.sprites.size();
        for (const auto& [name, rect] : page.sprites) {
            ResHandle<Texture> texture;
            AtlasRect found;
            // The rectangle is not compared, because a name may stand on two pages with different
            // rectangles, as tile_grass does in the two_pages seed.
            check(atlas.find(name, texture, found), "a stored name is found");
        }
    }
    // Each page takes at least 14 bytes and each entry 20: nothing grew beyond the input.
    check(4 + atlas.pages().size() * 14 + entries * 20 <= size, "the atlas fits its bytes");
    return true;
}

// Low byte first: 0x01020304 becomes 04 03 02 01.
void put32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

// A length and the raw bytes with no terminator, so an empty string takes four bytes.
void put_string(Bytes& b, const std::string& s)
{
    put32(b, std::uint32_t(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

struct Entry {
    std::string name;
    std::int32_t x, y, w, h;
};

// With an empty texture name and no entries this gives 2 + 4 + 4 + 4 = 14 bytes, and an entry with
// an empty name gives 4 + 16 = 20. These are the minimums that run checks against, so a change of
// layout must change both.
void page(Bytes& b, const std::string& texture, std::int32_t number, const std::vector<Entry>& entries)
{
    b.push_back(0);
    b.push_back(0);
    put_string(b, texture);
    put32(b, std::uint32_t(number));
    put32(b, std::uint32_t(entries.size()));
    for (const Entry& e : entries) {
        put_string(b, e.name);
        for (std::int32_t v : {e.x, e.y, e.w, e.h})
            put32(b, std::uint32_t(v));
    }
}

void seeds(fuzz::SeedSink& out)
{
    Bytes two;
    put32(two, 2);
    page(two, "data/atlas/tiles.png", 16, {{"data/atlas/tile_grass.png", 0, 0, 32, 32}, {"UI/Button.TGA", 32, 0, 16, 8}});
    page(two, "Other.PNG", -1, {{"data/atlas/tile_grass.png", 1, 2, 3, 4}, {"", -5, 7, 0, 0}});
    out.add("two_pages.ta", two);
    Bytes empty;
    put32(empty, 0);
    out.add("no_pages.ta", empty);
    Bytes bare;
    put32(bare, 1);
    page(bare, "", 0, {});
    out.add("page_without_entries.ta", bare);
}

bool prefix_may_pass(const std::uint8_t* whole, std::size_t size, std::size_t prefix)
{
    // One past the size means refused: no prefix can reach it. If the whole input is accepted
    // after 40 of 50 bytes, prefixes from 40 bytes up may pass.
    std::size_t used = size + 1;
    run(whole, size, &used);
    return prefix >= used;
}

} // namespace

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::render_blocks(); }
TEV_FUZZ_TARGET_INFO("atlas_binary", true, seeds, prefix_may_pass)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    // Set again after run, since read can return false without throwing and the outcome must then
    // be refused.
    fuzz::set_outcome(run(data, size) ? fuzz::Outcome::accepted : fuzz::Outcome::refused);
    return 0;
}
