/*
 * Gives tests folders and process-wide settings that guards undo when they go, and copies content
 * folders for them. Removing a folder or going back to the saved one reports errors through a
 * code, so those destructors do not throw. Binary twins pass through one store per process:
 * keep_twins fills it from one folder and put_kept_twins writes it out into a later copy.
 */
#include "tests/support/tempdir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/os/os.h"

namespace tev::test {

TempDir::TempDir(const std::string& tag)
{
    std::string pattern = (std::filesystem::temp_directory_path() / ("tev-" + tag + "-XXXXXX")).string();
    // mkdtemp writes the final name over the six X's in place, so it needs a writable buffer that
    // ends in a null.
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

// The delegated constructor saves the old folder first and completes the object, so the destructor
// still runs if entering the new folder throws.
CurrentDirGuard::CurrentDirGuard(const std::filesystem::path& enter) : CurrentDirGuard()
{
    std::filesystem::current_path(enter);
}

CurrentDirGuard::~CurrentDirGuard()
{
    std::error_code ec;
    std::filesystem::current_path(m_saved, ec);
}

ProgramDirGuard::ProgramDirGuard(const std::filesystem::path& dir)
{
    os::set_program_dir_override(dir.string());
}

ProgramDirGuard::~ProgramDirGuard()
{
    os::set_program_dir_override("");
}

void copy_authored(const std::filesystem::path& from, const std::filesystem::path& to)
{
    namespace fs = std::filesystem;
    // `ec` follows the walk and makes the call throw at the end; `skip` takes the errors of single
    // entries, which are dropped.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& p = it->path();
        const fs::path target = to / fs::relative(p, from);
        std::error_code skip;
        if (it->is_directory(skip)) {
            fs::create_directories(target, skip);
        } else if (p.extension() != ".sdb" && p.extension() != ".temp") {
            fs::create_directories(target.parent_path(), skip);
            fs::copy_file(p, target, fs::copy_options::overwrite_existing, skip);
        }
    }
    if (ec)
        throw fs::filesystem_error("cannot copy content", from, to, ec);
}

namespace {

// Relative path -> bytes; empty until the first fixture keeps its twins.
std::map<std::filesystem::path, std::string>& kept_twins()
{
    static std::map<std::filesystem::path, std::string> twins;
    return twins;
}

} // namespace

void keep_twins(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    // The first call that finds twins settles the store; one that finds none leaves it empty for a
    // later call to fill.
    if (!kept_twins().empty())
        return;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->path().extension() != ".sdb")
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad() || bytes.empty())
            continue;
        kept_twins()[fs::relative(it->path(), folder)] = std::move(bytes);
    }
}

void put_kept_twins(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    for (const auto& [relative, bytes] : kept_twins()) {
        fs::path text = folder / relative;
        // A twin is written only where its text exists: a/b.sdb needs a/b.sdt in the folder.
        text.replace_extension(".sdt");
        std::error_code ec;
        if (!fs::exists(text, ec))
            continue;
        std::ofstream out(folder / relative, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

} // namespace tev::test
