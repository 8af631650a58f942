// The SDL2 output: SDL's disk driver records what the device played.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/audio/soundlib.h"
#include "tests/platform/audio/fixtures.h"
#include "tests/support/tempdir.h"

namespace tev::audio::test {
namespace {

class SdlOutput : public testing::Test {
protected:
    // The callbacks that MemFiles installs point at a local of the test body, already destroyed by
    // now, so they are replaced before another test can open a file. This also runs after a failed
    // ASSERT.
    void TearDown() override
    {
        audio::free();
        set_file_callbacks({}, {}, {}, {});
    }
};

TEST_F(SdlOutput, DiskDriverRecordsThePlayedTone)
{
    tev::test::TempDir tmp("audio");
    const std::string path = (tmp.path() / "out.raw").string();
    // SDL picks its driver from the environment when audio starts, so both variables must be set
    // before init.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);

    MemFiles files;
    files.files["tone.wav"] = make_wav(44100, 1, 16, sine(22050, 1, 44100, 441, 12000));
    files.install();
    InitParams p;
    p.rate = 44100;
    p.buffer_frames = 512;
    ASSERT_EQ(init(&p), 0);
    ASSERT_EQ(output_rate(), 44100);
    const int s = sample_load_file("tone.wav", true);
    ASSERT_GE(s, 0);
    const int ch = sample_play_ex(s, false, 0, true, 100, 100, 0, 0); // left only
    ASSERT_GE(ch, 0);
    // The audio thread plays it while this thread keeps asking.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline turns a stalled device into a failed check instead of a hang.
    while (channel_status(ch) == status_playing && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(channel_status(ch), status_none);
    // At 44.1 kHz 50 ms is about four buffers of 512 frames, the silence that the last loop looks
    // at.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    audio::free();

    // Raw 16-bit stereo at 44.1 kHz, silence before and after the tone.
    std::ifstream in(path, std::ios::binary);
    const std::string raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::int16_t> pcm(raw.size() / 2);
    std::memcpy(pcm.data(), raw.data(), pcm.size() * 2);
    std::size_t start = 0;
    // start counts stereo frames, so 2 * start is a left sample. The threshold may skip a first
    // quiet frame, hence 22000 frames analysed out of 22050 and a margin of 10 before the silence
    // check.
    while (start + 1 < pcm.size() / 2 && std::abs(pcm[2 * start]) < 500)
        ++start;
    ASSERT_GE(pcm.size() / 2, start + 22050) << "the file holds " << pcm.size() / 2 << " frames";
    const std::vector<std::int16_t> tone(pcm.begin() + std::ptrdiff_t(2 * start),
                                         pcm.begin() + std::ptrdiff_t(2 * (start + 22000)));
    EXPECT_NEAR(tone_hz(tone, 0, 44100), 441, 3);
    // One period is 44100 / 441 = 100 frames, so 22000 frames hold 220 whole periods and the rms
    // comes to 12000 / √2, about 8485.
    EXPECT_NEAR(rms(tone, 0), 12000 / std::sqrt(2.0), 200);
    EXPECT_EQ(rms(tone, 1), 0.0);
    // And silence once it has ended.
    for (std::size_t i = start + 22060; i < pcm.size() / 2; ++i)
        ASSERT_EQ(pcm[2 * i], 0) << i;
}

TEST_F(SdlOutput, NoDeviceMeansInitFailsAndNothingStaysOpen)
{
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    EXPECT_EQ(init(nullptr), error_no_device);
    EXPECT_EQ(output_rate(), error_not_initialized);
    EXPECT_EQ(channel_status(0), error_not_initialized);

    // A failed init must leave the library able to start with another driver.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(init(nullptr), 0);
    EXPECT_GT(output_rate(), 0);
    std::int16_t buf[4];
    EXPECT_EQ(null_output_mix(buf, 2), error_wrong_output);
    EXPECT_EQ(pause(true), 0);
    EXPECT_EQ(pause(false), 0);
}

} // namespace
} // namespace tev::audio::test
