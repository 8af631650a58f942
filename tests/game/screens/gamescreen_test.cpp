// The match-3 screen as the program ships it, on the OpenGL device (Mesa, offscreen), in the last
// minute of a timed level: the clock's sector in the colour of its end ramp, its hand at the
// sector's end, and the informers' pictures and numbers below the board; the clock and the
// informers inside the window and clear of every story board.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/skin/dictionary.h"
#include "engine/sound/audio.h"
#include "engine/sprites/imagesprite.h"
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
#include "tests/support/levelharness.h"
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

// Where a story board's cells stand on the screen: a trail's are drawn only in the board's place
// as its view moves; any other board has its middle at the screen's centre.
struct StoryBoard {
    std::string name;
    Rect<float> screen;
};

std::vector<StoryBoard> story_boards()
{
    std::vector<StoryBoard> boards;
    for (const auto& entry : std::filesystem::directory_iterator(TEV_STORY_BOARDS_DIR)) {
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A trail's board scrolls under the whole view.
        const bool trail = text.find("\nstart ") != std::string::npos || text.rfind("start ", 0) == 0;
        const Vector2<int> size = level_text_size(text);
        const float w = float(size.x) * Field::cell_size, h = float(size.y) * Field::cell_size;
        boards.push_back({entry.path().filename().string(),
                          trail ? Field::board_place
                                : Rect<float>(Field::screen_centre.x - w / 2, Field::screen_centre.y - h / 2, w, h)});
    }
    return boards;
}

bool overlaps(const Rect<float>& a, const Rect<float>& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool inside(const Rect<float>& r, const Rect<float>& outer)
{
    return r.x >= outer.x && r.y >= outer.y && r.x + r.width <= outer.x + outer.width && r.y + r.height <= outer.y + outer.height;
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
    // clock's centre (116, 690), in the end ramp's colour 60 % of the way from its start.
    EXPECT_EQ(GameFrame::clock_tick_count(60000), 6);
    Sprite* hand = frame->clock_front()->find(StrCache("arrow"), false);
    ASSERT_NE(hand, nullptr);
    const float cx = 116.0f, cy = 690.0f;
    EXPECT_EQ(hand->world_position(), Vector2<float>(cx, cy));
    // The sector's texture is the glow, its middle on the centre, one texel a pixel. Pixel (113, 678)
    // lies 12 degrees into the sector, on the glow's texel (29, 20); its mirror (118, 678) shows the
    // dial alone.
    const u32 texel = program_texel("data/images/field/glow.png", 29, 20);
    const float start[4] = {0.9f, 0.8f, 0.2f, 0.7f}, end[4] = {0.9f, 0.2f, 0.1f, 0.8f};
    float ramp[4];
    for (int i = 0; i < 4; ++i)
        ramp[i] = start[i] + (end[i] - start[i]) * 0.6f;
    const u32 tinted = tint(texel, ramp[0], ramp[1], ramp[2]) & 0x00FFFFFFu;
    const u32 alpha = u32(std::lround(float(texel >> 24) * ramp[3]));
    const u32 dial = at(118, 678);
    EXPECT_THAT(at(113, 678), NearColor(over(tinted | alpha << 24, dial), 6));
    EXPECT_THAT(at(113, 678), testing::Not(NearColor(dial, 10)));
    // Past the sector's end (58 degrees left of 12 o'clock) the dial shows alone, as on the right.
    EXPECT_THAT(at(105, 683), NearColor(at(126, 683), 3));
    // (111, 702) is below the centre, past 9 o'clock: no sector either.
    EXPECT_THAT(at(111, 702), NearColor(at(120, 702), 3));
    // The face is the drawn dial, not a glow: its rim and its minute ticks stand out crisply from
    // the dark face beside them.
    const auto bright = [](u32 c) { return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF); };
    EXPECT_GT(bright(at(116, 690 + 69)) - bright(at(116, 690 + 25)), 200) << "the rim below the centre";
    // The minutes' numbers: "5" below the centre, in the text colour.
    EXPECT_GT(text_pixels(shot, 104, 727, 24, 20), 5);

    // The hand at 2π − 6 × 6°: brightest along the ray of the sector's end, of all sixty ticks.
    EXPECT_FLOAT_EQ(hand->rotation(), 2.0f * pi - 6.0f * pi / 30.0f);
    int brightest = -1;
    int best = -1;
    for (int k = 0; k < 60; ++k) {
        int sum = 0;
        for (int r = 20; r <= 40; r += 2) {
            const float a = float(k) * pi / 30.0f;
            const u32 c = at(int(std::floor(cx - std::sin(a) * float(r))), int(std::floor(cy - std::cos(a) * float(r))));
            sum += int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF);
        }
        if (sum > best) {
            best = sum;
            brightest = k;
        }
    }
    EXPECT_EQ(brightest, 6);

    // The informers: the plates left and the powerup clock's second five seconds, each with its
    // picture and its number; the others (no blocks, ice or gloom left to count, no fighters) are
    // hidden. An informer is a box of 112 x 44 in the row at y = 648, the number on its right
    // (from x + 46) in the text colour; the goals and a duel's health and mana share the first
    // four places (x = 232 + 112 k), the powerup clock has the fifth.
    const std::vector<int> shown_informers{0, 4};
    const int place[GameFrame::informer_count] = {0, 1, 2, 3, 4, 0, 1, 2, 3};
    for (int i = 0; i < GameFrame::informer_count; ++i) {
        SCOPED_TRACE(i);
        const GameFrame::Informer& informer = frame->informers()[std::size_t(i)];
        ASSERT_TRUE(informer.control);
        const bool shown = std::find(shown_informers.begin(), shown_informers.end(), i) != shown_informers.end();
        EXPECT_EQ(informer.control->is_shown(), shown);
        EXPECT_EQ(informer.control->vars().at("number"), std::to_string(frame->informer_value(i)));
        ASSERT_NE(informer.control->sprite(), nullptr);
        auto* text = dynamic_cast<TextSprite*>(informer.control->sprite()->find(StrCache("number"), false));
        ASSERT_NE(text, nullptr);
        auto* picture = dynamic_cast<ImageSprite*>(informer.control->sprite()->find(StrCache("picture"), false));
        ASSERT_NE(picture, nullptr);
        EXPECT_NE(picture->texture().get(), nullptr) << "every informer has its picture";
        const int left = 232 + 112 * place[i];
        const int pixels = text_pixels(shot, left + 46, 648, 62, 44);
        if (shown) {
            const std::string number = std::to_string(frame->informer_value(i));
            EXPECT_EQ(text->display_text(), std::u16string(number.begin(), number.end()));
            EXPECT_GT(pixels, 10);
            // The picture is drawn: its box differs from the bare backing beside the number.
            EXPECT_THAT(at(left + 22, 670), testing::Not(NearColor(at(left + 100, 650), 20)));
        } else if (std::none_of(shown_informers.begin(), shown_informers.end(),
                                [&](int s) { return place[s] == place[i]; })) {
            EXPECT_EQ(pixels, 0);
        }
    }

    // The panels, the clock and every informer lie inside the window and clear of every story
    // board: the cells of a normal board or a duel, and a trail's whole place.
    const Rect<float> window(0, 0, 1024, 768);
    std::vector<std::pair<std::string, Rect<float>>> parts;
    const auto control_rect = [](const Control& c) {
        Vector2<int> at{0, 0};
        c.to_screen(at);
        return Rect<float>(float(at.x), float(at.y), float(c.size().x), float(c.size().y));
    };
    parts.emplace_back("main panel", control_rect(frame->main_panel()));
    for (const auto& [p, indicator] : frame->powerups().indicators())
        parts.emplace_back("powerup indicator " + std::to_string(int(p)), control_rect(*indicator));
    auto* back = dynamic_cast<ImageSprite*>(frame->clock_back().get());
    ASSERT_NE(back, nullptr);
    parts.emplace_back("clock", Rect<float>(back->position().x, back->position().y, back->size().x, back->size().y));
    for (int i = 0; i < GameFrame::informer_count; ++i) {
        const Control& c = *frame->informers()[std::size_t(i)].control;
        parts.emplace_back("informer " + std::to_string(i),
                           Rect<float>(float(c.position().x), float(c.position().y), float(c.size().x), float(c.size().y)));
    }
    const std::vector<StoryBoard> boards = story_boards();
    ASSERT_GT(boards.size(), 50u);
    for (const auto& [what, rect] : parts) {
        EXPECT_TRUE(inside(rect, window)) << what;
        for (const StoryBoard& board : boards)
            EXPECT_FALSE(overlaps(rect, board.screen)) << what << " over " << board.name;
    }
    // Mission 101's own board, as the field placed it.
    const Rect<float> played(-Field::cell_size / 2 - field.m_view_point.x, -Field::cell_size / 2 - field.m_view_point.y,
                             float(field.m_size.x) * Field::cell_size, float(field.m_size.y) * Field::cell_size);
    for (const auto& [what, rect] : parts)
        EXPECT_FALSE(overlaps(rect, played)) << what;

    EXPECT_EQ(frame->informer_value(4), 2);
    EXPECT_EQ(frame->informer_value(0), field.count_plates());
    EXPECT_GT(field.count_plates(), 0);

    manager->pop(nullptr, FrameFade());
    manager->detach_from_parent();
    Mainframe::instance()->unregister_service(ui);
}

// A won board's banner stands inside the window, centred over the board.
TEST_F(GameScreenGlTest, AWonBoardShowsItsBannerInsideTheWindow)
{
    start_screen([this] {
        profile.m_game_kind = gk_normal;
        profile.m_rate = 100;
    });
    // The words as the game shows them, for the kept picture.
    std::vector<ResHandle<Dictionary>> words;
    for (const char* file : {"skin/main/story__en.xml", "skin/main/dic__en.xml"}) {
        words.emplace_back(FilePath(file));
        ASSERT_NE(words.back().get(), nullptr) << file;
        words.back()->make_current();
    }
    frame = SharedPtr<GameFrame>(new GameFrame(101, nullptr, true, CIIndependent(SkinPath("frames.game_frame"))));
    manager->push(FrameFade(), frame);
    for (int t = 0; t < 10000 && frame->field()->m_state != gs_play; t += 10)
        Mainframe::instance()->wait(10);
    ASSERT_EQ(frame->field()->m_state, 2) << "the level did not start";
    // The win's effect holds the main loop in a wait of its own: the banner is looked at inside
    // it, half a second in, corner to corner on the screen, and kept as a picture.
    std::optional<std::pair<Vector2<float>, Vector2<float>>> banner;
    ui->on_mouse_move({1020, 380});
    std::vector<u32> shot;
    Mainframe::instance()->add_task(
        [&] {
            for (const SharedPtr<Sprite>& effect : frame->layer().children()) {
                auto* text = dynamic_cast<TextSprite*>(effect ? effect->find(StrCache("text"), false) : nullptr);
                if (!text || text->text() != "{#outcome.victory}")
                    continue;
                const Rect<float> r = text->local_rect();
                banner.emplace(text->world_matrix().transform_point({r.x, r.y}),
                               text->world_matrix().transform_point({r.x + r.width, r.y + r.height}));
            }
            SharedPtr<ReadingCursor> reader = install_reading_cursor(*frame);
            reader->on_drawn = [&] { shot = read({0, 0, 1024, 768}); };
            ui->draw();
            reader->on_drawn = nullptr;
        },
        owner_id(&banner), 500, Mainframe::run_once);
    frame->field()->force_win();
    for (int t = 0; t < 5000 && !banner; t += 10)
        Mainframe::instance()->wait(10);
    ASSERT_TRUE(banner) << "no victory banner";
    const auto [a, b] = *banner;
    EXPECT_TRUE(inside(Rect<float>(a.x, a.y, b.x - a.x, b.y - a.y), Rect<float>(0, 0, 1024, 768)))
        << a.x << "," << a.y << " " << b.x << "," << b.y;
    EXPECT_NEAR((a.x + b.x) / 2, 512.0f, 2.0f);
    ASSERT_EQ(shot.size(), 1024u * 768u);
    EXPECT_TRUE(keep_shot(shot, "smoke/board-won-banner.png"));

    manager->pop(nullptr, FrameFade());
    manager->detach_from_parent();
    Mainframe::instance()->unregister_service(ui);
}

} // namespace
} // namespace tev::test
