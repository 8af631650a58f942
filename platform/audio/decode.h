#pragma once

// Decoders behind the sound library: PCM WAV and Ogg Vorbis from an in-memory file copy.
// Internal to platform/audio.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tev::audio::detail {

using Bytes = std::vector<unsigned char>;

// Reads a stream of an in-memory Ogg file frame by frame; used by one channel at a time.
class StreamDecoder {
public:
    virtual ~StreamDecoder() = default;
    // Up to max_frames interleaved 16-bit frames; 0 at the end, negative on a decoding error.
    virtual int read(std::int16_t* out, int max_frames) = 0;
    virtual bool seek(std::int64_t frame) = 0;
};

struct SampleData {
    int rate = 0;
    int channels = 0;
    std::int64_t frames = 0;
    std::vector<std::int16_t> pcm;        // interleaved, when held decoded
    std::shared_ptr<const Bytes> file;    // the Ogg file, when decoded as it plays

    bool streamed() const { return file != nullptr; }
    // A fresh decoder positioned at frame 0; null for a sample held decoded or on failure.
    std::unique_ptr<StreamDecoder> open_stream() const;
};

// Limits on what a file may make us hold.
inline constexpr std::size_t max_file_bytes = std::size_t(256) << 20;
inline constexpr std::size_t max_decoded_bytes = std::size_t(512) << 20;
inline constexpr int min_rate = 1000;
inline constexpr int max_rate = 384000;

// Decodes a WAV or Ogg file. Gives 0 and the sample, or a negative Error.
int decode_sample(Bytes file, bool whole, std::shared_ptr<SampleData>& out);

int decode_wav(const Bytes& file, SampleData& out);
int decode_ogg(std::shared_ptr<const Bytes> file, bool whole, SampleData& out);

} // namespace tev::audio::detail
