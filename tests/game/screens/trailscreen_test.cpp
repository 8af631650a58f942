// A trail board larger than the screen's part left to it, as the program ships it, on the OpenGL
// device (Mesa, offscreen): the board shows only in its place, below the gold and the title, right
// of the powerups, above the clock and the informers. Kept as pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"
#include "game/field/field.h"
#include "game/field/head.h"
#include "game/screens/gameframe.h"
#include "tests/engine/ui/readingcursor.h"
#include "tests/game/screens/programscreen.h"

namespace tev::test {
namespace {

class TrailScreenGlTest : public ProgramScreenGlTest<GameFrame> {
protected:
    void SetUp() override
    {
        set_up(program_file("data/skin/ui/ui.sdt"), "trailwin");
        attach(program_file("skin/game/story.sdt"));
    }
};

// Mission 1300's board is 15 x 11 cells, its road from the left of the bottom row up and to the
// right of the top. At the level's start and with the view two cells past the road's end, the
// screen outside the board's place is as it is with the board clipped away, and inside it the
// board shows.
TEST_F(TrailScreenGlTest, TheBoardShowsOnlyInItsPlaceAtTheStartAndAtTheRoadsEnd)
{
    start_screen([this] {
        profile.m_game_kind = gk_normal;
        profile.m_rate = 100;
    });
    frame = SharedPtr<GameFrame>(new GameFrame(1300, nullptr, true, CIIndependent(SkinPath("frames.game_frame"))));
    manager->push(FrameFade(), frame);
    ui->on_mouse_move({1020, 740});
    for (int t = 0; t < 10000 && frame->field()->m_state != gs_play; t += 10)
        Mainframe::instance()->wait(10);
    Field& field = *frame->field();
    ASSERT_EQ(field.m_state, 2) << "the level did not start";
    ASSERT_EQ(field.m_rules, gr_trail);
    ASSERT_EQ(field.m_size, Vector2<int>(15, 11));
    EXPECT_EQ(field.m_place, Field::board_place);
    const SharedPtr<Head> head = field.m_head.lock();
    ASSERT_TRUE(head);

    SharedPtr<ReadingCursor> reader = install_reading_cursor(*frame);
    std::vector<u32> shot;
    reader->on_drawn = [&] { shot = read({0, 0, 1024, 768}); };
    const auto take = [&] {
        shot.clear();
        ui->draw();
        return shot;
    };
    struct View {
        const char* name;
        Vector2<float> point;
    };
    // The road ends at (10, 2), heading right.
    const View views[] = {{"smoke/trail-board-start.png", field.m_view_point},
                          {"smoke/trail-board-road-end.png", Field::cell_to_pixel({12, 2}) - Field::screen_centre}};
    EXPECT_EQ(field.m_road_end, Vector2<int>(10, 2));
    for (const View& view : views) {
        SCOPED_TRACE(view.name);
        field.set_view_point(view.point);
        const std::vector<u32> board = take();
        ASSERT_EQ(board.size(), 1024u * 768u);
        EXPECT_TRUE(keep_shot(board, view.name));
        field.set_place({0.0f, 0.0f, 1.0f, 1.0f});
        const std::vector<u32> bare = take();
        field.set_place(Field::board_place);
        ASSERT_EQ(bare.size(), board.size());
        int outside = 0, inside = 0, shown = 0;
        for (int y = 1; y < 768; ++y)
            for (int x = 1; x < 1024; ++x) {
                const std::size_t i = std::size_t(y) * 1024 + std::size_t(x);
                const bool differs = (board[i] & 0xFFFFFFu) != (bare[i] & 0xFFFFFFu);
                if (Field::board_place.contains(Vector2<float>(float(x), float(y)))) {
                    ++inside;
                    shown += differs ? 1 : 0;
                } else {
                    outside += differs ? 1 : 0;
                }
            }
        EXPECT_EQ(outside, 0) << "pixels of the board outside its place";
        EXPECT_GT(shown, inside / 5) << "the board shows in its place";
    }

    manager->pop(nullptr, FrameFade());
    manager->detach_from_parent();
    Mainframe::instance()->unregister_service(ui);
}

} // namespace
} // namespace tev::test
