#pragma once

// Tone measures and a test base that runs the library on the null output.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/soundlib.h"
#include "tests/platform/audio/soundfiles.h"

namespace tev::audio::test {

// Zero crossings per second of one channel of interleaved stereo, halved: the tone's frequency.
double tone_hz(const std::vector<std::int16_t>& stereo, int channel, int rate);
double rms(const std::vector<std::int16_t>& stereo, int channel);

class AudioTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads bytes under a fresh name; gives the sample id or the error.
    int load(const Bytes& bytes, bool in_memory = true);
    // Mixes frames on the null output.
    std::vector<std::int16_t> mix(int frames);
    // Plays a sample at once with the given level settings.
    int play(int sample, int volume = 100, int pan = 50, bool loop = false, int group = 0,
             int priority = 100);

    MemFiles m_files;
    int m_rate = 44100;

private:
    int m_names = 0;
};

} // namespace tev::audio::test
