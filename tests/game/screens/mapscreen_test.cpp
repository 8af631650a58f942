// The world map of a new game as the program ships it, on the OpenGL device (Mesa, offscreen): the
// player's mark on room 8 in its "fish" look, the castle (room 7) to be visited in its "center"
// look, and the completion gauge filled by its stage.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/sound/audio.h"
#include "engine/sprites/sprite.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/data/quest.h"
#include "game/data/questdata.h"
#include "game/screens/mapframe.h"
#include "game/service/game.h"
#include "tests/engine/render/gltest.h"
#include "tests/engine/ui/programfile.h"
#include "tests/engine/ui/readingcursor.h"
#include "tests/game/screens/programscreen.h"
#include "tests/game/screens/screengl.h"
#include "tests/support/uitest.h"

namespace tev::test {
namespace {

class MapGlTest : public ProgramScreenGlTest<MapFrame> {
protected:
    // The story's rooms and ways too, as the program attaches them after the authored documents.
    void SetUp() override
    {
        set_up(control_base_node, "mapwin");
        attach(program_file("skin/game/story.sdt"));
    }
};

TEST_F(MapGlTest, ANewGamesMapShowsThePlayerOnRoomEightTheRoomsToVisitAndTheGauge)
{
    // The map's music plays on the null output.
    start_screen();

    // The story's scripts are not part of this program: one of the test's own leaves work in
    // room 8's location, as a new game does, so that the room the player stands in is not finished.
    GameData::quest().scripts().push_back({"work", [](Quest*, QuestState*, int code, QuestData* data) {
                                               auto* query = code == qc_location_usable
                                                   ? static_cast<QDLocationUsable*>(data)
                                                   : nullptr;
                                               if (query && query->m_location == 8)
                                                   query->m_usable = true;
                                           }});
    frame = SharedPtr<MapFrame>(new MapFrame(CIIndependent(SkinPath("frames.map_frame"))));
    manager->push(FrameFade(), frame);
    // The mouse away from every room and the gauge.
    ui->on_mouse_move({1020, 700});
    Mainframe::instance()->wait(200);
    ASSERT_TRUE(frame->appear_effects()) << "the map has not started";
    SharedPtr<ReadingCursor> reader = install_reading_cursor(*frame);
    std::vector<u32> shot;
    reader->on_drawn = [&] { shot = read({0, 0, 1024, 768}); };
    const auto draw = [&] {
        shot.clear();
        ui->draw();
        EXPECT_EQ(shot.size(), 1024u * 768u);
        return shot;
    };
    const std::vector<u32> first = draw();
    ASSERT_EQ(first.size(), 1024u * 768u);
    EXPECT_TRUE(keep_shot(first, "map_frame.png"));
    const auto at = [](const std::vector<u32>& s, int x, int y) { return s[std::size_t(y) * 1024 + std::size_t(x)]; };

    // The player stands on room 8 (at (300, 380)); the castle, room 7, is reachable and new.
    EXPECT_EQ(profile.m_current_room, 8);
    ASSERT_EQ(GameData::quest().room_status(7), rs_reachable);
    Sprite& here = *frame->marks().at(8);
    Sprite& next = *frame->marks().at(7);
    EXPECT_EQ(here.state(StrCache("fish")), 1);
    EXPECT_EQ(here.state(StrCache("center")), 0);
    EXPECT_EQ(here.state(StrCache("fish_count")), 1) << "two tokens while the trap is not set";
    EXPECT_EQ(next.state(StrCache("center")), 1);
    EXPECT_EQ(next.state(StrCache("fish")), 0);

    // The fish look: the cyan token over room 8's point, its second token beside it, and no
    // bright centre; the centre look: room 7's point covered by the yellow dot, and no token.
    const u32 cyan = program_texel("data/images/gems/cyan.png", 32, 32);
    const u32 yellow = program_texel("data/images/gems/yellow.png", 32, 32);
    ASSERT_THAT(cyan, testing::Not(NearColor(yellow, 60)));
    // The token's middle (its picture's (32, 32)) at (300, 376); the second's at (316, 384).
    EXPECT_THAT(at(first, 300, 376), NearColor(cyan, 24));
    EXPECT_THAT(at(first, 316, 384), NearColor(tint(cyan, 0.8f, 0.9f, 1.0f), 24));
    const int next_x = int(next.position().x), next_y = int(next.position().y);
    EXPECT_THAT(at(first, next_x, next_y), NearColor(yellow, 24));
    EXPECT_THAT(at(first, next_x, next_y), testing::Not(NearColor(cyan, 60)));
    EXPECT_THAT(at(first, 300, 376), testing::Not(NearColor(yellow, 60)));

    // The gauge of a new game: its plate shown, no tenth filled.
    EXPECT_EQ(frame->sprite()->state(StrCache("progress")), 1);
    EXPECT_EQ(frame->shown_completion(), 0);
    EXPECT_EQ(frame->sprite()->state(StrCache("stage")), 0);

    // Half the story done reads 37 %: three tenths of the gauge (20 pixels each from x = 805, 12
    // high from y = 124) filled, the rest not.
    GameData::quest().scripts().push_back({"half", [](Quest*, QuestState*, int code, QuestData* data) {
                                               if (code != qc_get_completion)
                                                   return;
                                               auto* query = static_cast<QDGetCompletion*>(data);
                                               query->m_total = 3;
                                               query->m_done = 1;
                                           }});
    frame->refresh_map();
    EXPECT_EQ(frame->shown_completion(), 37);
    EXPECT_EQ(frame->sprite()->state(StrCache("stage")), 3);
    const std::vector<u32> half = draw();
    ASSERT_EQ(half.size(), 1024u * 768u);
    EXPECT_TRUE(keep_shot(half, "map_frame_gauge.png"));
    for (int tenth = 0; tenth < 10; ++tenth) {
        int changed = 0;
        for (int y = 124; y < 136; ++y)
            for (int x = 805 + 20 * tenth; x < 825 + 20 * tenth; ++x)
                changed += (at(half, x, y) & 0xFFFFFF) != (at(first, x, y) & 0xFFFFFF);
        if (tenth < 3)
            EXPECT_GT(changed, 10) << tenth;
        else
            EXPECT_EQ(changed, 0) << tenth;
    }
    // The rooms' marks stay as they were.
    EXPECT_THAT(at(half, 300, 376), NearColor(at(first, 300, 376), 2));
    EXPECT_THAT(at(half, next_x, next_y), NearColor(at(first, next_x, next_y), 2));

    manager->pop(nullptr, FrameFade());
    manager->detach_from_parent();
    Mainframe::instance()->unregister_service(ui);
}

} // namespace
} // namespace tev::test
