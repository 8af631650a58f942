// The match-3 screen as the program ships it, on the OpenGL device (Mesa, offscreen), in the last
// minute of a timed level: the clock's sector in the colour of its end ramp, its hand at the
// sector's end, and the informers' numbers beside the board.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/sound/audio.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/textsprite.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/field/field.h"
#include "game/screens/gameframe.h"
#include "game/service/game.h"
#include "tests/engine/render/gltest.h"
#include "tests/engine/ui/programfile.h"
#include "tests/engine/ui/readingcursor.h"
#include "tests/game/screens/programscreen.h"
#include "tests/game/screens/screengl.h"
#include "tests/support/uitest.h"

namespace tev::test {
namespace {

constexpr float pi = 3.14159265358979f;

class GameScreenGlTest : public ProgramScreenGlTest<GameFrame> {
protected:
    // The toolkit's base nodes, the arrow the game screen's cursors are drawn with among them; the
    // story's records, whose mission 101 the screen plays.
    void SetUp() override
    {
        set_up(program_file("data/skin/ui/ui.sdt"), "gamewin");
        attach(program_file("skin/game/story.sdt"));
    }
};

// The pixels in the rectangle near the informers' text colour, (1, 0.95, 0.8).
int text_pixels(const std::vector<u32>& shot, int left, int top, int width, int height)
{
    int n = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            const u32 c = shot[std::size_t(y) * 1024 + std::size_t(x)];
            n += ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 185 && (c & 0xFF) > 150;
        }
    return n;
}

TEST_F(GameScreenGlTest, InTheLastMinuteTheClockShowsItsEndRampAndTheHandAndTheInformersTheirNumbers)
{
    start_screen([this] {
        profile.m_game_kind = gk_normal;
        profile.m_rate = 100;
    });

    // The story's mission 101: a normal level on its own board.
    frame = SharedPtr<GameFrame>(new GameFrame(101, nullptr, true, CIIndependent(SkinPath("frames.game_frame"))));
    manager->push(FrameFade(), frame);
    ui->on_mouse_move({1020, 380});
    for (int t = 0; t < 10000 && frame->field()->m_state != gs_play; t += 10)
        Mainframe::instance()->wait(10);
    Field& field = *frame->field();
    ASSERT_EQ(field.m_state, 2) << "the level did not start";
    ASSERT_TRUE(frame->timed_game());

    // The powerup clock's second five seconds (its informer's flash played out), and a minute left.
    field.m_bonus_time = 9000;
    Mainframe::instance()->wait(1000);
    ASSERT_GE(field.m_bonus_time, 5000);
    ASSERT_LT(field.m_bonus_time, 10000);
    field.m_elapsed = field.time_limit(false) - 60000;
    ASSERT_EQ(frame->remaining_time(), 60000);
    SharedPtr<ReadingCursor> reader = install_reading_cursor(*frame);
    std::vector<u32> shot;
    reader->on_drawn = [&] { shot = read({0, 0, 1024, 768}); };
    ui->draw();
    ASSERT_EQ(shot.size(), 1024u * 768u);
    EXPECT_TRUE(keep_shot(shot, "game_frame_clock.png"));
    const auto at = [&](int x, int y) { return shot[std::size_t(y) * 1024 + std::size_t(x)] | 0xFF000000u; };

    // A tenth of the dial: six ticks, the sector from 12 o'clock towards 9 o'clock round the
    // clock's centre (92, 132), in the end ramp's colour 60 % of the way from its start.
    EXPECT_EQ(GameFrame::clock_tick_count(60000), 6);
    Sprite* hand = frame->clock_front()->find(StrCache("arrow"), false);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->world_position(), Vector2<float>(92.0f, 132.0f));
    // The sector's texture is the glow, its middle on the centre, one texel a pixel. Pixel (89, 120)
    // lies 12 degrees into the sector, on the glow's texel (29, 20); its mirror (94, 120) shows the
    // dial alone.
    const u32 texel = program_texel("data/images/field/glow.png", 29, 20);
    const float start[4] = {0.9f, 0.8f, 0.2f, 0.7f}, end[4] = {0.9f, 0.2f, 0.1f, 0.8f};
    float ramp[4];
    for (int i = 0; i < 4; ++i)
        ramp[i] = start[i] + (end[i] - start[i]) * 0.6f;
    const u32 tinted = tint(texel, ramp[0], ramp[1], ramp[2]) & 0x00FFFFFFu;
    const u32 alpha = u32(std::lround(float(texel >> 24) * ramp[3]));
    const u32 dial = at(94, 120);
    EXPECT_THAT(at(89, 120), NearColor(over(tinted | alpha << 24, dial), 6));
    EXPECT_THAT(at(89, 120), testing::Not(NearColor(dial, 10)));
    // Past the sector's end (58 degrees left of 12 o'clock) the dial shows alone, as on the right.
    EXPECT_THAT(at(81, 125), NearColor(at(102, 125), 3));
    // (87, 144) is below the centre, past 9 o'clock: no sector either.
    EXPECT_THAT(at(87, 144), NearColor(at(96, 144), 3));

    // The hand at 2π − 6 × 6°: brightest along the ray of the sector's end, of all sixty ticks.
    EXPECT_FLOAT_EQ(hand->rotation(), 2.0f * pi - 6.0f * pi / 30.0f);
    int brightest = -1;
    int best = -1;
    for (int k = 0; k < 60; ++k) {
        int sum = 0;
        for (int r = 20; r <= 40; r += 2) {
            const float a = float(k) * pi / 30.0f;
            const u32 c = at(int(std::floor(92.0f - std::sin(a) * float(r))), int(std::floor(132.0f - std::cos(a) * float(r))));
            sum += int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF);
        }
        if (sum > best) {
            best = sum;
            brightest = k;
        }
    }
    EXPECT_EQ(brightest, 6);

    // The informers: the plates left and the powerup clock's second five seconds, each number in
    // its text; the others (no blocks, ice or gloom left to count, no fighters) are hidden. Shown ones draw their
    // number in the text colour in their box (48 x 32 from x = 300 + 52 i, y = 724), hidden ones
    // nothing.
    const std::vector<int> shown_informers{0, 4};
    for (int i = 0; i < GameFrame::informer_count; ++i) {
        SCOPED_TRACE(i);
        const GameFrame::Informer& informer = frame->informers()[std::size_t(i)];
        ASSERT_TRUE(informer.control);
        const bool shown = std::find(shown_informers.begin(), shown_informers.end(), i) != shown_informers.end();
        EXPECT_EQ(informer.control->is_shown(), shown);
        EXPECT_EQ(informer.control->vars().at("number"), std::to_string(frame->informer_value(i)));
        auto* text = dynamic_cast<TextSprite*>(informer.control->sprite().get());
        ASSERT_NE(text, nullptr);
        const int pixels = text_pixels(shot, 300 + 52 * i, 724, 48, 32);
        if (shown) {
            const std::string number = std::to_string(frame->informer_value(i));
            EXPECT_EQ(text->display_text(), std::u16string(number.begin(), number.end()));
            EXPECT_GT(pixels, 10);
        } else {
            EXPECT_EQ(pixels, 0);
        }
    }
    EXPECT_EQ(frame->informer_value(4), 2);
    EXPECT_EQ(frame->informer_value(0), field.count_plates());
    EXPECT_GT(field.count_plates(), 0);

    manager->pop(nullptr, FrameFade());
    manager->detach_from_parent();
    Mainframe::instance()->unregister_service(ui);
}

} // namespace
} // namespace tev::test
