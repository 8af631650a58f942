#include "fuzz/tempfolder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tev::fuzz {

namespace {

std::string g_folder;

void remove_folder()
{
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
}

void enter()
{
    if (!g_folder.empty())
        return;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tev-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data()) || ::chdir(pattern.c_str()) != 0)
        throw std::runtime_error("cannot make the fuzz work folder");
    g_folder = pattern;
    std::atexit(remove_folder);
}

} // namespace

void write_work_file(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    enter();
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
        throw std::runtime_error("cannot write " + name + " in the fuzz work folder");
}

} // namespace tev::fuzz
