// Every test process gets its own HOME and XDG_DATA_HOME, so nothing a test writes reaches the real
// per-user folder, and parallel tests never share one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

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

namespace {

// Whether the name matches a gtest pattern: '*' any run of characters, '?' one.
bool matches(std::string_view pattern, std::string_view name)
{
    std::size_t p = 0, n = 0, star = std::string_view::npos, after = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            after = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++after;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool matches_any(std::string_view patterns, std::string_view name)
{
    while (true) {
        const std::size_t colon = patterns.find(':');
        if (matches(patterns.substr(0, colon), name))
            return true;
        if (colon == std::string_view::npos)
            return false;
        patterns.remove_prefix(colon + 1);
    }
}

// Whether the name passes a --gtest_filter ("positive patterns[-negative patterns]").
bool passes(std::string_view filter, std::string_view name)
{
    const std::size_t dash = filter.find('-');
    const std::string_view positive = filter.substr(0, dash);
    if (!(positive.empty() ? true : matches_any(positive, name)))
        return false;
    return dash == std::string_view::npos || !matches_any(filter.substr(dash + 1), name);
}

// A test program may hold the tests of several folders (tests/CMakeLists.txt links a few programs
// rather than one per folder): with TEV_TEST_FOLDER (as "engine/base") it runs only the tests
// written in tests/<folder>/, within --gtest_filter, so each folder keeps its own ctest entries,
// environment and shards.
void select_folder()
{
    const char* folder = std::getenv("TEV_TEST_FOLDER");
    if (!folder || !*folder)
        return;
    const std::string mark = std::string("/tests/") + folder + "/";
    const std::string filter = GTEST_FLAG_GET(filter);
    std::string names;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const testing::TestInfo& info = *suite.GetTestInfo(j);
            const std::string name = std::string(suite.name()) + "." + info.name();
            if (std::string_view(info.file()).find(mark) != std::string_view::npos && passes(filter, name))
                names += (names.empty() ? "" : ":") + name;
        }
    }
    // No test of the folder passes: an empty run, as a folder-sized program would have had.
    GTEST_FLAG_SET(filter, names.empty() ? std::string("-*") : names);
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    select_folder();
    tev::test::TempDir home("home");
    const std::string xdg = (home.path() / "xdg").string();
    std::filesystem::create_directories(xdg);
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    setenv("BRINDLEWOOD_NO_MESSAGEBOX", "1", 1);
    return RUN_ALL_TESTS();
}
