/*
 * Measures tones in interleaved stereo and runs the audio library on its null output, where sound
 * is produced only when a test asks for it. SetUp starts the library and installs the in-memory
 * files; a test then loads bytes, plays the sample id it gets and mixes frames to inspect.
 * TearDown stops the library before removing the callbacks.
 */
#include "tests/platform/audio/fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstring>


namespace tev::audio::test {

double tone_hz(const std::vector<std::int16_t>& stereo, int channel, int rate)
{
    int crossings = 0;
    const std::size_t frames = stereo.size() / 2;
    for (std::size_t i = 1; i < frames; ++i) {
        const int a = stereo[2 * (i - 1) + std::size_t(channel)];
        const int b = stereo[2 * i + std::size_t(channel)];
        if ((a < 0 && b >= 0) || (a >= 0 && b < 0))
            ++crossings;
    }
    // A cycle crosses zero twice: 882 crossings in 44100 frames at 44100 Hz give 441.
    return crossings / 2.0 * rate / double(frames);
}

double rms(const std::vector<std::int16_t>& stereo, int channel)
{
    double sum = 0;
    const std::size_t frames = stereo.size() / 2;
    for (std::size_t i = 0; i < frames; ++i) {
        const double v = stereo[2 * i + std::size_t(channel)];
        sum += v * v;
    }
    return frames ? std::sqrt(sum / double(frames)) : 0.0;
}

void AudioTest::SetUp()
{
    InitParams p;
    p.output = OutputKind::null;
    p.rate = m_rate;
    ASSERT_EQ(init(&p), 0);
    m_files.install();
}

void AudioTest::TearDown()
{
    audio::free();
    set_file_callbacks({}, {}, {}, {});
}

int AudioTest::load(const Bytes& bytes, bool in_memory)
{
    const std::string name = "file" + std::to_string(m_names++);
    m_files.files[name] = bytes;
    return sample_load_file(name.c_str(), in_memory);
}

std::vector<std::int16_t> AudioTest::mix(int frames)
{
    // The filler is not silence, so frames the mixer left unwritten would show.
    std::vector<std::int16_t> out(std::size_t(frames) * 2, 12345);
    EXPECT_EQ(null_output_mix(out.data(), frames), 0);
    return out;
}

int AudioTest::play(int sample, int volume, int pan, bool loop, int group, int priority)
{
    return sample_play_ex(sample, loop, group, true, priority, volume, 0, pan);
}

} // namespace tev::audio::test
