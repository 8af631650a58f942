// The profile manager and "game.cfg": selecting, creating and removing profiles, the file's bytes,
// the temp file left by an interrupted save, files that cannot be read (kept aside, never
// overwritten), values repaired as they load, and saves that fail or are killed.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/base/crtrand.h"
#include "game/data/profilemanager.h"
#include "tests/game/data/gamedatafixture.h"
#include "tests/support/gamedatatest.h"
#include "tests/support/logcapture.h"
#include "tests/support/records.h"
#include "tests/support/tempdir.h"

namespace tev {
namespace {

namespace fs = std::filesystem;
using FileBytes = std::vector<u8>;

// A file that cannot be opened gives an empty vector, just as an empty file does. Where the
// difference matters, a test also asks whether the file exists or asserts that the data is not
// empty.
FileBytes file_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return FileBytes(std::istreambuf_iterator<char>(in), {});
}

// The old content is cut off first, and the stream closes on return, so a load that follows sees
// exactly these bytes.
void put_file(const fs::path& path, const FileBytes& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// The names come in the order of the list, which lets a test check the order of the profiles as
// well.
std::vector<std::string> names_of(const ProfileManager& m)
{
    std::vector<std::string> out;
    for (const Profile& p : m.m_profiles)
        out.push_back(p.name());
    return out;
}

// Gives each test a folder of its own and a record of the profile-changed signal. The tests work
// on real files there and compare bytes, so they check what is on the disk as well as what the
// manager holds.
class ProfileFile : public test::GameDataTest {
protected:
    void SetUp() override
    {
        GameDataTest::SetUp();
        profile_changed_signal().connect([this](ShellProfile* p) { changed_to.push_back(p); }, this);
    }
    void TearDown() override
    {
        // The connected function captures this fixture, so it has to go before the fixture does;
        // otherwise a later change of profile would call into a destroyed object.
        profile_changed_signal().disconnect_owner(this);
        GameDataTest::TearDown();
    }

    fs::path cfg() const { return dir.path() / "game.cfg"; }
    fs::path temp() const { return dir.path() / "game.cfg.temp"; }

    // A file of two profiles, "Ann" current; the first one has a thing in its knapsack.
    FileBytes two_profiles()
    {
        // The load has to come first although there is no file yet: it gives the manager the path
        // that save() writes to. It expects 2, so the helper has to run before a test puts a
        // "game.cfg" in place.
        ProfileManager m;
        EXPECT_EQ(m.load(cfg().string()), 2);
        m.select("Ann");
        m.m_current->slot(0) = {StrCache("scissors"), 1};
        // Bob is created after the knapsack is filled, so the copy includes the scissors. create()
        // does not select him, and Ann remains the current name at the end of the file.
        m.create("Bob");
        m.save();
        return file_bytes(cfg());
    }

    test::TempDir dir{"profiles"};
    // The profiles told by the signal, in order. Some belong to managers that are already gone, so
    // the pointers are for comparing and counting, not for following.
    std::vector<ShellProfile*> changed_to;
};

// Three profiles of a long game: every kind of progress, a saved level and a knapsack, with
// things, talks and tasks that repeat across the records and so share the stream's ids.
void fill_long_game(ProfileManager& m)
{
    // The result is compared byte for byte with a stored file, so every value here is computed
    // from the indexes. A change to any of them no longer matches that file. No profile is current
    // yet, so each one starts from the defaults and not as a copy.
    for (int p = 0; p < 3; ++p) {
        const std::string name = "player" + std::to_string(p);
        m.create(name);
        Profile* profile = m.find(name);
        // The values i % 3 - p run from -2 to 2 over the three profiles, so negative numbers are
        // written too.
        for (int i = 0; i < 40; ++i)
            profile->m_tags["quest." + std::to_string(i % 7) + ".zone" + std::to_string(i) + ".state"] = i % 3 - p;
        // Twelve slots share nine names: for p = 0 they are thing0 to thing8 and then thing0 to
        // thing2 again. Names therefore repeat inside a record as well as between records.
        for (int s = 0; s < 12; ++s)
            profile->slot(s) = {StrCache("thing" + std::to_string((s + p) % 9)), 1 + s % 3};
        profile->m_saved_level.resize(700 + 100 * static_cast<std::size_t>(p));
        // The product is cut to one byte, which gives 0, 131, 6 for the first three bytes of p = 0
        // (262 - 256 = 6), so zero and values above 127 both occur.
        for (std::size_t b = 0; b < profile->m_saved_level.size(); ++b)
            profile->m_saved_level[b] = static_cast<unsigned char>(b * 131 + static_cast<std::size_t>(p));
        // The step grows with p: rooms 1 to 11 for the first profile, the odd ones for the second,
        // and 1, 4, 7, 10 for the third.
        for (int r = 1; r < 12; r += 1 + p)
            profile->room_opened(r) = r % 2 == 0;
        profile->m_talks_shown = {StrCache("talk_a"), StrCache("talk_" + std::to_string(p))};
        profile->m_known_tokens = {StrCache("token_red"), StrCache("token_" + std::to_string(p))};
        profile->add_task(StrCache("task_" + std::to_string(p)));
        profile->add_task(StrCache("task_common"));
        profile->m_gold[0] = 1000 * p + 7;
        profile->m_started = p != 1;
        profile->m_in_location = p == 2;
        profile->m_current_room = 8 + p;
        profile->m_powerups[1] = {2, 0.25f};
        profile->m_powerups[3] = {1, 1.5f};
    }
    // The capital is deliberate to the result: the profile "player1" is found ignoring case, and
    // the current name is stored as passed, so the file holds both spellings.
    m.select("Player1");
}

TEST_F(ProfileFile, SavedProfilesLoadBackWithTheCurrentOne)
{
    const FileBytes data = two_profiles();
    EXPECT_FALSE(fs::exists(temp()));

    // Version 0, common version 1 with its reserved byte, two records, then the current name.
    ASSERT_GT(data.size(), 7u);
    // The count is four bytes with the lowest first, so two profiles are 2, 0, 0, 0. The header is
    // 7 bytes long, and the tests below place their damage by that.
    EXPECT_EQ(FileBytes(data.begin(), data.begin() + 7), (FileBytes{0, 1, 0, 2, 0, 0, 0}));
    // The current name ends the file: a four-byte length and the three letters, 7 bytes together.
    // Later tests cut the file by counting back from here.
    EXPECT_EQ(FileBytes(data.end() - 7, data.end()), (FileBytes{3, 0, 0, 0, 'A', 'n', 'n'}));

    // two_profiles() already made the signal fire, so the list is emptied to leave what this load
    // adds.
    changed_to.clear();
    ProfileManager m;
    int changed = 0;
    m.m_changed.connect([&] { ++changed; }, this);
    EXPECT_EQ(m.load(cfg().string()), 0);
    EXPECT_EQ(names_of(m), (std::vector<std::string>{"Ann", "Bob"}));
    ASSERT_NE(m.m_current, nullptr);
    EXPECT_EQ(m.m_current, &m.m_profiles.front());
    EXPECT_EQ(m.m_current_name, "Ann");
    EXPECT_EQ(Profile::current(), m.m_current);
    // A load tells the profile-changed signal once, with the profile in the manager's own list,
    // but it does not emit m_changed.
    EXPECT_EQ(changed_to, std::vector<ShellProfile*>{m.m_current});
    EXPECT_EQ(changed, 0);
    // Bob was created as a copy of Ann, so he has her knapsack.
    EXPECT_EQ(m.m_profiles.back().m_slots, m.m_profiles.front().m_slots);
}

TEST_F(ProfileFile, ALongGameIsSavedAsTheKnownFileAndLoadsBackToTheSameBytes)
{
    ProfileManager m;
    ASSERT_EQ(m.load(cfg().string()), 2);
    fill_long_game(m);
    m.save();
    const FileBytes saved = file_bytes(cfg());
    const FileBytes known = file_bytes(fs::path(TEV_TEST_DATA_DIR) / "profiles.cfg");
    // Without this a missing reference file would read as empty data and show up as a plain
    // mismatch.
    ASSERT_FALSE(known.empty());
    EXPECT_EQ(saved.size(), known.size());
    // Compared through a bool, so a mismatch does not print both files; the size check above gives
    // the first hint.
    EXPECT_TRUE(saved == known);

    // The second manager knows only what the file holds. Saving gives the same bytes again only if
    // the order, the shared ids and the spelling of the current name all survive the load.
    ProfileManager again;
    ASSERT_EQ(again.load(cfg().string()), 0);
    again.save();
    EXPECT_TRUE(file_bytes(cfg()) == known);
}

// A missing file is no error: the profiles already in memory stay, unlike after a damaged file,
// and the path is still taken over so that the next save creates the file.
TEST_F(ProfileFile, AMissingFileGivesTwoAndChangesNothing)
{
    ProfileManager m;
    m.create("Kept");
    EXPECT_EQ(m.load(cfg().string()), 2);
    EXPECT_EQ(names_of(m), std::vector<std::string>{"Kept"});
    EXPECT_EQ(m.m_file, cfg().string());
}

TEST_F(ProfileFile, ARelativePathIsInTheWorkingFolder)
{
    test::CurrentDirGuard in(dir.path());
    ProfileManager m;
    EXPECT_EQ(m.load("game.cfg"), 2);
    // The folder is made canonical because the system reports the working folder with its links
    // resolved, while the temp folder's path may go through one.
    EXPECT_EQ(fs::path(m.m_file), fs::canonical(dir.path()) / "game.cfg");
}

TEST_F(ProfileFile, ALeftOverTempFileIsTaken)
{
    const FileBytes data = two_profiles();
    // This is the state after a save that wrote the whole temp file but stopped before renaming
    // it.
    fs::rename(cfg(), temp());
    ProfileManager m;
    EXPECT_EQ(m.load(cfg().string()), 0);
    EXPECT_EQ(names_of(m), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(file_bytes(cfg()), data);
    EXPECT_FALSE(fs::exists(temp()));
}

TEST_F(ProfileFile, CommonVersionZeroHasNoReservedByte)
{
    // Header 0, 1, 0 becomes 0, 0, and the profile count follows directly. The records themselves
    // are unchanged.
    FileBytes data = two_profiles();
    data[1] = 0;
    data.erase(data.begin() + 2);
    put_file(cfg(), data);
    ProfileManager m;
    EXPECT_EQ(m.load(cfg().string()), 0);
    EXPECT_EQ(names_of(m), (std::vector<std::string>{"Ann", "Bob"}));
}

TEST_F(ProfileFile, HostileFilesGiveOneAndAreKeptAside)
{
    const FileBytes good = two_profiles();
    // One byte of file version, two of common version and four of count come before the first
    // record.
    const std::size_t first_record = 7;
    // Overwrites bytes of a good file in place, so its length stays the same. The caller has to
    // choose an offset that leaves room for all the bytes.
    auto with = [&](std::size_t at, std::vector<u8> bytes) {
        FileBytes d = good;
        std::copy(bytes.begin(), bytes.end(), d.begin() + static_cast<std::ptrdiff_t>(at));
        return d;
    };
    // The count lies at offset 3 and the first name's length at 7 + 3 = 10, after the record's
    // three version bytes. With a count of 3 the reader takes the current name for a third record,
    // whose first byte is then 3 and not the version 10.
    const struct {
        const char* what;
        FileBytes data;
    } cases[] = {
        {"empty", {}},
        {"file version 1", with(0, {1})},
        {"common version 2", with(1, {2})},
        {"profile count past the end", with(3, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"one profile more than written", with(3, {3})},
        {"record version 11", with(first_record, {11})},
        {"name length past the end", with(first_record + 3, {0xF0, 0xFF, 0xFF, 0xFF})},
        {"cut inside the first record", FileBytes(good.begin(), good.begin() + 60)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A file kept from the case before would push this one to the next free name, and the
        // check below would look at the wrong file.
        fs::remove(dir.path() / "game.cfg.broken");
        put_file(cfg(), c.data);
        ProfileManager m;
        // This profile has to be gone after the load: a damaged file empties the list, where a
        // missing one leaves it alone.
        m.create("stale");
        EXPECT_EQ(m.load(cfg().string()), 1);
        EXPECT_TRUE(m.m_profiles.empty());
        EXPECT_EQ(m.m_current, nullptr);
        EXPECT_TRUE(m.m_current_name.empty());
        EXPECT_FALSE(fs::exists(cfg()));
        EXPECT_EQ(file_bytes(dir.path() / "game.cfg.broken"), c.data);
    }
}

TEST_F(ProfileFile, ABrokenFileIsNeverOverwritten)
{
    // The first file fails on its file version 1, the second on its common version 9, so neither
    // gets as far as the count.
    const FileBytes first = {1, 2, 3};
    const FileBytes second = {0, 9};
    put_file(cfg(), first);
    ProfileManager m;
    EXPECT_EQ(m.load(cfg().string()), 1);
    m.select("New");
    m.save();
    EXPECT_EQ(file_bytes(dir.path() / "game.cfg.broken"), first);

    put_file(cfg(), second);
    ProfileManager again;
    EXPECT_EQ(again.load(cfg().string()), 1);
    // The name "game.cfg.broken" is taken by the first file, so the second gets a number and both
    // stay.
    EXPECT_EQ(file_bytes(dir.path() / "game.cfg.broken.1"), second);
    // Saving an empty list still writes a valid file, which the last manager loads with result 0
    // and no profiles.
    again.save();
    EXPECT_EQ(file_bytes(dir.path() / "game.cfg.broken"), first);
    EXPECT_EQ(file_bytes(dir.path() / "game.cfg.broken.1"), second);
    ProfileManager last;
    EXPECT_EQ(last.load(cfg().string()), 0);
    EXPECT_TRUE(last.m_profiles.empty());
}

TEST_F(ProfileFile, AFolderIsNeverMovedAndSavingIsRefused)
{
    test::LogCapture errors("error");
    ProfileManager m;
    EXPECT_EQ(m.load(""), ProfileManager::lr_unreadable); // the working folder
    // A folder in the file's place exists but cannot be read as a file. That is neither missing
    // nor damaged, so it must not be moved aside the way a damaged file is.
    fs::create_directory(cfg());
    ProfileManager in_folder;
    EXPECT_EQ(in_folder.load(cfg().string()), ProfileManager::lr_unreadable);
    EXPECT_EQ(in_folder.read_error(), EISDIR);
    EXPECT_TRUE(fs::is_directory(cfg()));
    EXPECT_FALSE(fs::exists(dir.path() / "game.cfg.broken"));
    // Selecting still works in memory after the failed load; only the save is turned down, since
    // it would replace something that was never read.
    in_folder.select("x");
    EXPECT_FALSE(in_folder.save());
    EXPECT_EQ(in_folder.save_error(), 0) << "a refused save is no failed save";
    // An empty folder and no temp file show that the refusal comes before anything is written.
    EXPECT_TRUE(fs::is_empty(cfg()));
    EXPECT_FALSE(fs::exists(temp()));
    EXPECT_TRUE(errors.contains("could not be read (Is a directory); it is left as it is")) << errors.text();
    EXPECT_TRUE(errors.contains("Profiles not saved"));
}

// Runs the body where the system refuses to read a file of mode 000: in this process, or as root
// in a child without root's rights. The body's answer, true for success.
bool without_the_right_to_read(const std::function<bool()>& body)
{
    if (geteuid() != 0)
        return body();
    // The rights are dropped in a child because a process that gives them up entirely cannot take
    // them back, and the tests after this one still need them.
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first: once the user is no longer root, the process may not change its
        // group. Real, effective and saved ids are all set, so no way back remains.
        const bool ok = setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0 && body();
        // _exit() ends the child without running destructors or exit handlers. A normal return
        // would carry on with the test in two processes, and both would clean up the same temp
        // folder.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal counts as a failure, like one whose body returned false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(ProfileFile, AFileThatMayNotBeReadIsLeftInPlaceAndNeverOverwritten)
{
    const FileBytes data = two_profiles();
    fs::permissions(cfg(), fs::perms::none);
    const std::string path = cfg().string();
    // The body may run in a child, where a failed EXPECT would be lost with the process. It
    // therefore gathers its checks into one bool and prints the values itself when they are wrong.
    EXPECT_TRUE(without_the_right_to_read([&] {
        ProfileManager m;
        const int loaded = m.load(path);
        m.select("New");
        const bool saved = m.save();
        // The list holds just the "New" selected after the load, so the unreadable file added
        // nothing, and the save has to be refused to protect it.
        const bool ok = loaded == ProfileManager::lr_unreadable && m.read_error() == EACCES &&
                        m.m_profiles.size() == 1 && !saved &&
                        profile_error_words(m.read_error()) == "{#profiles.cause.denied}";
        if (!ok)
            std::fprintf(stderr, "load %d, read error %d, %zu profiles, saved %d\n", loaded, m.read_error(),
                         m.m_profiles.size(), saved);
        return ok;
    }));
    // The file gets its rights back so that this process can read it even when it does not run as
    // root.
    fs::permissions(cfg(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(file_bytes(cfg()), data);
    EXPECT_FALSE(fs::exists(dir.path() / "game.cfg.broken"));
    EXPECT_FALSE(fs::exists(temp()));
}

// What a save killed at any point leaves: a temp alone that is whole was saved but for its name;
// one that ends early was never saved at all, and leaves neither a file nor a notice behind; a
// temp beside "game.cfg" never changes how the file reads.
TEST_F(ProfileFile, ATempFileIsPromotedOnlyWhenItIsWhole)
{
    const FileBytes whole = two_profiles();
    fs::remove(cfg());
    // The header is valid, but the count claims 0x7fffffff records and none follow, so the file
    // counts as damaged.
    const FileBytes garbage{0, 1, 0, 0xff, 0xff, 0xff, 0x7f};
    const FileBytes none;
    FileBytes with_zero = whole;
    with_zero.push_back(0);
    // What the folder has to look like afterwards: the temp renamed to "game.cfg", both files
    // gone, "game.cfg" read as it was, or the damaged file moved to "game.cfg.broken".
    enum Outcome { promoted, nothing, cfg_read, kept_aside };
    // A temp that merely ends early is what a killed save leaves, so it is dropped as if there
    // were no file. An extra byte or an unknown version cannot come from a cut, so such a temp is
    // kept aside. The cut before the current name is stricter than for "game.cfg", which still
    // loads its profiles when cut there.
    const struct {
        const char* what;
        FileBytes temp;
        FileBytes cfg; // none: no "game.cfg"
        int result;
        Outcome outcome;
    } cases[] = {
        {"whole", whole, none, ProfileManager::lr_read, promoted},
        {"empty", FileBytes{}, none, ProfileManager::lr_missing, nothing},
        {"cut after the version", FileBytes(whole.begin(), whole.begin() + 1), none, ProfileManager::lr_missing,
         nothing},
        {"cut inside the current name", FileBytes(whole.begin(), whole.end() - 1), none, ProfileManager::lr_missing,
         nothing},
        {"cut before the current name", FileBytes(whole.begin(), whole.end() - 7), none, ProfileManager::lr_missing,
         nothing},
        {"cut inside a record", FileBytes(whole.begin(), whole.begin() + 40), none, ProfileManager::lr_missing,
         nothing},
        {"a byte past the name", with_zero, none, ProfileManager::lr_damaged, kept_aside},
        {"a version this game does not write", FileBytes{7, 7, 7}, none, ProfileManager::lr_damaged, kept_aside},
        {"cut, beside a good file", FileBytes(whole.begin(), whole.begin() + 40), whole, ProfileManager::lr_read,
         cfg_read},
        {"empty, beside a good file", FileBytes{}, whole, ProfileManager::lr_read, cfg_read},
        {"cut, beside a file that does not read", FileBytes(whole.begin(), whole.begin() + 40), garbage,
         ProfileManager::lr_damaged, kept_aside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds its folder anew, since the one before may have left a promoted or newly
        // saved "game.cfg".
        fs::remove(cfg());
        fs::remove(dir.path() / "game.cfg.broken");
        put_file(temp(), c.temp);
        if (!c.cfg.empty())
            put_file(cfg(), c.cfg);
        ProfileManager m;
        EXPECT_EQ(m.load(cfg().string()), c.result);
        switch (c.outcome) {
        // Both outcomes end with the whole file under its proper name; only a promoted temp is
        // also checked to be gone, because the rename used it up.
        case promoted:
        case cfg_read:
            EXPECT_EQ(file_bytes(cfg()), whole);
            EXPECT_EQ(m.m_current_name, "Ann");
            EXPECT_EQ(names_of(m), (std::vector<std::string>{"Ann", "Bob"}));
            EXPECT_FALSE(fs::exists(dir.path() / "game.cfg.broken"));
            if (c.outcome == promoted)
                EXPECT_FALSE(fs::exists(temp()));
            break;
        case nothing:
            EXPECT_FALSE(fs::exists(temp()));
            EXPECT_FALSE(fs::exists(cfg()));
            EXPECT_FALSE(fs::exists(dir.path() / "game.cfg.broken"));
            EXPECT_TRUE(m.kept_as().empty());
            EXPECT_TRUE(m.m_profiles.empty());
            // The next save makes the first file as if nothing had happened.
            m.select("Cy");
            EXPECT_TRUE(m.save());
            EXPECT_EQ(ProfileManager().load(cfg().string()), ProfileManager::lr_read);
            break;
        case kept_aside: {
            // When both files are there, "game.cfg" is the one that was read and so the one kept
            // aside; the temp is kept only when it stood alone.
            const FileBytes damaged = c.cfg.empty() ? c.temp : c.cfg;
            EXPECT_FALSE(fs::exists(cfg()));
            EXPECT_EQ(file_bytes(dir.path() / "game.cfg.broken"), damaged);
            EXPECT_EQ(m.kept_as(), (dir.path() / "game.cfg.broken").string());
            EXPECT_TRUE(m.m_profiles.empty());
            break;
        }
        }
        fs::remove(temp());
    }
}

TEST_F(ProfileFile, AFailedSaveLeavesTheFileAsItWas)
{
    const FileBytes data = two_profiles();
    ProfileManager m;
    ASSERT_EQ(m.load(cfg().string()), 0);
    // Collects each error the signal reports, so the test can tell one notice from two.
    std::vector<int> told;
    m.m_save_failed.connect([&](int error) { told.push_back(error); }, this);
    m.create("Cid");
    fs::create_directory(temp()); // the temp file cannot be opened, even by root
    test::LogCapture errors("error");
    // Two failures in a row with the same cause: both return false, but the signal fires for the
    // first one alone.
    EXPECT_FALSE(m.save());
    EXPECT_FALSE(m.save());
    EXPECT_EQ(file_bytes(cfg()), data);
    EXPECT_TRUE(errors.contains("Unable to save the profiles")) << errors.text();
    EXPECT_EQ(m.save_error(), EISDIR);
    EXPECT_EQ(told, std::vector<int>{EISDIR}) << "told once while the saves keep failing";

    // The next save tries again; a failure after a good save is told again.
    fs::remove(temp());
    // A good save sets the error back to 0 and also makes the next failure count as new.
    EXPECT_TRUE(m.save());
    EXPECT_EQ(m.save_error(), 0);
    // A full disk: the temp file's writes go to a device that is always full.
    fs::create_symlink("/dev/full", temp());
    EXPECT_FALSE(m.save());
    EXPECT_EQ(m.save_error(), ENOSPC);
    EXPECT_EQ(told, (std::vector<int>{EISDIR, ENOSPC}));
    EXPECT_EQ(profile_error_words(m.save_error()), "{#profiles.cause.full}");
    EXPECT_TRUE(errors.contains("No space left on device")) << errors.text();
    // The file has Cid from the one good save, and the failed save after it changed nothing.
    ProfileManager back;
    ASSERT_EQ(back.load(cfg().string()), 0);
    EXPECT_EQ(names_of(back), (std::vector<std::string>{"Ann", "Bob", "Cid"}));
}

TEST_F(ProfileFile, AFileCutInsideTheCurrentNameKeepsItsProfiles)
{
    const FileBytes data = two_profiles();
    // The name field is a four-byte length and three letters. The loop leaves 0 to 6 of these 7
    // bytes, so it cuts inside the length as well as inside the text.
    const std::size_t name_at = data.size() - 7;
    for (std::size_t cut = name_at; cut < data.size(); ++cut) {
        SCOPED_TRACE(cut);
        put_file(cfg(), FileBytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(cut)));
        test::LogCapture errors("error");
        ProfileManager m;
        // All records come before the name, so they are complete and the load still succeeds; the
        // only loss is which profile was current.
        EXPECT_EQ(m.load(cfg().string()), 0);
        EXPECT_EQ(names_of(m), (std::vector<std::string>{"Ann", "Bob"}));
        EXPECT_EQ(m.m_current, nullptr);
        EXPECT_TRUE(m.m_current_name.empty());
        EXPECT_TRUE(errors.contains("ends inside the current profile's name"));
    }
}

TEST_F(ProfileFile, SelectingFindsNamesIgnoringCaseAndKeepsTheNameAsPassed)
{
    ProfileManager m;
    m.load(cfg().string());
    int changed = 0;
    m.m_changed.connect([&] { ++changed; }, this);
    m.select("Ann");
    m.m_current->m_gold[0] = 77;
    // Finds the same profile, so the list does not grow, but the new spelling still counts as a
    // change and is told a second time.
    m.select("aNN");
    EXPECT_EQ(m.m_profiles.size(), 1u);
    EXPECT_EQ(m.m_current, &m.m_profiles.front());
    EXPECT_EQ(m.m_current_name, "aNN");
    EXPECT_EQ(changed, 2);
    m.select("aNN"); // already current: nothing
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(changed_to.size(), 2u);
    m.save();

    ProfileManager back;
    EXPECT_EQ(back.load(cfg().string()), 0);
    // The file holds "aNN" as the current name and "Ann" in the record, so the load has to match
    // them ignoring case as well.
    ASSERT_NE(back.m_current, nullptr);
    EXPECT_EQ(back.m_current->name(), "Ann");
    EXPECT_EQ(back.m_current->m_gold[0], 77);

    // A new name copies the current profile.
    back.select("Bea");
    EXPECT_EQ(back.m_current->name(), "Bea");
    EXPECT_EQ(back.m_current->m_gold[0], 77);
    EXPECT_EQ(Profile::current(), back.m_current);
}

TEST_F(ProfileFile, CreateIgnoresCaseAndRemoveDoesNot)
{
    ProfileManager m;
    m.create("Ann");
    m.m_profiles.front().m_gold[0] = 5;
    // The name counts as taken, so nothing is added and the gold of the existing profile stays.
    m.create("ANN");
    EXPECT_EQ(names_of(m), std::vector<std::string>{"Ann"});
    m.remove("ann");
    EXPECT_EQ(names_of(m), std::vector<std::string>{"Ann"});
    m.create("Bob"); // no current profile: a new one
    // Ann has 5 gold but was created, not selected. With no current profile to copy, Bob starts at
    // 0.
    EXPECT_EQ(m.m_profiles.back().m_gold[0], 0);
    m.remove("Ann");
    EXPECT_EQ(names_of(m), std::vector<std::string>{"Bob"});
}

TEST_F(ProfileFile, RemovingTheCurrentProfileUnderAnySpellingLeavesNoneCurrent)
{
    ProfileManager m;
    m.select("ann"); // creates "ann"
    m.select("ANN"); // the same profile, selected under another spelling
    ASSERT_EQ(m.m_current_name, "ANN");
    // The removal goes by the profile's own name "ann", while the current name reads "ANN".
    // Comparing those two texts would miss that the removed profile is the current one and leave a
    // dangling pointer.
    m.remove("ann");
    EXPECT_TRUE(m.m_profiles.empty());
    EXPECT_EQ(m.m_current, nullptr);
    EXPECT_TRUE(m.m_current_name.empty());
    EXPECT_EQ(Profile::current(), nullptr);
}

// A file of one profile changed by the case, loaded (with the game data when given).
struct Damage {
    const char* what;
    // Changes the profile in memory before it is saved, so the damaged value really gets into the
    // file.
    std::function<void(Profile&)> damage;
    // Looks at the profile after a second manager has loaded it.
    std::function<void(const Profile&)> check;
    // The logged text after the profile's name, or just its beginning. An empty string demands
    // that nothing is logged about the profile.
    const char* log;
};

void expect_repaired(const fs::path& file, const Damage& c)
{
    SCOPED_TRACE(c.what);
    ProfileManager writer;
    // The file goes on from case to case: the writer loads what the previous case left, with its
    // repairs made, and adds the new damage. Values that are kept and not repaired therefore stay
    // for the cases that follow.
    writer.load(file.string());
    writer.select("P");
    c.damage(*writer.m_current);
    writer.save();

    // The capture starts after the writer is done, so repairs made while it loaded the previous
    // case's file are not counted here.
    test::LogCapture errors("error");
    ProfileManager m;
    ASSERT_EQ(m.load(file.string()), 0);
    ASSERT_EQ(m.m_profiles.size(), 1u);
    c.check(m.m_profiles.front());
    if (*c.log)
        EXPECT_TRUE(errors.contains(std::string("Profile \"P\": ") + c.log)) << errors.text();
    else
        EXPECT_FALSE(errors.contains("Profile \"P\"")) << errors.text();
}

TEST_F(ProfileFile, DamagedValuesAreRepairedAsTheyLoad)
{
    // Each case damages one value and expects it replaced on its own. The charge that is not a
    // number needs its case, since every ordering comparison with it is false and a plain test for
    // below zero would let it pass.
    const Damage cases[] = {
        {"game kind 2", [](Profile& p) { p.m_game_kind = GameKind(2); },
         [](const Profile& p) { EXPECT_EQ(p.m_game_kind, gk_normal); }, "game kind 2 replaced by 1."},
        {"negative level", [](Profile& p) { p.m_powerups[3].level = -1; },
         [](const Profile& p) { EXPECT_EQ(p.m_powerups[3].level, 0); }, "powerup 3 level -1 replaced by 0."},
        {"nan charge", [](Profile& p) { p.m_powerups[1].charge = std::numeric_limits<float>::quiet_NaN(); },
         [](const Profile& p) { EXPECT_EQ(p.m_powerups[1].charge, 0.0f); }, "powerup 1 charge nan replaced by 0."},
        {"negative charge", [](Profile& p) { p.m_powerups[0].charge = -2.0f; },
         [](const Profile& p) { EXPECT_EQ(p.m_powerups[0].charge, 0.0f); }, "powerup 0 charge -2"},
        // Without the game data nothing else is looked at.
        {"unknown thing kept",
         [](Profile& p) {
             p.slot(0) = {StrCache("ghost"), 1};
         },
         [](const Profile& p) { EXPECT_EQ(p.m_slots.at(0).first, StrCache("ghost")); }, ""},
    };
    for (const Damage& c : cases)
        expect_repaired(cfg(), c);
}

TEST_F(ProfileFile, ValuesTheGameDataDoesNotKnowAreKeptOrRepairedAsTheyLoad)
{
    // The game data has to be there before the profiles load, because only then are levels,
    // things, tasks and rooms checked against it.
    attach(test::gd_full_skin());
    GameData::load();
    // The full fixture: the clock has levels 0 and 1 (need 10), relax_clock level 0 (need 1);
    // rooms 1, 5, 7, 12, 99; the thing "key"; the task "find"; the cargo gold, heart and plain.
    const Damage cases[] = {
        {"level past the list",
         [](Profile& p) {
             // The highest level is 1 and needs 10, so level 5 becomes 1 and the charge of 30 is
             // cut to 10.
             p.m_powerups[pu_clock] = {5, 30.0f};
         },
         [](const Profile& p) {
             EXPECT_EQ(p.m_powerups[pu_clock], (Profile::PowerupState{1, 10.0f}));
         },
         "powerup 1 level 5 replaced by 1."},
        {"relaxed clock",
         [](Profile& p) {
             p.m_game_kind = gk_relaxed;
             // In a relaxed game the other clock's list applies. It has level 0 alone, with a need
             // of 1, so level 1 with charge 4 becomes level 0 with charge 1.
             p.m_powerups[pu_clock] = {1, 4.0f};
         },
         [](const Profile& p) {
             EXPECT_EQ(p.m_powerups[pu_clock], (Profile::PowerupState{0, 1.0f}));
         },
         "powerup 1 level 1 replaced by 0."},
        {"powerup without levels",
         [](Profile& p) {
             // No levels are listed for this powerup, so there is nothing to hold the values to
             // and both go to 0.
             p.m_powerups[pu_hammer] = {2, 4.0f};
         },
         [](const Profile& p) {
             EXPECT_EQ(p.m_powerups[pu_hammer], (Profile::PowerupState{0, 0.0f}));
         },
         "powerup 0 level 2 replaced by 0."},
        // Progress the game data cannot place is the player's: kept, only reported.
        {"unknown thing",
         [](Profile& p) {
             p.slot(0) = {StrCache("ghost"), 1};
             p.slot(1) = {StrCache("key"), 2};
         },
         [](const Profile& p) {
             EXPECT_EQ(p.m_slots, (std::vector<Profile::Slot>{{StrCache("ghost"), 1}, {StrCache("key"), 2}}));
             // The slot keeps the unknown name, but asking for the thing says no, so the rest of
             // the game does not count it as held.
             EXPECT_FALSE(p.has_thing(StrCache("ghost")));
         },
         "unknown thing \"ghost\" kept in the knapsack."},
        {"unknown task",
         [](Profile& p) {
             p.m_tasks = {StrCache("lost"), StrCache("find")};
         },
         [](const Profile& p) {
             EXPECT_EQ(p.m_tasks, (std::vector<StrCache>{StrCache("lost"), StrCache("find")}));
         },
         "unknown task \"lost\" kept."},
        {"unknown room",
         [](Profile& p) {
             p.m_rooms = {{5, true}, {6, true}};
         },
         [](const Profile& p) {
             EXPECT_EQ(p.m_rooms, (std::map<int, bool>{{5, true}, {6, true}}));
         },
         "unknown room 6 kept."},
        {"unknown token",
         [](Profile& p) {
             p.m_known_tokens = {StrCache("gold"), StrCache("dragon")};
         },
         [](const Profile& p) {
             EXPECT_EQ(p.m_known_tokens, (std::set<StrCache>{StrCache("gold"), StrCache("dragon")}));
         },
         "unknown token kind \"dragon\" kept."},
        {"unknown current room",
         [](Profile& p) {
             p.m_started = true;
             p.m_current_room = 42;
         },
         [](const Profile& p) {
             EXPECT_EQ(p.m_current_room, 42);
             // map_room() picks room 8 for use without writing it to the profile. The stored 42
             // stays and goes back into the file with the next save.
             EXPECT_EQ(p.map_room(*GameData::instance()), 8);
         },
         "unknown current room 42 kept; the map starts at room 8."},
    };
    for (const Damage& c : cases)
        expect_repaired(cfg(), c);
}

TEST_F(ProfileFile, ProgressTheGameDataDoesNotKnowGoesBackToTheFileByteForByte)
{
    ProfileManager writer;
    writer.load(cfg().string());
    writer.select("P");
    Profile& p = *writer.m_current;
    p.m_started = true;
    p.m_current_room = 42;
    // Known and unknown values are mixed in each list, so a dropped or reordered entry would
    // change the saved bytes.
    p.m_rooms = {{5, true}, {6, true}, {31, false}};
    p.m_tasks = {StrCache("lost"), StrCache("find"), StrCache("later")};
    p.slot(0) = {StrCache("ghost"), 3};
    p.slot(1) = {StrCache("key"), 2};
    p.m_known_tokens = {StrCache("gold"), StrCache("dragon")};
    p.m_tags = {{"quest.31.zone.state", 2}, {"quest.5.door", 1}};
    writer.save();
    const FileBytes before = file_bytes(cfg());

    // Loaded before the game data, as the start-up does, then checked against it and saved.
    ProfileManager m;
    ASSERT_EQ(m.load(cfg().string()), 0);
    attach(test::gd_full_skin());
    GameData::load();
    // The profiles were loaded without game data, so the check runs separately here, on profiles
    // already in memory. It may report what it does not know, but must not change it.
    m.check_profiles(*GameData::instance());
    m.save();
    EXPECT_EQ(file_bytes(cfg()), before);
}

TEST_F(ProfileFile, AKilledSaveLeavesAFileThatLoads)
{
    ProfileManager m;
    m.load(cfg().string());
    for (int i = 0; i < 40; ++i) {
        m.select("player " + std::to_string(i));
        // Forty profiles with 200 tags each make the file large, so a save takes long enough for
        // the kill to land in the middle of it.
        for (int t = 0; t < 200; ++t)
            m.m_current->set_tag("quest.tag" + std::to_string(t), t);
    }
    // One complete save comes before the first kill, so there is a good "game.cfg" from the start.
    m.save();
    // A fixed seed gives the same delays on every run of the test, though not the same points
    // inside a save.
    crt_srand(7);
    for (int run = 0; run < 20; ++run) {
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // The child does nothing but save until it is killed, so it never gets back into the
            // test's own code.
            for (;;)
                m.save();
        }
        // The wait is between about 1 and 21 milliseconds, to catch different stages of the save.
        usleep(static_cast<useconds_t>(1000 + rand_below(20000)));
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so nothing writes to the folder while the file is
        // loaded back.
        waitpid(child, &status, 0);
        ProfileManager back;
        // Every save writes the same forty profiles, so it does not matter whether the old or the
        // new file is found. It has to be a whole one, whatever temp file lies beside it.
        EXPECT_EQ(back.load(cfg().string()), 0) << "run " << run;
        EXPECT_EQ(back.m_profiles.size(), 40u);
    }
}

} // namespace
} // namespace tev
