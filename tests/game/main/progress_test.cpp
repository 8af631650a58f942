// The player's progress through the real program, as a user meets it: a program folder without its
// story, progress the game data does not know, a per-user folder that is full, a profile file the
// system will not let the game read, the temp file of a first save that was cut short, and a story
// mission whose board or start sound is missing. Each run has an X server of its own and a per-user
// folder with a saved player, and is driven through the screens the program reports.
#include <gtest/gtest.h>

#include <sched.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/data/profile.h"
#include "game/data/quest.h"
#include "game/data/profilemanager.h"
#include "tests/support/tempdir.h"
// Last: Xlib's macros would spoil the headers above.
#include "tests/game/main/programrun.h"
#include "tests/game/main/screendriver.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tev::test;
using Bytes = std::vector<unsigned char>;

// A program folder beside the built one: the executable copied (the program folder is the folder
// of the executable), everything else linked, except the entries named, whose folders are made
// anew with every file in them linked, so that a test may take files out of them.
fs::path program_copy(const fs::path& dest, const std::vector<std::string>& copied)
{
    const fs::path from = fs::path(BRINDLEWOOD_EXE).parent_path();
    fs::create_directories(dest);
    for (const fs::directory_entry& e : fs::directory_iterator(from)) {
        const std::string name = e.path().filename().string();
        if (name == "brindlewood" || name.rfind("test_", 0) == 0 || name.rfind("bench_", 0) == 0)
            continue;
        if (std::find(copied.begin(), copied.end(), name) == copied.end()) {
            fs::create_symlink(e.path(), dest / name);
            continue;
        }
        fs::create_directories(dest / name);
        for (const fs::directory_entry& f : fs::recursive_directory_iterator(e.path())) {
            const fs::path to = dest / name / fs::relative(f.path(), e.path());
            if (f.is_directory())
                fs::create_directories(to);
            else
                fs::create_symlink(f.path(), to);
        }
    }
    fs::copy_file(BRINDLEWOOD_EXE, dest / "brindlewood");
    return dest / "brindlewood";
}

// A saved player "Ann", current, who has begun the game in room 8, with what the test adds.
void save_player(const fs::path& file, const std::function<void(tev::Profile&)>& more = {})
{
    tev::ProfileManager m;
    m.load(file.string());
    m.select("Ann");
    tev::Profile& ann = *m.m_current;
    ann.m_started = true;
    ann.m_current_room = 8;
    ann.room_opened(8) = true;
    if (more)
        more(ann);
    ASSERT_TRUE(m.save());
}

// One run of the program on an X server of its own, with a per-user folder of its own.
class ProgramRun {
public:
    ProgramRun()
    {
        xdg = (tmp.path() / "data").string();
        personal = fs::path(xdg) / "velmora" / "brindlewood";
        fs::create_directories(personal);
        fs::permissions(personal, fs::perms::owner_all);
        err = tmp.path() / "err";
    }

    fs::path cfg() const { return personal / "game.cfg"; }

    bool start(const std::string& exe = BRINDLEWOOD_EXE, bool (*before_exec)(const std::string&) = nullptr)
    {
        if (server.display().empty())
            return false;
        x.emplace(server.display().c_str());
        child = spawn(tmp.path(), xdg, err, exe,
                      {{"DISPLAY", server.display().c_str()},
                       {"BRINDLEWOOD_SCREEN_REPORT", "1"},
                       {"SDL_VIDEODRIVER", "x11"},
                       {"SDL_AUDIODRIVER", "dummy"}},
                      before_exec);
        guard = std::make_unique<KillOnExit>(child.pid);
        lines.emplace(err);
        window = x->wait_for(child.pid, kWait);
        return window != 0;
    }

    // Waits for the screen, clicking through the logos; the screens in between are passed over.
    ::testing::AssertionResult reach(const std::string& kind, const std::string& dialog, ReportedScreen& s)
    {
        for (;;) {
            if (!lines->next(child.pid, s))
                return ::testing::AssertionFailure() << "no " << kind << " " << dialog << trail();
            if (s.kind == kind && s.dialog == dialog)
                return ::testing::AssertionSuccess();
            XWindowAttributes a{};
            if (s.kind == "intro" && XGetWindowAttributes(x->display(), window, &a))
                click(server.display(), window, {a.width / 2, a.height / 2});
        }
    }

    void press(const ReportedScreen& s, const std::string& control)
    {
        const auto at = s.points.find(control);
        ASSERT_NE(at, s.points.end()) << "no " << control << " in: " << s.line;
        click(server.display(), window, at->second);
    }

    // Closes the window as a user does; the exit code.
    int close()
    {
        x->close(window);
        return wait_exit(child.pid, kWait);
    }

    std::string trail() const
    {
        std::string t;
        for (const std::string& l : lines->seen)
            t += "\n  " + l;
        return t + "\nstderr:\n" + read_text(err);
    }

    TempDir tmp{"progress"};
    std::string xdg;
    fs::path personal;
    fs::path err;
    OwnXServer server;
    std::optional<XWindowOf> x;
    Child child;
    std::unique_ptr<KillOnExit> guard;
    std::optional<ScreenLines> lines;
    ::Window window = 0;
};

TEST(Progress, AProgramFolderWithoutItsStoryStopsTheStartAndLeavesTheSavedPlayerAlone)
{
    ProgramRun run;
    save_player(run.cfg(), [](tev::Profile& p) { p.room_opened(7) = true; });
    const Bytes saved = read_file(run.cfg());
    const fs::path exe = program_copy(run.tmp.path() / "bin", {"skin"});
    fs::remove(run.tmp.path() / "bin" / "skin" / "game" / "story.sdt");
    fs::remove(run.tmp.path() / "bin" / "skin" / "game" / "story.sdb");

    Child c = spawn(run.tmp.path(), run.xdg, run.err, exe.string());
    KillOnExit guard(c.pid);
    EXPECT_EQ(wait_exit(c.pid, kWait), 1);
    const std::string text = read_text(run.err);
    EXPECT_NE(text.find("Application error:"), std::string::npos) << text;
    EXPECT_NE(text.find("skin/game/story.sdt"), std::string::npos) << text;
    EXPECT_NE(text.find("Please contact support."), std::string::npos) << text;
    EXPECT_EQ(text.find("Profile \"Ann\""), std::string::npos) << "the profiles were read: " << text;
    EXPECT_EQ(read_file(run.cfg()), saved);
}

TEST(Progress, ProgressTheGameDataDoesNotKnowComesThroughARunWhole)
{
    // As after a start with a game data that lacked some rooms: the player's rooms, tasks, things,
    // tags and token kinds of the complete story stay in the file until it is back.
    ProgramRun run;
    save_player(run.cfg(), [](tev::Profile& p) {
        p.room_opened(7) = true;
        p.room_opened(9001) = true;
        p.m_tasks = {tev::StrCache("task_of_a_later_story")};
        p.slot(0) = {tev::StrCache("thing_of_a_later_story"), 2};
        p.m_known_tokens = {tev::StrCache("grass"), tev::StrCache("token_of_a_later_story")};
        p.set_tag("quest.9001.zone.state", 3);
    });
    const Bytes saved = read_file(run.cfg());
    ASSERT_TRUE(run.start()) << "no window: " << read_text(run.err);
    ReportedScreen s;
    ASSERT_TRUE(run.reach("title", "dialogs.main", s));
    EXPECT_EQ(run.close(), 0) << run.trail();
    EXPECT_NE(read_text(run.err).find("Profile \"Ann\": unknown room 9001 kept."), std::string::npos) << run.trail();
    EXPECT_EQ(read_file(run.cfg()), saved);
}

// The per-user folder becomes a tmpfs of one page in a mount namespace of the program's own: the
// lock file takes the page, and every save then finds the disk full.
bool full_personal_folder(const std::string& xdg)
{
    const std::string personal = xdg + "/velmora/brindlewood";
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    } else if (unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", personal.c_str(), "tmpfs", 0, "size=4k,mode=0700") == 0;
}

TEST(Progress, AFullPerUserFolderIsToldAtTheFailedSaveAndTheRunEndsWithTwo)
{
    ProgramRun run;
    ASSERT_TRUE(run.start(BRINDLEWOOD_EXE, full_personal_folder)) << "no window: " << read_text(run.err);
    ReportedScreen s;
    // The first player is saved as soon as it is made: the save fails, and the player is told.
    ASSERT_TRUE(run.reach("title", "dialogs.new_profile", s));
    ASSERT_NO_FATAL_FAILURE(run.press(s, "ok"));
    ASSERT_TRUE(run.reach("title", "dialogs.save_failed", s));
    ASSERT_NO_FATAL_FAILURE(run.press(s, "ok"));
    // The game goes on.
    ASSERT_TRUE(run.reach("title", "dialogs.main", s));
    EXPECT_EQ(run.close(), 2) << run.trail();
    EXPECT_NE(read_text(run.err).find("No space left on device"), std::string::npos) << run.trail();
}

// Without the rights of root over files, which would read a file of mode 000 all the same.
bool without_file_rights(const std::string&)
{
    return geteuid() != 0 ||
           (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0 &&
            prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) == 0);
}

TEST(Progress, AProfileFileThatMayNotBeReadIsNamedAndLeftInPlace)
{
    ProgramRun run;
    save_player(run.cfg());
    const Bytes saved = read_file(run.cfg());
    fs::permissions(run.cfg(), fs::perms::none);
    ASSERT_TRUE(run.start(BRINDLEWOOD_EXE, without_file_rights)) << "no window: " << read_text(run.err);
    ReportedScreen s;
    ASSERT_TRUE(run.reach("title", "dialogs.profile_unreadable", s));
    const std::string text = read_text(run.err);
    EXPECT_NE(text.find("The profile file \"" + run.cfg().string() + "\" could not be read (Permission denied)"),
              std::string::npos)
        << run.trail();
    ASSERT_NO_FATAL_FAILURE(run.press(s, "ok"));
    ASSERT_TRUE(run.reach("title", "dialogs.new_profile", s));
    ASSERT_NO_FATAL_FAILURE(run.press(s, "ok"));
    ASSERT_TRUE(run.reach("title", "dialogs.main", s));
    EXPECT_EQ(run.close(), 0) << run.trail();
    fs::permissions(run.cfg(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(read_file(run.cfg()), saved);
    EXPECT_FALSE(fs::exists(run.personal / "game.cfg.broken"));
}

// A first save killed while it wrote saved nothing: the next start is a first start, with no
// notice and nothing left of the part.
TEST(Progress, APartOfAFirstSaveIsNeitherTakenNorTold)
{
    ProgramRun run;
    save_player(run.cfg());
    Bytes part = read_file(run.cfg());
    part.resize(part.size() - 2); // killed while writing the current name
    fs::remove(run.cfg());
    std::ofstream(run.personal / "game.cfg.temp", std::ios::binary)
        .write(reinterpret_cast<const char*>(part.data()), std::streamsize(part.size()));
    ASSERT_TRUE(run.start()) << "no window: " << read_text(run.err);
    ReportedScreen s;
    ASSERT_TRUE(run.reach("title", "dialogs.new_profile", s));
    EXPECT_FALSE(fs::exists(run.personal / "game.cfg.broken"));
    EXPECT_FALSE(fs::exists(run.personal / "game.cfg.temp"));
    for (const std::string& line : run.lines->seen)
        EXPECT_EQ(line.find("dialogs.profile_broken"), std::string::npos) << line;
    ASSERT_NO_FATAL_FAILURE(run.press(s, "ok"));
    ASSERT_TRUE(run.reach("title", "dialogs.main", s));
    EXPECT_EQ(run.close(), 0) << run.trail();
    tev::ProfileManager saved;
    ASSERT_EQ(saved.load(run.cfg().string()), tev::ProfileManager::lr_read) << run.trail();
    EXPECT_EQ(saved.m_current_name, "Player");
}

// The castle's mission without its board, or without the sound its start plays: told on the map,
// where the player stays, the game going on to a normal end with the profile as it was.
TEST(Progress, AStoryMissionWithoutItsBoardOrASoundIsToldAndThePlayerStaysOnTheMap)
{
    const struct {
        const char* folder;
        const char* file;
        const char* named;
    } cases[] = {
        {"maps", "maps/m7.map", "map \"maps/m7.map\""},
        {"data", "data/field/sounds/swoosh.wav", "file \"data/field/sounds/swoosh.wav\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ProgramRun run;
        save_player(run.cfg());
        const fs::path exe = program_copy(run.tmp.path() / "bin", {c.folder});
        fs::remove(run.tmp.path() / "bin" / c.file);
        ASSERT_TRUE(run.start(exe.string())) << "no window: " << read_text(run.err);
        ReportedScreen s;
        ASSERT_TRUE(run.reach("title", "dialogs.main", s));
        ASSERT_NO_FATAL_FAILURE(run.press(s, "play"));
        ASSERT_TRUE(run.reach("map", "-", s));
        tev::ProfileManager before;
        ASSERT_EQ(before.load(run.cfg().string()), 0);
        ASSERT_NO_FATAL_FAILURE(run.press(s, "room7"));
        ASSERT_TRUE(run.reach("map", "dialogs.level_unplayable", s));
        const std::string text = read_text(run.err);
        EXPECT_NE(text.find(std::string("Level 7 cannot be played: ") + c.named + ": "), std::string::npos)
            << run.trail();
        ASSERT_NO_FATAL_FAILURE(run.press(s, "ok"));
        ASSERT_TRUE(run.reach("map", "-", s));
        EXPECT_EQ(run.close(), 0) << run.trail();

        tev::ProfileManager after;
        ASSERT_EQ(after.load(run.cfg().string()), 0);
        const tev::Profile* was = before.find("Ann");
        const tev::Profile* is = after.find("Ann");
        ASSERT_TRUE(was && is);
        EXPECT_EQ(is->m_rooms, was->m_rooms);
        EXPECT_EQ(is->m_current_room, was->m_current_room);
        EXPECT_EQ(is->m_tags, was->m_tags);
        EXPECT_EQ(is->m_saved_level, was->m_saved_level);
        EXPECT_EQ(is->m_gold, was->m_gold);
    }
}

// The castle's mission won with a picture of its room gone: the win is in game.cfg, the player is
// told that the room cannot be entered and stays on the map, and the game goes on to a normal end.
// The board is one that is won as soon as it is played (it has no plates), written into the
// program folder by the level writer.
TEST(Progress, AWonMissionIsKeptWhenAPictureOfItsRoomIsMissing)
{
    ProgramRun run;
    save_player(run.cfg());
    const fs::path bin = run.tmp.path() / "bin";
    const fs::path exe = program_copy(bin, {"maps", "data"});
    ASSERT_TRUE(fs::remove(bin / "data" / "locations" / "art" / "locations" / "loc7" / "sign.png"));
    const fs::path level = run.tmp.path() / "m7.level";
    {
        std::ofstream out(level);
        for (int row = 0; row < 6; ++row)
            out << "row . . . . . .\n";
    }
    // A link to the built program's own map: the writer would write through it.
    fs::remove(bin / "maps" / "m7.map");
    const std::string write =
        std::string("\"") + TEV_LEVELGEN + "\" \"" + bin.string() + "\" \"" + level.string() + "\" >/dev/null 2>&1";
    ASSERT_EQ(std::system(write.c_str()), 0);
    ASSERT_TRUE(fs::exists(bin / "maps" / "m7.map"));

    ASSERT_TRUE(run.start(exe.string())) << "no window: " << read_text(run.err);
    ReportedScreen s;
    ASSERT_TRUE(run.reach("title", "dialogs.main", s));
    ASSERT_NO_FATAL_FAILURE(run.press(s, "play"));
    ASSERT_TRUE(run.reach("map", "-", s));
    ASSERT_NO_FATAL_FAILURE(run.press(s, "room7"));
    ASSERT_TRUE(run.reach("map", "dialogs.level_unplayable", s));
    const std::string text = read_text(run.err);
    const std::string told_line = "Location 7 cannot be entered: file \"data/locations/art/locations/loc7/sign.png\": ";
    EXPECT_NE(text.find(told_line), std::string::npos) << run.trail();
    tev::ProfileManager told;
    ASSERT_EQ(told.load(run.cfg().string()), 0);
    const tev::Profile* won = told.find("Ann");
    ASSERT_TRUE(won);
    EXPECT_TRUE(won->m_rooms.count(7) && won->m_rooms.at(7));
    EXPECT_EQ(won->m_current_room, 7);
    ASSERT_NO_FATAL_FAILURE(run.press(s, "ok"));
    ASSERT_TRUE(run.reach("map", "-", s));
    EXPECT_EQ(run.close(), 0) << run.trail();

    tev::ProfileManager after;
    ASSERT_EQ(after.load(run.cfg().string()), 0);
    const tev::Profile* is = after.find("Ann");
    ASSERT_TRUE(is);
    EXPECT_TRUE(is->m_rooms.count(7) && is->m_rooms.at(7));
    EXPECT_EQ(is->m_current_room, 7);
    EXPECT_FALSE(is->m_in_location);
}

// The story's final talk, as a player reading at their own pace meets it: resumed at home with the
// family together again, the talk runs phrase by phrase, one click each; its last line stays on
// screen through a long wait with no input, and only the click on it ends the story (the game
// then goes back to the title, and the player's game is over).
TEST(Progress, TheFinalTalksLastLineWaitsForItsClick)
{
    ProgramRun run;
    save_player(run.cfg(), [](tev::Profile& ann) {
        ann.m_tags["quest.gabriel"] = 1;
        ann.room_opened(tev::Quest::home_room) = true;
        ann.m_current_room = tev::Quest::home_room;
        ann.m_in_location = true;
    });
    ASSERT_TRUE(run.start()) << "no window: " << read_text(run.err);
    ReportedScreen s;
    ASSERT_TRUE(run.reach("title", "dialogs.main", s));
    ASSERT_NO_FATAL_FAILURE(run.press(s, "play"));
    ASSERT_TRUE(run.reach("location", "dialogs.talk", s));
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(run.x->display(), run.window, &a));
    const std::pair<int, int> middle{a.width / 2, a.height / 2};
    // Four of the five lines clicked away; each click reaches the waiting talk at once.
    for (int line = 1; line <= 4; ++line) {
        std::this_thread::sleep_for(700ms);
        click(run.server.display(), run.window, middle);
    }
    // The last line: the screen stays as it is, the talk waiting for the player.
    EXPECT_FALSE(run.lines->next(run.child.pid, s, 6s)) << "the screen changed by itself: " << s.line << run.trail();
    click(run.server.display(), run.window, middle);
    ASSERT_TRUE(run.reach("title", "dialogs.main", s));
    EXPECT_EQ(run.close(), 0) << run.trail();
    tev::ProfileManager after;
    ASSERT_EQ(after.load(run.cfg().string()), 0);
    const tev::Profile* ann = after.find("Ann");
    ASSERT_TRUE(ann);
    EXPECT_FALSE(ann->game_started());
}

} // namespace
