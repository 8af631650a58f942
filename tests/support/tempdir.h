#pragma once

#include <filesystem>
#include <string>

namespace tev::test {

// A fresh folder under the system temp folder, removed with everything in it when the guard goes.
class TempDir {
public:
    explicit TempDir(const std::string& tag = "tev");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // The folder as text with a trailing '/', the form the engine's folder operations use.
    std::string dir() const { return m_path.string() + "/"; }

private:
    std::filesystem::path m_path;
};

// Restores the working folder on destruction.
class CurrentDirGuard {
public:
    CurrentDirGuard();
    explicit CurrentDirGuard(const std::filesystem::path& enter);
    ~CurrentDirGuard();
    CurrentDirGuard(const CurrentDirGuard&) = delete;
    CurrentDirGuard& operator=(const CurrentDirGuard&) = delete;

private:
    std::filesystem::path m_saved;
};

// Points the program folder at a folder of the test's own; the program's real folder comes back when
// the guard goes.
class ProgramDirGuard {
public:
    explicit ProgramDirGuard(const std::filesystem::path& dir);
    ~ProgramDirGuard();
    ProgramDirGuard(const ProgramDirGuard&) = delete;
    ProgramDirGuard& operator=(const ProgramDirGuard&) = delete;
};

// Copies the authored files of a content folder. Programs that other tests run in the same
// program folder write binary twins there meanwhile, so twins and their temp files are left out
// and a file that vanishes during the walk is skipped. Throws when the walk itself fails.
void copy_authored(const std::filesystem::path& from, const std::filesystem::path& to);

// The binary twins a fixture's services wrote under `folder`, kept once a process, and put back
// beside the texts of a later fixture's copy of the same content (newer than its texts): each
// fixture after the first reads its documents in their binary form instead of parsing them and
// writing their twins again. Only for fixtures whose content never changes within a process.
void keep_twins(const std::filesystem::path& folder);
void put_kept_twins(const std::filesystem::path& folder);

} // namespace tev::test
