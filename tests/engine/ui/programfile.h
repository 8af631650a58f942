#pragma once

// The text of a file in the program folder the build filled (content and generated art), for the
// tests that read the toolkit's own content nodes. A picture packed onto an atlas page is read as
// generated, from the folder the packer keeps it in beside the program folder.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace tev::test {

inline std::string program_file(const std::string& name)
{
    std::ifstream in(std::string(TEV_PROGRAM_DIR) + "/" + name, std::ios::binary);
    if (!in)
        in.open(std::string(TEV_PROGRAM_DIR) + "/../tools/packed/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace tev::test
