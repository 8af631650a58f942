#pragma once

// The text of a file in the program folder the build filled (content and generated art), for the
// tests that read the toolkit's own content nodes.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace tev::test {

inline std::string program_file(const std::string& name)
{
    std::ifstream in(std::string(TEV_PROGRAM_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace tev::test
