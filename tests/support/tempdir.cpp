#include "tests/support/tempdir.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace tev::test {

TempDir::TempDir(const std::string& tag)
{
    std::string pattern = (std::filesystem::temp_directory_path() / ("tev-" + tag + "-XXXXXX")).string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    m_path = buf.data();
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

CurrentDirGuard::CurrentDirGuard() : m_saved(std::filesystem::current_path()) {}

CurrentDirGuard::CurrentDirGuard(const std::filesystem::path& enter) : CurrentDirGuard()
{
    std::filesystem::current_path(enter);
}

CurrentDirGuard::~CurrentDirGuard()
{
    std::error_code ec;
    std::filesystem::current_path(m_saved, ec);
}

} // namespace tev::test
