/*
 * Writes named files into one temp folder per process: the first write makes the folder and books
 * its removal at exit, and later writes reuse it through g_folder, which stays empty until then.
 */
#include "fuzz/tempfolder.h"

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

void make_folder()
{
    if (!g_folder.empty())
        return;
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR counts only when it starts with a slash, which keeps the path handed out absolute;
    // unset, empty or relative, it gives way to /tmp.
    std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/tev-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make the fuzz work folder");
    g_folder = pattern;
    std::atexit(remove_folder);
}

} // namespace

std::string write_work_file(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    make_folder();
    const std::string path = g_folder + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
        throw std::runtime_error("cannot write " + path);
    return path;
}

} // namespace tev::fuzz
