#pragma once

// Fixture files made in memory (WAV written by hand, Ogg Vorbis encoded with libvorbisenc), file
// callbacks over them, and a test base that runs the library on the null output.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/audio/soundlib.h"

namespace tev::audio::test {

using Bytes = std::vector<unsigned char>;

// A PCM WAV of interleaved 16-bit samples, written with 8 or 16 bits.
Bytes make_wav(int rate, int channels, int bits, const std::vector<std::int16_t>& samples);
// An Ogg Vorbis file of interleaved float samples in -1..1.
Bytes make_ogg(int rate, int channels, const std::vector<float>& samples, float quality = 0.5f);

// frames of a constant value in every channel.
std::vector<std::int16_t> constant(int frames, int channels, std::int16_t value);
// frames of a sine of the given amplitude (in the sample's units).
std::vector<std::int16_t> sine(int frames, int channels, int rate, double hz, double amplitude);
std::vector<float> sine_f(int frames, int channels, int rate, double hz, double amplitude);

// Files served through the library's callbacks by name, with a log of the calls.
class MemFiles {
public:
    void install();
    std::map<std::string, Bytes> files;
    std::vector<std::string> calls; // "open name", "seek", "read", "close"
    int open_count = 0;
    int close_count = 0;

private:
    struct Open {
        const Bytes* bytes = nullptr;
        std::size_t pos = 0;
    };
    std::vector<Open> m_open;
};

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
