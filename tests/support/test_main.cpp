// Every test process gets its own HOME and XDG_DATA_HOME, so nothing a test writes reaches the real
// per-user folder, and parallel tests never share one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/tempdir.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEV_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TEV_TEST_ASAN 1
#endif

#ifdef TEV_TEST_ASAN
// A library unloaded before the exit-time leak scan leaves its leaks without a module name, and no
// suppression can match them (Mesa unloads its driver at exit). Test processes end soon anyway, so
// they never unload: every leak keeps the library that made it.
extern "C" int dlclose(void*)
{
    return 0;
}
#endif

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
