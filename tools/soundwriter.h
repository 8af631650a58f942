#pragma once

// Sound files made in memory: PCM WAV written by hand and Ogg Vorbis encoded with libvorbisenc.
// The sound generator writes the program's sounds with them; the audio tests, the fuzz seeds and
// the mixing benchmark make their inputs with them.

#include <cstdint>
#include <vector>

namespace tev::tools {

using Bytes = std::vector<std::uint8_t>;

// A PCM WAV of interleaved 16-bit samples, written with 8 or 16 bits.
Bytes make_wav(int rate, int channels, int bits, const std::vector<std::int16_t>& samples);
// An Ogg Vorbis file of interleaved float samples in -1..1.
Bytes make_ogg(int rate, int channels, const std::vector<float>& samples, float quality = 0.5f);

// frames of a constant value in every channel.
std::vector<std::int16_t> constant(int frames, int channels, std::int16_t value);
// frames of a sine of the given amplitude (in the sample's units).
std::vector<std::int16_t> sine(int frames, int channels, int rate, double hz, double amplitude);
std::vector<float> sine_f(int frames, int channels, int rate, double hz, double amplitude);

} // namespace tev::tools
