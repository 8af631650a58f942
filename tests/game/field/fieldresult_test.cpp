// The level's result sounds: entering the win or the fail plays the level's sample once, on the
// audio service's null output.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/sound/audio.h"
#include "game/field/field.h"
#include "tests/engine/sound/soundtest.h"
#include "tests/support/board.h"
#include "tests/support/fieldtest.h"

namespace tev::test {
namespace {

class FieldResultTest : public FieldTest {
protected:
    static constexpr std::int16_t win_level = 8000;
    static constexpr std::int16_t fail_level = 2000;

    void SetUp() override
    {
        FieldTest::SetUp();
        Audio::init_params() = audio::InitParams{};
        Audio::init_params().output = audio::OutputKind::null;
        Audio::init_params().rate = 44100;
        Audio::start_service(SkinPath("audio"));
        // The fixture works in its own copy of the program folder.
        write("win.wav", constant_wav(100, win_level, 44100));
        write("fail.wav", constant_wav(100, fail_level, 44100));
    }

    void TearDown() override
    {
        FieldTest::TearDown();
        Audio::init_params() = audio::InitParams{};
    }

    static void write(const char* name, const audio::test::Bytes& bytes)
    {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // The mean left level over the last quarter of a short mix.
    static double level()
    {
        std::vector<std::int16_t> out(2048, 0);
        EXPECT_EQ(audio::null_output_mix(out.data(), 1024), 0);
        double sum = 0;
        for (int i = 768; i < 1024; ++i)
            sum += std::abs(int(out[std::size_t(2 * i)]));
        return sum / 256;
    }
};

TEST_F(FieldResultTest, WinAndFailPlayTheirSampleOnce)
{
    ASSERT_NE(Audio::instance(), nullptr);
    struct Case {
        GameState from;
        GameState to;
        double expected;
    };
    for (const Case& c : {Case{gs_play, gs_win, double(win_level)}, Case{gs_opponent, gs_fail, double(fail_level)},
                          Case{gs_win, gs_border_out, 0.0}, Case{gs_play, gs_opponent, 0.0}}) {
        SCOPED_TRACE(c.to);
        SharedPtr<Field> field = build_board({". ."});
        field->m_win_sample = "win.wav";
        field->m_fail_sample = "fail.wav";
        field->m_state = c.from;
        field->set_state(c.to);
        EXPECT_NEAR(level(), c.expected, 2);
        // 100 ms at 44.1 kHz: the sample has ended and is not repeated.
        std::vector<std::int16_t> rest(2 * 4410, 0);
        audio::null_output_mix(rest.data(), 4410);
        EXPECT_EQ(level(), 0.0);
    }
    // A level without result samples ends silently.
    SharedPtr<Field> quiet = build_board({". ."});
    quiet->set_state(gs_win);
    EXPECT_EQ(level(), 0.0);
}

} // namespace
} // namespace tev::test
