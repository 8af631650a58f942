// Texture atlases in their text form (.res): a texture block naming the page texture, then sprite
// blocks of named rectangles up to the end of the text.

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

// Ends the process, so a failed check stays apart from the exceptions that a bad text may raise
// inside fuzz::guarded.
void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "atlas text check failed: %s\n", what);
        std::abort();
    }
}

// Returns false when parse reports a refusal; an exception from parse leaves through here to the
// guarded call at the entry point.
bool run(const std::uint8_t* data, std::size_t size)
{
    std::vector<u8> bytes(data, data + size);
    MemBuffer buffer(BM_READ);
    buffer.swap(bytes);
    TextureAtlas atlas;
    if (!atlas.parse(buffer)) {
        // Parsing is all or nothing: a text that fails in a late sprite block must not leave a
        // page with the earlier sprites.
        check(atlas.pages().empty(), "a refused text adds no page");
        return false;
    }
    check(atlas.pages().size() == 1, "one page per text");
    const AtlasPage& page = atlas.pages().front();
    // 16 is 1 << 4. The check holds for every accepted text, whatever resgroup value its blocks
    // give.
    check(page.texture.number() == 16, "page textures are asked with bit 4");
    // Every stored name is found again, in this page.
    for (const auto& [name, rect] : page.sprites) {
        ResHandle<Texture> texture;
        AtlasRect found;
        check(atlas.find(name, texture, found), "a stored name is found");
        // With a single page no other page can answer for the name, so the rectangles must agree.
        // A name given twice, as in the repeated_name_and_end seed, must end up with one rectangle
        // that both the page and find report.
        check(found.x == rect.x && found.y == rect.y && found.width == rect.width && found.height == rect.height,
              "the rectangle found is the one stored");
    }
    return true;
}

// Pairs of file name and text. Between them they cover quoted and bare names, numbers with h, b
// and o suffixes, a negative number, text after the end mark, and a sprite block with no texture
// block before it.
const char* const k_seeds[][2] = {
    {"two_sprites.res", "Texture pack\r\n{\r\n  filename = \"Data/Atlas/Pack.PNG\"\r\n  resgroup = 0\r\n}\r\n\r\n"
                        "Sprite \"UI/Button.TGA\"\r\n{\r\n  texture = pack\r\n  rect = 64, 32, 16, 16\r\n"
                        "  resgroup = 0\r\n}\r\n"
                        "Sprite gem_red\r\n{\r\n  texture = pack\r\n  rect = 10h, 101b, 17o, -4\r\n"
                        "  resgroup = main\r\n}\r\n"},
    {"repeated_name_and_end.res", "Texture t { filename = t.png resgroup = 1 }\n"
                                  "Sprite a { texture = t rect = 1, 2, 3, 4 resgroup = 0 }\n"
                                  "Sprite a { texture = t rect = 5, 6, 7, 8 resgroup = 0 }\n#EOF#\n"
                                  "Sprite after_the_end { }"},
    {"no_sprites.res", "Texture empty { filename = \"empty.png\" resgroup = 0 }"},
    {"not_an_atlas.res", "Sprite a { texture = t rect = 1, 2, 3, 4 resgroup = 0 }"},
};

void seeds(fuzz::SeedSink& out)
{
    // The view is made from a C string and ends at the first zero byte, so a seed with zero bytes
    // inside would need an explicit length.
    for (const auto& seed : k_seeds)
        out.add(seed[0], std::string_view(seed[1]));
}

} // namespace

// Text: a text cut after a whole sprite block is a good atlas of fewer sprites.
std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::render_blocks(); }
TEV_FUZZ_TARGET_INFO("atlas_text", false, seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    // The lambda passes on run's bool, so guarded receives both the result and the exceptions, and
    // no separate set_outcome follows.
    fuzz::guarded([&] { return run(data, size); });
    return 0;
}
