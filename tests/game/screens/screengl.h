#pragma once

// What the screens' pixel tests share: the program folder behind a UI on an offscreen window, and
// the colour arithmetic their expectations are written in.

#include <gmock/gmock.h>

#include <stb_image_write.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/res/filesource.h"
#include "engine/res/res.h"
#include "engine/sprites/art.h"
#include "engine/ui/ui.h"
#include "platform/gfx/image.h"
#include "tests/engine/render/gltest.h"
#include "tests/engine/ui/programfile.h"

namespace tev::test {

// The game's documents, as the skin service attaches them.
inline constexpr const char* game_documents[] = {
    "skin/game/controls.sdt",  "skin/game/game.sdt",          "skin/game/dialogs.sdt",   "skin/game/panels.sdt",
    "skin/game/items.sdt",     "skin/game/effects.sdt",       "skin/game/talks.sdt",     "skin/game/missions.sdt",
    "skin/game/frames.sdt",    "skin/game/playframe.sdt",     "skin/game/gameframe.sdt", "skin/game/cursors.sdt",
    "skin/game/mapframe.sdt",  "skin/game/locationframe.sdt", "skin/game/things.sdt",    "skin/game/tasks.sdt",
    "skin/game/sounds.sdt"};

// Keeps a 1024 x 768 shot (ARGB) as an opaque PNG in the build folder, for a look by eye.
inline bool keep_shot(const std::vector<u32>& shot, const std::string& name)
{
    // Written in place: a growing insert per pixel takes seconds in the sanitizer build.
    std::vector<unsigned char> rgba(shot.size() * 4);
    for (std::size_t i = 0; i < shot.size(); ++i) {
        const u32 px = shot[i];
        rgba[i * 4] = u8(px >> 16);
        rgba[i * 4 + 1] = u8(px >> 8);
        rgba[i * 4 + 2] = u8(px);
        rgba[i * 4 + 3] = 255;
    }
    const std::filesystem::path png = std::filesystem::path(TEV_PROGRAM_DIR).parent_path() / name;
    std::filesystem::create_directories(png.parent_path());
    return stbi_write_png(png.c_str(), 1024, 768, 4, rgba.data(), 1024 * 4) != 0;
}

// Starts the art service, puts the built program folder first among the resource sources (and an
// extra folder second, when given), and registers a UI from the "ui" node on the window.
inline SharedPtr<UI> start_program_ui(const SharedPtr<TestWindow>& window, DXArtist& artist,
                                      const std::string& extra_folder = {})
{
    Art::start_service();
    Res::instance()->add_source(1, SharedPtr<ResSource>(new FileResSource(FilePath(std::string(TEV_PROGRAM_DIR) + "/"))));
    if (!extra_folder.empty())
        Res::instance()->add_source(2, SharedPtr<ResSource>(new FileResSource(FilePath(extra_folder + "/"))));
    SharedPtr<UI> ui(new UI(SkinPath("ui"), window, &artist));
    Mainframe::instance()->register_service(ui);
    return ui;
}

// One texel of a program image, ARGB.
inline u32 program_texel(const std::string& file, int x, int y)
{
    const std::string bytes = program_file(file);
    gfx::Image image;
    EXPECT_TRUE(gfx::decode_image(bytes.data(), bytes.size(), image)) << file;
    return image.pixels.empty() ? 0 : image.pixels[std::size_t(y) * image.width + std::size_t(x)];
}

// Each channel scaled by a factor.
inline u32 tint(u32 c, float r, float g, float b)
{
    auto channel = [&](int shift, float f) { return u32(std::lround(float((c >> shift) & 0xFF) * f)) << shift; };
    return 0xFF000000u | channel(16, r) | channel(8, g) | channel(0, b);
}

// The source blended over the destination by its alpha.
inline u32 over(u32 src, u32 dst)
{
    const float a = float(src >> 24) / 255.0f;
    auto channel = [&](int shift) {
        const float s = float((src >> shift) & 0xFF), d = float((dst >> shift) & 0xFF);
        return u32(std::lround(s * a + d * (1.0f - a))) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

MATCHER_P2(NearColor, want, tolerance, "")
{
    for (int shift : {16, 8, 0}) {
        const int a = int((arg >> shift) & 0xFF), b = int((u32(want) >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) {
            *result_listener << std::hex << "0x" << arg << " against 0x" << u32(want);
            return false;
        }
    }
    return true;
}

} // namespace tev::test
