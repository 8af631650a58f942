// Every test process gets its own HOME and XDG_DATA_HOME, so nothing a test writes reaches the real
// per-user folder, and parallel tests never share one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/tempdir.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    tev::test::TempDir home("home");
    const std::string xdg = (home.path() / "xdg").string();
    std::filesystem::create_directories(xdg);
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    setenv("BRINDLEWOOD_NO_MESSAGEBOX", "1", 1);
    return RUN_ALL_TESTS();
}
