#pragma once

// Sound files made in memory (WAV written by hand, Ogg Vorbis encoded with libvorbisenc) and file
// callbacks that serve them. Shared by the audio tests and the mixing benchmark (no gtest here).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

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

} // namespace tev::audio::test
