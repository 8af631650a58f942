// Sound files from an in-memory copy: PCM WAV and Ogg Vorbis, decoded whole and as a stream that
// plays, seeks and plays again. Failures are the sound library's own negative codes.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/fuzz.h"
#include "platform/audio/decode.h"
#include "platform/audio/soundlib.h"
#include "tests/platform/audio/soundfiles.h"

namespace {

using namespace tev;
using audio::detail::Bytes;
using audio::detail::SampleData;

// Frames a streamed sample is played for: enough to pass the first pages and a seek.
constexpr int k_stream_frames = 1 << 16;

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "sound check failed: %s\n", what);
        std::abort();
    }
}

// A negative code outside this list makes run abort, so a new decoder error has to be added here
// as well.
bool known_error(int r)
{
    return r == audio::error_bad_format || r == audio::error_truncated || r == audio::error_unsupported_format ||
           r == audio::error_file_too_large;
}

void play(const SampleData& sample)
{
    std::unique_ptr<audio::detail::StreamDecoder> stream = sample.open_stream();
    check(stream != nullptr, "a streamed sample opens");
    // Reads are counted in frames, not samples, so the buffer holds 4096 frames for each channel:
    // 8192 values for stereo.
    std::vector<std::int16_t> pcm(4096 * std::size_t(sample.channels));
    int played = 0;
    // Long files stop at 65536 frames, which is 16 full reads, to bound the time spent on one
    // input.
    while (played < k_stream_frames) {
        const int got = stream->read(pcm.data(), 4096);
        check(got <= 4096, "a read gives no more frames than asked");
        // Zero and negative results both end the playing; neither counts as a failed check.
        if (got <= 0)
            break;
        played += got;
    }
    // Seeks to the middle and reads once more, even after the loop reached the end. A sample with
    // no frames is not sought at all.
    if (sample.frames > 0 && stream->seek(sample.frames / 2))
        (void)stream->read(pcm.data(), 4096);
}

bool run(const std::uint8_t* data, std::size_t size)
{
    std::shared_ptr<SampleData> whole;
    // The input is decoded twice: here with true for the whole file in memory, below with false
    // for a stream.
    const int r = audio::detail::decode_sample(Bytes(data, data + size), true, whole);
    if (r < 0) {
        check(known_error(r), "a failure is one of the decoder's own codes");
        return false;
    }
    check(whole->channels >= 1 && whole->channels <= 2, "one or two channels");
    check(whole->rate >= audio::detail::min_rate && whole->rate <= audio::detail::max_rate, "rate in range");
    // pcm holds interleaved samples, so 150 stereo frames must give 300 values.
    check(whole->pcm.size() == std::size_t(whole->frames) * std::size_t(whole->channels), "frames match the samples");
    std::shared_ptr<SampleData> streamed;
    const int s = audio::detail::decode_sample(Bytes(data, data + size), false, streamed);
    // Both ways must agree on what is a valid file; an input taken here but refused as a stream
    // aborts.
    check(s == 0, "a file decoded whole also opens as a stream");
    // Asking for a stream need not yield one, so only a sample that says it is streamed is played.
    if (streamed->streamed())
        play(*streamed);
    return true;
}

void seeds(fuzz::SeedSink& out)
{
    using namespace audio::test;
    out.add("mono16.wav", make_wav(22050, 1, 16, sine(200, 1, 22050, 440, 8000)));
    out.add("stereo8.wav", make_wav(11025, 2, 8, sine(150, 2, 11025, 300, 6000)));
    // A WAV with a header but no samples, to reach the case of zero frames.
    out.add("empty.wav", make_wav(44100, 1, 16, {}));
    out.add("mono.ogg", make_ogg(22050, 1, sine_f(2000, 1, 22050, 440, 0.5), 0.0f));
    out.add("stereo.ogg", make_ogg(44100, 2, sine_f(3000, 2, 44100, 330, 0.4), 0.1f));
}

} // namespace

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return {}; } // engine/base's alone
TEV_FUZZ_TARGET_INFO("sound", true, seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    fuzz::set_outcome(run(data, size) ? fuzz::Outcome::accepted : fuzz::Outcome::refused);
    return 0;
}
