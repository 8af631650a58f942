#pragma once

// The content tools' services (tools/services.h) over a copy of the built program folder, for the
// tests of what the tools made: the services write binary twins beside the documents they read.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "engine/sprites/sprite.h"
#include "tests/support/blocks.h"
#include "tests/support/enginetest.h"
#include "tests/support/tempdir.h"
#include "tests/tools/programfolder.h"
#include "tools/services.h"

namespace tev::test {

class ToolServicesTest : public testing::Test {
protected:
    void SetUp() override
    {
        register_blocks();
        drop_sprite_prototypes();
        namespace fs = std::filesystem;
        const fs::path bin = tmp.path() / "bin";
        fs::create_directories(bin);
        for (const char* file : {"default.root", "resources.reg"})
            fs::copy_file(program_dir() / file, bin / file);
        for (const char* folder : {"skin", "data", "talks"})
            copy_authored(program_dir() / folder, bin / folder);
        cwd.emplace();
    }
    void TearDown() override
    {
        services.reset();
        cwd.reset();
        teardown_singletons();
        drop_sprite_prototypes();
    }

    void start() { services.emplace(tmp.path() / "bin"); }

    TempDir tmp{"tools"};
    std::optional<CurrentDirGuard> cwd;
    std::optional<tools::Services> services;
};

} // namespace tev::test
