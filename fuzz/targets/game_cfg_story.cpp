// The profile file "game.cfg" checked against the game data of the built story, as the game's
// start does: the program folder's skin (the generated story among it) and its game data are read
// once; then each input is loaded as the game loads it. What the story does not know must come
// through the check as the file held it, the map must place the player in a room the story has,
// and a file that loads must save, load and save again to the same bytes.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/base/files.h"
#include "engine/res/res.h"
#include "engine/skin/skin.h"
#include "fuzz/fuzz.h"
#include "fuzz/gamecfg.h"
#include "fuzz/tempfolder.h"
#include "game/data/gamedata.h"
#include "game/data/profilemanager.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;

// The program folder: the build's own, or the one $TEV_FUZZ_PROGRAM_DIR names.
const std::string& program_dir()
{
    static const std::string dir = [] {
        const char* given = std::getenv("TEV_FUZZ_PROGRAM_DIR");
        return std::string(given && *given ? given : TEV_FUZZ_PROGRAM_DIR);
    }();
    return dir;
}

// A program folder without the story's game data would refuse every input as a game without it
// and test nothing: the run stops before the first input, naming the folder. That is an error of
// the run, not a finding: no crash is reported and no crash file is written (libFuzzer would write
// it into the working folder, which is the program folder while it is read). Nothing runs at exit:
// the services are half started and their memory is not a leak to report.
[[noreturn]] void no_story(const std::string& why)
{
    std::fprintf(stderr, "game_cfg_story: no game data of the story in the program folder %s: %s\n",
                 program_dir().c_str(), why.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

// The services read their root and documents from the working folder: the program folder while
// they start, then the replay's own again, so that inputs named relative to it are found.
const GameData& story_once()
{
    static const GameData* data = [] {
        const FilePath before = get_current_dir();
        if (!set_current_dir(FilePath(program_dir() + "/")))
            no_story("the folder cannot be entered");
        try {
            Mainframe::create();
            Res::start_service();
            Skin::start_service();
            require_generated_game_data();
            GameData::load();
        } catch (const std::exception& e) {
            no_story(e.what());
        }
        if (GameData::instance()->m_rooms.empty())
            no_story("its game data has no room");
        set_current_dir(before);
        return GameData::instance();
    }();
    return *data;
}

// Ids by their texts: an id the file holds without a text is a fresh unique value at every read.
template <class Ids>
std::vector<std::string> texts(const Ids& ids)
{
    std::vector<std::string> out;
    for (const auto& id : ids)
        out.push_back(id.str());
    return out;
}

std::vector<std::pair<std::string, int>> texts(const std::vector<Profile::Slot>& slots)
{
    std::vector<std::pair<std::string, int>> out;
    for (const Profile::Slot& slot : slots)
        out.emplace_back(slot.first.str(), slot.second);
    return out;
}

void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

bool run(const std::uint8_t* data, std::size_t size)
{
    const GameData& story = story_once();
    const std::string file = fuzz::write_work_file("game.cfg", data, size);
    ProfileManager first;
    if (first.load(file) != ProfileManager::lr_read) {
        remove_file(file + ".broken");
        return false;
    }
    std::vector<Profile> raw;
    try {
        fuzz::read_raw_profiles(data, size, &raw);
    } catch (const Exception&) {
        fail("the profile file loaded but its profiles do not read");
    }
    if (raw.size() != first.m_profiles.size())
        fail("the check changed the number of profiles");
    auto held = raw.begin();
    for (const Profile& p : first.m_profiles) {
        const Profile& was = *held++;
        if (p.m_rooms != was.m_rooms)
            fail("the check against the story changed the rooms");
        if (texts(p.m_tasks) != texts(was.m_tasks))
            fail("the check against the story changed the tasks");
        if (texts(p.m_slots) != texts(was.m_slots))
            fail("the check against the story changed the knapsack");
        if (texts(p.m_known_tokens) != texts(was.m_known_tokens))
            fail("the check against the story changed the token kinds");
        if (p.m_tags != was.m_tags)
            fail("the check against the story changed the tags");
        if (p.m_current_room != was.m_current_room)
            fail("the check against the story changed the current room");
        if (story.m_rooms.count(8) && !story.m_rooms.count(p.map_room(story)))
            fail("the map places the player in a room the story does not have");
        for (const Profile::Slot& slot : p.m_slots)
            p.has_thing(slot.first);
    }
    first.save();
    const std::vector<u8> once = fuzz::bytes_of_file(file);
    ProfileManager second;
    if (second.load(file) != ProfileManager::lr_read || (second.save(), fuzz::bytes_of_file(file)) != once)
        fail("a saved profile file did not load back the same");
    return true;
}

void seeds(fuzz::SeedSink& out)
{
    const GameData& story = story_once();
    ProfileManager m;
    m.select("Ann");
    Profile& ann = *m.m_current;
    ann.m_started = true;
    for (const auto& [id, room] : story.m_rooms)
        ann.room_opened(id) = id % 2 == 0;
    for (const auto& [id, task] : story.m_tasks)
        ann.add_task(id);
    int slot = 0;
    for (const auto& [id, thing] : story.m_things)
        ann.slot(slot++) = {id, 1};
    for (const auto& [id, cargo] : story.m_cargo)
        ann.m_known_tokens.insert(id);
    ann.m_current_room = story.m_rooms.empty() ? 8 : story.m_rooms.rbegin()->first;
    out.add("story.cfg", fuzz::saved_file(m, "seed0.cfg"));

    // Progress of a later story: rooms, tasks, things, tags and token kinds this one lacks.
    m.select("Bob");
    Profile& bob = *m.m_current;
    bob.m_started = true;
    bob.room_opened(9001) = true;
    bob.m_current_room = 9001;
    bob.add_task(StrCache("task_of_a_later_story"));
    bob.slot(0) = {StrCache("thing_of_a_later_story"), 2};
    bob.m_known_tokens.insert(StrCache("token_of_a_later_story"));
    bob.set_tag("quest.9001.zone.state", 3);
    out.add("later_story.cfg", fuzz::saved_file(m, "seed1.cfg"));
}

} // namespace

TEV_FUZZ_TARGET_INFO("game_cfg_story", true, seeds, fuzz::game_cfg_prefix_may_pass)

// The story is read before the first input, so that a folder without it ends the run at once.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::init_once();
    story_once();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    fuzz::guarded([&] { return run(data, size); });
    return 0;
}

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::game_blocks(); }
