// The resource groups: the base group behind the first frames, the game folders and the locations
// by the highest opened room level, a story scene's files; each loaded behind the load frame. The
// register is tests/data/groups.reg, over small pictures the test writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/texture.h"
#include "engine/res/filesource.h"
#include "engine/res/res.h"
#include "game/data/profile.h"
#include "game/data/quest.h"
#include "game/data/questdata.h"
#include "game/service/resourcegroups.h"
#include "tests/game/service/servicetest.h"
#include "tests/support/imagefiles.h"
#include "tests/support/logcapture.h"
#include "tests/support/thrown.h"

namespace tev::test {
namespace {

// Checks which pictures the game's resource groups load and drop as the opened rooms, the scene
// number and the frame stack change. The fixture writes a picture for each name in the register
// and starts the game with one frame on the stack. A test then alters the profile's rooms,
// `usable` or the game's `m_scene` and calls update(), which compares what is loaded before and
// after the game's own update_resources(). The last test needs no game and calls the name rules
// directly.
class Groups : public GameServiceTest {
protected:
    void SetUp() override
    {
        GameServiceTest::SetUp();
        // Makes the test's own folder a resource root, so register names such as
        // data/images/base.png resolve to the pictures written below.
        Res::instance()->add_source(2, SharedPtr<ResSource>(new FileResSource(FilePath(dir.path().string() + "/"))));
        std::ifstream in(std::string(TEV_TEST_DATA_DIR) + "/groups.reg");
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("RES \"", 0) != 0)
                continue;
            // The name starts at index 5, after RES and the opening quote. For
            // data/images/base.png the closing quote is at 25, so 25 - 5 = 20 characters are
            // taken.
            const std::string name = line.substr(5, line.find('"', 5) - 5);
            names.push_back(name);
            picture(name);
        }
        std::filesystem::copy_file(std::string(TEV_TEST_DATA_DIR) + "/groups.reg", dir.path() / "groups.reg");
        Res::instance()->read_register(FilePath("groups.reg"));

        GameData::load();
        profile.activate();
        start_game();
        // Locations in `usable` have something left to do.
        GameData::quest().scripts().push_back(
            QuestScript{"usable", [this](Quest*, QuestState*, int code, QuestData* data) {
                            // The code tells what `data` points to, so the cast holds only after
                            // this check.
                            if (code == qc_location_usable) {
                                auto* query = static_cast<QDLocationUsable*>(data);
                                // `usable` is read at each query, so a test can change it between
                                // two updates.
                                query->m_usable = usable.count(query->m_location) > 0;
                            }
                        }});
        GameData::quest().start(nullptr);
        // A frame on the stack: past the first frames.
        game().frame_manager().push(FrameFade(), SharedPtr<Frame>(new Frame(nullptr)));
    }

    void picture(const std::string& name)
    {
        const std::filesystem::path file = dir.path() / name;
        std::filesystem::create_directories(file.parent_path());
        // The bytes are TGA whatever extension the name carries.
        const std::vector<std::uint8_t> bytes = tga_file(2, 2, std::vector<std::uint32_t>(4, 0xFF808080));
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Sees only the names collected from groups.reg. The locked reference is released at once, so
    // asking keeps no texture alive.
    std::set<std::string> loaded() const
    {
        std::set<std::string> out;
        for (const std::string& name : names)
            if (Res::instance()->find_record(ResKey(rtti::TypeName<Texture>::get(), ResID(name))).lock())
                out.insert(name);
        return out;
    }

    // With `opened` false the room keeps its entry in the profile, marked closed.
    void open(std::initializer_list<int> rooms, bool opened = true)
    {
        for (int room : rooms)
            profile.m_rooms[room] = opened;
    }

    // Runs the groups, noting the names loaded and dropped meanwhile and whether a load frame came.
    struct Run {
        std::set<std::string> loaded, dropped;
        bool load_frame = false;
    };
    Run update()
    {
        const std::set<std::string> before = loaded();
        Run run;
        const std::size_t frames = game().frame_manager().frame_count();
        // The load frame is gone again once the update returns, so a periodic task watches the
        // frame count while the update runs.
        mainframe().add_task(
            [&] {
                if (game().frame_manager().frame_count() > frames)
                    run.load_frame = true;
            },
            owner_id(this), 1, Mainframe::periodic);
        game().update_resources();
        // The task refers to locals of this call and must be removed before they go out of scope.
        mainframe().remove_task(owner_id(this));
        const std::set<std::string> after = loaded();
        for (const std::string& n : after)
            if (!before.count(n))
                run.loaded.insert(n);
        for (const std::string& n : before)
            if (!after.count(n))
                run.dropped.insert(n);
        return run;
    }

    std::vector<std::string> names;
    std::set<int> usable{1, 5, 7, 12};
    Profile profile;
};

using Names = std::set<std::string>;

TEST_F(Groups, TheLevelGroupsLoadEachLevelOnceAndDropOnlyWhenTheLevelFalls)
{
    // The level becomes 5, so locations 7 and 12 stay out although they are usable.
    open({1, 5});
    Run first = update();
    EXPECT_TRUE(first.load_frame);
    EXPECT_EQ(
        first.loaded,
        (Names{"data/cursors/hand.png", "data/effects/spark.png", "data/field/grid.png", "data/iface/match/panel.png",
               "data/talks/elder.png", "data/locations/loc1/room.png", "data/locations/loc5/room.png"}));
    EXPECT_EQ(game().m_loaded_level, 5);
    EXPECT_TRUE(game().m_groups_loaded);

    // The same level again: nothing loaded, nothing dropped, no load frame.
    LogCapture res("res");
    Run again = update();
    EXPECT_FALSE(again.load_frame);
    EXPECT_TRUE(again.loaded.empty());
    EXPECT_TRUE(again.dropped.empty());
    EXPECT_FALSE(res.contains("Loading")) << res.text();
    EXPECT_FALSE(res.contains("Unload complete")) << res.text();

    // Higher: only the new levels' locations, and only those with something left to do.
    usable.erase(12);
    // The level rises from 5 to 12 even though location 12 itself has nothing to load.
    open({7, 12});
    Run higher = update();
    EXPECT_EQ(higher.loaded, (Names{"data/locations/loc7/room.png"}));
    EXPECT_TRUE(higher.dropped.empty());
    EXPECT_EQ(game().m_loaded_level, 12);

    // Lower: the unload filter alone drops the locations with nothing left; the level is kept.
    usable.erase(5);
    // Rooms 1 and 5 remain open. Location 7 stays loaded because it is still usable, though its
    // room is closed again.
    open({7, 12}, false);
    Run lower = update();
    EXPECT_FALSE(lower.load_frame);
    EXPECT_TRUE(lower.loaded.empty());
    EXPECT_EQ(lower.dropped, (Names{"data/locations/loc5/room.png"}));
    EXPECT_EQ(game().m_loaded_level, 12);
}

TEST_F(Groups, AStorySceneLoadsTheNamesOfItsNumber)
{
    // The number is matched as a prefix of the folder name, so scene 0 takes both 0 and 01.
    game().m_scene = 0;
    EXPECT_EQ(update().loaded, (Names{"data/story/0/a.png", "data/story/01/b.png"}));
    // A level change drops the stories.
    game().m_scene = -1;
    open({1});
    EXPECT_EQ(update().dropped, (Names{"data/story/0/a.png", "data/story/01/b.png"}));
}

TEST_F(Groups, WithNoFrameTheBaseGroupLoadsWhatNoGroupNames)
{
    // Takes away the frame SetUp pushed, leaving the stack empty.
    game().frame_manager().pop(nullptr, FrameFade());
    EXPECT_EQ(update().loaded, (Names{"data/iface/other/panel.png", "data/images/base.png"}));
    EXPECT_FALSE(game().m_groups_loaded);
}

TEST_F(Groups, ALocationOfARoomTheGameDataLacksFailsTheLevelGroup)
{
    // The name is not added to `names`, so loaded() would not report it.
    picture("data/locations/loc44/room.png");
    std::ofstream(dir.path() / "more.reg") << "TYPE \"class tev::Texture\"\nRES \"data/locations/loc44/room.png\" 0\n";
    Res::instance()->read_register(FilePath("more.reg"));
    open({1});
    // Room 1 alone is opened, yet the registered name of location 44 is enough to make the update
    // throw.
    EXPECT_THAT(thrown_text([this] { game().update_resources(); }), testing::HasSubstr("No room found: 44"));
}

TEST(GroupNames, ALocationFileBelongsToTheRoomOfItsDigits)
{
    struct Case {
        const char* name;
        // -1 means the name is no location file; 0 means no digits follow loc.
        int room;
    };
    // Digits are read up to the first other character, so loc7b gives 7.
    for (const Case& c :
         {Case{"data/locations/loc12/room.sdb", 12}, Case{"data/locations/loc1/a.png", 1},
          Case{"data/locations/loc7b/a.png", 7}, Case{"data/locations/loc12b", 12}, Case{"data/locations/loc", 0},
          Case{"data/images/loc12/a.png", -1}, Case{"data/locations/other/a.png", -1}})
        EXPECT_EQ(groups::location_room(c.name), c.room) << c.name;
    EXPECT_TRUE(groups::in_story("data/story/12/a.spr", 1));
    EXPECT_FALSE(groups::in_story("data/story/2/a.spr", 1));
    EXPECT_TRUE(groups::in_base("data/iface/logo.png"));
    // The subfolder decides: quest is excluded here, while the register's
    // data/iface/other/panel.png counts as base.
    EXPECT_FALSE(groups::in_base("data/iface/quest/a.png"));
    EXPECT_FALSE(groups::in_base("data/locations/loc1/a.png"));
}

} // namespace
} // namespace tev::test
