// The story's trail boards played by the bot to their road's end and drawn as the game screen draws
// them: the view follows the head over boards larger than the screen's part left to them, and
// every cell and item lands in the board's place, never over the panels around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/crtrand.h"
#include "engine/render/artist.h"
#include "game/field/head.h"
#include "platform/gfx/device.h"
#include "tests/support/leveltest.h"

namespace tev::test {
namespace {

namespace fs = std::filesystem;

// The missions whose story board has a road (a "start" line).
std::vector<int> trail_missions()
{
    std::vector<int> missions;
    for (const auto& entry : fs::directory_iterator(TEV_STORY_BOARDS_DIR)) {
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("\nstart ") != std::string::npos)
            missions.push_back(std::stoi(entry.path().stem().string().substr(1)));
    }
    std::sort(missions.begin(), missions.end());
    return missions;
}

// An artist that notes, of every primitive it is given, the screen rectangle its corners span and
// the clip rectangle in force.
class PlaceArtist : public Artist {
public:
    struct Drawn {
        Rect<float> bounds;
        Rect<float> clip;
    };

    PlaceArtist() : m_buffer(capacity()) {}

    SharedPtr<Texture> snapshot() override { return {}; }
    Rect<float> screen_rect() override { return {0, 0, 1024, 768}; }
    void clear_target(const Color&) override {}
    u32 pack_color(const Color&) override { return 0; }

    std::vector<Drawn> drawn;

protected:
    void bind_blend_mode(int) override {}
    void bind_texture_addressing(bool) override {}
    bool begin_frame() override { return true; }
    void end_frame() override {}
    void draw_batch() override
    {
        const u32 n = primitive_size();
        for (u32 i = 0; i + n <= m_count; i += n) {
            float x0 = m_buffer[i].x, x1 = x0, y0 = m_buffer[i].y, y1 = y0;
            for (u32 k = i + 1; k < i + n; ++k) {
                x0 = std::min(x0, m_buffer[k].x);
                x1 = std::max(x1, m_buffer[k].x);
                y0 = std::min(y0, m_buffer[k].y);
                y1 = std::max(y1, m_buffer[k].y);
            }
            drawn.push_back({{x0, y0, x1 - x0, y1 - y0}, m_scissor});
        }
    }
    void lock_vertices() override
    {
        Artist::lock_vertices();
        m_vertices = m_buffer.data();
    }

private:
    std::vector<gfx::DeviceVertex> m_buffer;
};

bool within(const Rect<float>& r, const Rect<float>& outer)
{
    // A vertex may stand half a pixel off for the device's pixel centres.
    return r.x >= outer.x - 1.0f && r.y >= outer.y - 1.0f && r.right() <= outer.right() + 1.0f &&
        r.bottom() <= outer.bottom() + 1.0f;
}

class StoryTrails : public WholeLevelTest, public testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        WholeLevelTest::SetUp();
        const std::string map = "m" + std::to_string(GetParam()) + ".map";
        fs::create_directories(tmp.path() / "bin" / "maps");
        fs::copy_file(program_dir() / "maps" / map, tmp.path() / "bin" / "maps" / map);
        fs::copy(program_dir() / "data" / "field", tmp.path() / "bin" / "data" / "field");
    }
};

TEST(StoryTrailBoards, TheStoryHasSeveralAmongThemMission1300s)
{
    const std::vector<int> missions = trail_missions();
    EXPECT_GE(missions.size(), 3u);
    EXPECT_NE(std::find(missions.begin(), missions.end(), 1300), missions.end());
}

// Every fifth frame the board is drawn: what it draws (the backdrop behind it aside) lies in its
// place once clipped, though the board reaches past the place; the head stays in the place; and at
// the road's end the view comes to rest two cells ahead of the head, as everywhere on the road.
TEST_P(StoryTrails, TheBoardIsDrawnOnlyInItsPlaceAsTheViewFollowsTheHeadToTheRoadsEnd)
{
    const int mission = GetParam();
    crt_srand(static_cast<std::uint32_t>(mission));
    LevelSpec spec;
    spec.level = mission;
    spec.kind = gk_normal;
    const SharedPtr<Field> field = start_level(spec);
    ASSERT_EQ(field->m_rules, gr_trail);
    field->set_place(Field::board_place);
    const SharedPtr<Head> head = field->m_head.lock();
    ASSERT_TRUE(head);

    LevelHarness harness(field);
    Bot bot(static_cast<std::uint32_t>(mission));
    bot.aim(true);
    harness.use_bot(&bot);
    PlaceArtist artist;
    int drawn = 0, reaching_out = 0;
    const auto draw = [&] {
        artist.drawn.clear();
        const SharedPtr<Sprite> backdrop = std::exchange(field->m_background, nullptr);
        ASSERT_TRUE(artist.begin_scene());
        field->draw(artist);
        artist.end_scene();
        field->m_background = backdrop;
        for (const PlaceArtist::Drawn& d : artist.drawn) {
            Rect<float> shown = d.bounds;
            shown.intersect(d.clip);
            if (shown.width <= 0.0f || shown.height <= 0.0f)
                continue;
            ++drawn;
            reaching_out += within(d.bounds, Field::board_place) ? 0 : 1;
            ASSERT_TRUE(within(shown, Field::board_place))
                << "frame " << harness.frame() << ": drawn at " << shown.x << "," << shown.y << " " << shown.width
                << "x" << shown.height;
        }
        const Vector2<float> at = head->position() - field->m_view_point;
        ASSERT_TRUE(Field::board_place.contains(at))
            << "frame " << harness.frame() << ": the head at " << at.x << "," << at.y;
    };
    const int frames = field->time_limit(false) / 40 + 500;
    while (field->m_state < gs_border_out && harness.frame() < frames) {
        harness.step();
        if (harness.frame() % 5 == 0)
            draw();
        if (HasFatalFailure())
            return;
    }
    const std::vector<int>& states = harness.states();
    ASSERT_NE(std::find(states.begin(), states.end(), int(gs_win)), states.end()) << testing::PrintToString(states);
    EXPECT_EQ(head->m_cell, field->m_road_end);
    EXPECT_GT(drawn, 1000);
    EXPECT_GT(reaching_out, 0) << "the board never reached past its place";
    // The view goes on creeping after the win until it rests.
    for (int i = 0; i < 500; ++i)
        field->update_camera(40);
    EXPECT_EQ(Field::pixel_to_cell(field->m_view_point + Field::screen_centre), field->road_view_cell());
    draw();
    EXPECT_EQ(harness.fault_text(), "");
}

INSTANTIATE_TEST_SUITE_P(Story, StoryTrails, testing::ValuesIn(trail_missions()),
                         [](const testing::TestParamInfo<int>& info) { return "m" + std::to_string(info.param); });

} // namespace
} // namespace tev::test
