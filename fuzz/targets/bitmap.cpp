// Bitmaps read by the engine's own readers: uncompressed TGA and DDS (block and RGB layouts, mip
// chains). Every input goes to both readers, as a file of either extension would.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/stream.h"
#include "engine/render/bitmap.h"
#include "fuzz/fuzz.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;
using fuzz::Bytes;

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "bitmap check failed: %s\n", what);
        std::abort();
    }
}

// One reader over its own copy; the bytes it took when it accepted the input.
bool read_one(const std::uint8_t* data, std::size_t size, bool dds, std::size_t* used = nullptr)
{
    std::vector<u8> bytes(data, data + size);
    MemBuffer buffer(BM_READ);
    buffer.swap(bytes);
    BStream s(&buffer);
    Bitmap b;
    bool ok = false;
    fuzz::guarded([&] { ok = dds ? b.read_dds(s) : b.read_tga(s); });
    if (fuzz::last_outcome() != fuzz::Outcome::accepted || !ok)
        return false;
    if (used)
        *used = s.tell();
    check(b.width() >= 1 && b.height() >= 1 && b.width() <= 8192 && b.height() <= 8192, "sides within the limit");
    check(b.image_bytes() == Bitmap::image_size(b.format(), b.width(), b.height()), "image size of the sides");
    check(b.pixels() != nullptr, "an accepted bitmap has pixels");
    // Every level lies inside the block, each after the one before.
    i64 end = b.image_bytes();
    for (const Bitmap::MipLevel& m : b.mip_levels()) {
        check(m.offset == u64(end) && m.pixels == b.pixels() + m.offset, "levels back to back");
        check(m.width >= 1 && m.height >= 1 && m.size == Bitmap::image_size(b.format(), m.width, m.height),
              "level sizes");
        end += m.size;
    }
    check(end == b.total_size(), "total size");
    // The whole block is read and written by a flip of a pixel format (block formats refuse).
    b.flip(3);
    b.flip(1);
    b.flip(2);
    return true;
}

bool run(const std::uint8_t* data, std::size_t size)
{
    const bool tga = read_one(data, size, false);
    const bool dds = read_one(data, size, true);
    return tga || dds;
}

void put8(Bytes& b, unsigned v) { b.push_back(std::uint8_t(v)); }

void put16(Bytes& b, unsigned v)
{
    put8(b, v & 0xFF);
    put8(b, (v >> 8) & 0xFF);
}

void put32(Bytes& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void fill(Bytes& b, std::size_t n, unsigned salt)
{
    for (std::size_t i = 0; i < n; ++i)
        b.push_back(std::uint8_t(i * 31 + salt));
}

// A TGA of the type and depth; the identification field and colour map in front of the pixels.
Bytes tga(unsigned type, unsigned bits, unsigned w, unsigned h, unsigned descriptor, unsigned id_length = 0,
          unsigned map_length = 0)
{
    Bytes b;
    put8(b, id_length);
    put8(b, map_length ? 1 : 0);
    put8(b, type);
    put16(b, 0);
    put16(b, map_length);
    put8(b, map_length ? 24 : 0);
    put16(b, 0);
    put16(b, 0);
    put16(b, w);
    put16(b, h);
    put8(b, bits);
    put8(b, descriptor);
    fill(b, id_length, 7);
    fill(b, map_length * 3, 9);
    fill(b, std::size_t(w) * h * (bits / 8), type + bits);
    return b;
}

// A DDS header, then the pixel data of the main image and every level the mip count asks for.
Bytes dds(std::uint32_t w, std::uint32_t h, std::uint32_t mips, std::uint32_t pf_flags, std::uint32_t fourcc,
          std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t bl, std::uint32_t a, std::size_t data)
{
    Bytes b = {'D', 'D', 'S', ' '};
    put32(b, 124);
    put32(b, 0x1007 | (mips > 1 ? 0x20000 : 0));
    put32(b, h);
    put32(b, w);
    put32(b, 0);
    put32(b, 0);
    put32(b, mips);
    for (int i = 0; i < 11; ++i)
        put32(b, 0);
    put32(b, 32);
    put32(b, pf_flags);
    put32(b, fourcc);
    put32(b, bits);
    put32(b, r);
    put32(b, g);
    put32(b, bl);
    put32(b, a);
    put32(b, 0x1000);
    for (int i = 0; i < 4; ++i)
        put32(b, 0);
    fill(b, data, 3);
    return b;
}

std::size_t blocks(unsigned w, unsigned h) { return std::size_t((w + 3) / 4) * ((h + 3) / 4); }

void seeds(fuzz::SeedSink& out)
{
    out.add("rgb_bottom_up.tga", tga(2, 24, 5, 3, 0));
    out.add("rgba_top_down_mirrored.tga", tga(2, 32, 4, 2, 0x30));
    out.add("grey.tga", tga(3, 8, 3, 4, 0x20));
    out.add("id_and_colour_map.tga", tga(2, 24, 2, 2, 0, 5, 4));
    out.add("run_length.tga", tga(10, 24, 2, 2, 0));
    const std::uint32_t dxt1 = 0x31545844u, dxt3 = 0x33545844u, dxt5 = 0x35545844u;
    // 8 x 8 DXT1 with its chain: 8, 4, 2, 1 pixels square, one block from 4 down.
    out.add("dxt1_mips.dds", dds(8, 8, 4, 0x4, dxt1, 0, 0, 0, 0, 0, (blocks(8, 8) + 3) * 8));
    out.add("dxt3.dds", dds(5, 6, 1, 0x4, dxt3, 0, 0, 0, 0, 0, blocks(5, 6) * 16));
    out.add("dxt5_mips.dds", dds(5, 2, 3, 0x4, dxt5, 0, 0, 0, 0, 0, (blocks(5, 2) + 2) * 16));
    out.add("a8r8g8b8.dds", dds(3, 2, 1, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 3 * 2 * 4));
    out.add("a1r5g5b5_mips.dds", dds(4, 2, 3, 0x41, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, (8 + 2 + 1) * 2));
    out.add("a4r4g4b4.dds", dds(2, 2, 1, 0x41, 0, 16, 0xF00, 0xF0, 0xF, 0xF000, 2 * 2 * 2));
    out.add("r8g8b8.dds", dds(3, 3, 1, 0x40, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0, 3 * 3 * 3));
    out.add("r5g6b5.dds", dds(2, 3, 1, 0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0, 2 * 3 * 2));
}

// A reader takes the header, skipped fields and pixels it needs and leaves what follows (a TGA
// footer, spare levels): a cut past the bytes it took reads the same.
bool prefix_may_pass(const std::uint8_t* whole, std::size_t size, std::size_t prefix)
{
    std::size_t tga_used = size + 1, dds_used = size + 1;
    read_one(whole, size, false, &tga_used);
    read_one(whole, size, true, &dds_used);
    return prefix >= std::min(tga_used, dds_used);
}

} // namespace

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::render_blocks(); }
TEV_FUZZ_TARGET_INFO("bitmap", true, seeds, prefix_may_pass)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    fuzz::set_outcome(run(data, size) ? fuzz::Outcome::accepted : fuzz::Outcome::refused);
    return 0;
}
