#pragma once

// The content check's fixture: a copy of the built program folder's skin, fonts and scenes, with
// the engine's resources, skin and art and the game data started over it as the game starts them.
// Scenes are loaded to look at their trees and their pictures' pixels; textures are never drawn.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/app/mainframe.h"
#include "engine/res/res.h"
#include "engine/skin/skin.h"
#include "engine/sprites/art.h"
#include "engine/sprites/sprite.h"
#include "game/data/gamedata.h"
#include "tests/support/blocks.h"
#include "tests/support/enginetest.h"
#include "tests/support/gamedatatest.h"
#include "tests/support/logcapture.h"
#include "tests/support/tempdir.h"
#include "tools/services.h"

namespace tev::test {

class ContentCheck : public testing::Test {
protected:
    void SetUp() override
    {
        register_blocks();
        drop_sprite_prototypes();
        const std::filesystem::path from = TEV_PROGRAM_DIR;
        std::filesystem::create_directories(dir());
        std::filesystem::copy_file(from / "default.root", dir() / "default.root");
        for (const char* folder : {"skin", "data/skin", "data/locations", "data/fonts"})
            copy_authored(from / folder, dir() / folder);
        std::filesystem::current_path(dir());
        LogCapture errors("error");
        Mainframe::create();
        Res::start_service();
        Skin::start_service();
        // Scenes are loaded to look at their trees and at where their pictures are drawn: textures
        // hold their pixels and are never drawn.
        Art::start_service();
        tools::add_pixel_texture_loader();
        GameData::load();
        error_text = errors.text();
    }
    void TearDown() override
    {
        GameData::unload();
        drop_sprite_prototypes();
        Art::stop_service();
        Skin::stop_service();
        Res::stop_service();
        teardown_singletons();
    }

    std::filesystem::path dir() const { return tmp.path() / "bin"; }
    // A file the program folder holds (music, maps: read in place, never written).
    static bool in_program(const std::string& name)
    {
        return std::filesystem::is_regular_file(std::filesystem::path(TEV_PROGRAM_DIR) / name);
    }

    TempDir tmp{"contentcheck"};
    ProgramDirGuard program{tmp.path() / "bin"};
    CurrentDirGuard cwd{};
    std::string error_text;
};

} // namespace tev::test
