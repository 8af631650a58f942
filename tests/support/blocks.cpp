/*
 * Finds which registration blocks belong to the running test. FolderBlocks constructors fill one
 * shared list of folder paths and block functions; linked_blocks matches the test's source file
 * against those paths on every call, and linked and register_blocks build on its answer.
 */
#include "tests/support/blocks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace tev::test {

namespace {

// Folders ("/tests/engine/res/") with their blocks.
std::vector<std::pair<std::string, std::span<const BlockEntry> (*)()>>& folders()
{
    // Built on first use, so a namespace-scope FolderBlocks in another source file can add to it
    // whatever the order of static initialization.
    static std::vector<std::pair<std::string, std::span<const BlockEntry> (*)()>> all;
    return all;
}

} // namespace

FolderBlocks::FolderBlocks(const char* file, std::span<const BlockEntry> (*blocks)())
{
    // "/tests/engine/res/" of ".../tests/engine/res/blocks.cpp".
    std::string folder(file);
    folder.erase(folder.rfind('/') + 1);
    // The last "/tests/" counts, so a checkout under /home/tests/ still gives
    // "/tests/engine/res/".
    if (const std::size_t tests = folder.rfind("/tests/"); tests != std::string::npos)
        folder.erase(0, tests);
    folders().emplace_back(folder, blocks);
}

std::span<const BlockEntry> linked_blocks()
{
    std::string where;
    if (const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info())
        where = test->file();
    else if (const char* folder = std::getenv("TEV_TEST_FOLDER"))
        where = std::string("/tests/") + folder + "/";
    for (const auto& [folder, blocks] : folders())
        if (!where.empty() && where.find(folder) != std::string::npos)
            return blocks();
    if (folders().size() == 1)
        return folders().front().second();
    std::fprintf(stderr, "linked_blocks: no test folder of this program holds %s\n", where.c_str());
    std::abort();
}

bool linked(Block block)
{
    // Answered before linked_blocks is asked, as the tables leave foundation out.
    if (block == Block::foundation)
        return true;
    for (const BlockEntry& entry : linked_blocks()) {
        if (entry.block == block)
            return true;
    }
    return false;
}

void register_blocks() { run_blocks(linked_blocks()); }

} // namespace tev::test
