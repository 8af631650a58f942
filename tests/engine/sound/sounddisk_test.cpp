// The whole road a sound takes, heard in the file SDL's disk driver writes: a sound sprite plays
// a tone loaded through the resource manager, the audio service's library mixes it, and the SDL
// output plays it.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/sprites/soundsprite.h"
#include "tests/engine/sound/soundtest.h"

namespace tev::test {
namespace {

// One side of interleaved stereo.
std::vector<double> side_of(const std::vector<std::int16_t>& pcm, std::size_t from, std::size_t frames, int side)
{
    std::vector<double> out;
    for (std::size_t i = from; i < from + frames; ++i)
        out.push_back(pcm[2 * i + std::size_t(side)]);
    return out;
}

double rms(const std::vector<double>& v)
{
    double sum = 0;
    for (double x : v)
        sum += x * x;
    return std::sqrt(sum / double(v.size()));
}

// Sign changes per second, halved.
double tone_hz(const std::vector<double>& v, int rate)
{
    int crossings = 0;
    for (std::size_t i = 1; i < v.size(); ++i)
        crossings += (v[i - 1] < 0) != (v[i] < 0);
    return crossings / 2.0 * rate / double(v.size());
}

class SoundDiskTest : public SoundTest {
protected:
    void TearDown() override
    {
        SoundTest::TearDown();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
    }
};

TEST_F(SoundDiskTest, APanoramicSpritesToneReachesTheRightSideOfTheOutput)
{
    const std::string out_path = (dir.path() / "out.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out_path.c_str(), 1);
    Audio::init_params().output = audio::OutputKind::sdl;
    Audio::init_params().buffer_frames = 512;
    // Half a second of 441 Hz.
    write("tone.wav", audio::test::make_wav(44100, 1, 16, audio::test::sine(22050, 1, 44100, 441, 12000)));
    start();
    ASSERT_TRUE(Audio::is_enabled());
    ASSERT_EQ(audio::output_rate(), 44100);

    SharedPtr<SoundSprite> s(new SoundSprite);
    s->set_sample(ResHandle<Sample>("tone.wav"));
    s->set_panoramic(true);
    s->set_position(Vector2<float>(2048, 0));
    SpriteBase::tick(*s, 0);
    ASSERT_TRUE(s->sound().is_playing());
    // The audio thread plays it meanwhile.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (s->sound().is_playing() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(s->sound().is_playing());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Audio::stop_service();

    std::ifstream in(out_path, std::ios::binary);
    const std::string raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::int16_t> pcm(raw.size() / 4 * 2);
    std::memcpy(pcm.data(), raw.data(), pcm.size() * 2);
    const std::size_t frames = pcm.size() / 2;
    std::size_t start = 0;
    while (start < frames && std::abs(pcm[2 * start + 1]) < 500)
        ++start;
    ASSERT_GE(frames, start + 22000) << "the file holds " << frames << " frames";

    const std::vector<double> right = side_of(pcm, start, 22000, 1);
    EXPECT_NEAR(tone_hz(right, 44100), 441, 3);
    EXPECT_NEAR(rms(right), 12000 / std::sqrt(2.0), 200);
    // Panned all the way right: nothing on the left, ever.
    EXPECT_EQ(rms(side_of(pcm, 0, frames, 0)), 0.0);
}

} // namespace
} // namespace tev::test
