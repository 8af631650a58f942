// Samples read through the file callbacks and decoded from WAV and Ogg Vorbis; hostile files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/audio/soundlib.h"
#include "tests/platform/audio/fixtures.h"

namespace tev::audio::test {
namespace {

using Decode = AudioTest;

// Writes v over four bytes already in the buffer, lowest byte first as RIFF fields are stored:
// 0xFFFFFFF0 becomes F0 FF FF FF. The buffer must reach at least to at + 4, since nothing is
// inserted.
void put32_at(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// Offsets in make_wav's layout.
constexpr std::size_t fmt_channels = 22, fmt_rate = 24, fmt_block = 32, fmt_bits = 34,
                      data_size = 40, data_start = 44;

TEST_F(Decode, WavEightAndSixteenBitsMonoAndStereo)
{
    // 8-bit mono: 0x40 and 0xC0 around the 0x80 middle.
    const int s8 = load(make_wav(22050, 1, 8, {std::int16_t(-0x4000), std::int16_t(0x4000)}));
    ASSERT_GE(s8, 0);
    // The 22050 Hz file is played at 44100, the output's rate, so each output frame is exactly one
    // source frame and no value is interpolated. The loop keeps the two-frame sample going for the
    // four frames mixed.
    const int ch8 = sample_play_ex(s8, true, 0, true, 100, 100, 44100, 50);
    auto out = mix(4);
    // The mix is interleaved stereo: index 0 is frame 0 left, 2 and 3 are frame 1 left and right.
    // At centre pan a mono source sounds the same on both.
    EXPECT_EQ(out[0], -0x4000);
    EXPECT_EQ(out[2], 0x4000);
    EXPECT_EQ(out[3], 0x4000);
    channel_stop(ch8);

    // Left counts up from 0 and right from -32768, so swapped sides, a lost frame or a clipped
    // lowest value would all show. 441 frames at 44100 Hz are the 10 ms expected below.
    std::vector<std::int16_t> lr;
    for (int i = 0; i < 441; ++i) {
        lr.push_back(std::int16_t(i));
        lr.push_back(std::int16_t(-32768 + i));
    }
    const int s16 = load(make_wav(44100, 2, 16, lr));
    ASSERT_GE(s16, 0);
    EXPECT_EQ(sample_file_length_ms(s16), 10);
    play(s16);
    out = mix(441);
    EXPECT_EQ(out, std::vector<std::int16_t>(lr.begin(), lr.end()));
}

TEST_F(Decode, WavSkipsUnknownChunksAndTakesExtensibleFormat)
{
    Bytes wav = make_wav(44100, 1, 16, constant(100, 1, 777));
    // A "LIST" chunk of odd length (padded) before "fmt ".
    const Bytes list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Offset 12 is just past the RIFF header. The chunk's size says 3, but a fourth byte pads it
    // to an even length; a reader that skips only 3 would look for "fmt " one byte too early.
    wav.insert(wav.begin() + 12, list.begin(), list.end());
    const int s = load(wav);
    ASSERT_GE(s, 0);
    const int ch = play(s);
    EXPECT_EQ(mix(1)[0], 777);
    // Only 1 of the 100 frames has been mixed, so without this stop 777 would still sound and add
    // to the 555 expected below.
    channel_stop(ch);

    // WAVE_FORMAT_EXTENSIBLE with the PCM sub-format.
    Bytes ext = make_wav(44100, 1, 16, constant(100, 1, 555));
    const Bytes extra = {22, 0, 16, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA,
                         0, 0x38, 0x9B, 0x71};
    // The fmt chunk grows from 16 to 40 bytes to cover the 24 inserted at offset 36, where its
    // plain body (20 + 16) ends. The tag's bytes FE FF read as 0xFFFE.
    ext[16] = 40;
    ext[20] = 0xFE;
    ext[21] = 0xFF;
    ext.insert(ext.begin() + 36, extra.begin(), extra.end());
    const int e = load(ext);
    ASSERT_GE(e, 0);
    play(e);
    EXPECT_EQ(mix(1)[0], 555);
}

TEST_F(Decode, HostileWavFilesGiveErrors)
{
    const Bytes good = make_wav(44100, 2, 16, constant(64, 2, 1000));
    struct Case {
        const char* what;
        Bytes bytes;
        int error;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, error_truncated});
    cases.push_back({"garbage", Bytes(200, 0x5A), error_bad_format});
    cases.push_back({"header only", Bytes(good.begin(), good.begin() + 12), error_truncated});
    Bytes not_wave = good;
    std::memcpy(not_wave.data() + 8, "AVI ", 4);
    cases.push_back({"RIFF of another kind", not_wave, error_bad_format});
    Bytes lying = good;
    put32_at(lying, data_size, 0xFFFFFFF0u); // no allocation of 4 GiB: the size is checked first
    cases.push_back({"data size beyond the file", lying, error_truncated});
    Bytes three = good;
    three[fmt_channels] = 3;
    // The block size follows the channel count (3 channels of 2 bytes), so the count alone is at
    // fault and the error is "unsupported", not "bad format". The 24-bit case does the same with 2
    // channels of 3 bytes.
    three[fmt_block] = 6;
    cases.push_back({"three channels", three, error_unsupported_format});
    Bytes bits24 = good;
    bits24[fmt_bits] = 24;
    bits24[fmt_block] = 6;
    cases.push_back({"24 bits", bits24, error_unsupported_format});
    Bytes float_tag = good;
    float_tag[20] = 3;
    cases.push_back({"float samples", float_tag, error_unsupported_format});
    Bytes block = good;
    // Two channels of 16 bits need a block of 4, so 3 contradicts the file's other fields.
    block[fmt_block] = 3;
    cases.push_back({"block align", block, error_bad_format});
    Bytes rate0 = good;
    put32_at(rate0, fmt_rate, 0);
    cases.push_back({"rate 0", rate0, error_unsupported_format});
    // Keeps the 12-byte RIFF header, then puts the data chunk (from offset 36) before the fmt
    // chunk (12 to 36). Both chunks are intact; only their order is wrong.
    Bytes data_first(good.begin(), good.begin() + 12);
    data_first.insert(data_first.end(), good.begin() + 36, good.end());
    data_first.insert(data_first.end(), good.begin() + 12, good.begin() + 36);
    cases.push_back({"data before fmt", data_first, error_bad_format});
    Bytes short_fmt = good;
    short_fmt[16] = 8;
    cases.push_back({"short fmt chunk", short_fmt, error_bad_format});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(load(c.bytes), c.error);
    }
    // Every cut of the file short of its end is an error.
    for (std::size_t n = 0; n < good.size(); ++n) {
        // Which error comes back depends on where the cut falls, so any negative result will do.
        const int r = load(Bytes(good.begin(), good.begin() + std::ptrdiff_t(n)));
        ASSERT_LT(r, 0) << "cut at " << n;
    }
    // The unchanged file loads, so the errors above come from the changes made to it.
    EXPECT_GE(load(good), 0);
    (void)data_start;
}

// Encodes the two tones once for the whole suite. They are static because gtest builds a new
// fixture object for each test; the tests copy them before changing anything.
class OggDecode : public AudioTest {
protected:
    static void SetUpTestSuite()
    {
        s_mono = new Bytes(make_ogg(44100, 1, sine_f(44100, 1, 44100, 441, 0.5)));
        s_stereo = new Bytes(make_ogg(22050, 2, sine_f(22050, 2, 22050, 882, 0.25)));
    }
    static void TearDownTestSuite()
    {
        delete s_mono;
        delete s_stereo;
    }
    static Bytes* s_mono;   // 1 s of 441 Hz at half scale
    static Bytes* s_stereo; // 1 s of 882 Hz at a quarter scale, 22050 Hz
};
Bytes* OggDecode::s_mono = nullptr;
Bytes* OggDecode::s_stereo = nullptr;

TEST_F(OggDecode, WholeAndStreamedSoundTheSameTone)
{
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole" : "streamed");
        const int mono = load(*s_mono, whole);
        ASSERT_GE(mono, 0);
        EXPECT_EQ(sample_file_length_ms(mono), 1000);
        const int ch = play(mono);
        EXPECT_EQ(channel_get_frequency(ch), 44100);
        const auto out = mix(44100);
        EXPECT_NEAR(tone_hz(out, 0, 44100), 441, 3);
        // A sine's RMS is its peak over the square root of two: 16383.5 gives about 11585. The
        // margin allows for Vorbis being lossy.
        EXPECT_NEAR(rms(out, 0), 0.5 * 32767 / std::sqrt(2.0), 300);
        EXPECT_NEAR(rms(out, 1), rms(out, 0), 1);
        // The second of sound is used up, so the mono channel has ended and can't leak into the
        // stereo measurement below.
        EXPECT_EQ(channel_status(ch), status_none);

        const int stereo = load(*s_stereo, whole);
        ASSERT_GE(stereo, 0);
        EXPECT_EQ(sample_file_length_ms(stereo), 1000);
        const int sch = play(stereo, 100, 100); // right side only
        EXPECT_EQ(channel_get_frequency(sch), 22050);
        const auto s = mix(44100);
        EXPECT_NEAR(tone_hz(s, 1, 44100), 882, 4);
        EXPECT_NEAR(rms(s, 1), 0.25 * 32767 / std::sqrt(2.0), 200);
        EXPECT_EQ(rms(s, 0), 0.0);
    }
}

TEST_F(OggDecode, StreamedLoopsAndSeeksLikeWhole)
{
    const int whole = load(*s_mono, true);
    const int streamed = load(*s_mono, false);
    // One sample plays on the left only and the other on the right only, so a single mix holds
    // both decodings side by side, frame for frame.
    const int a = play(whole, 100, 0, true);
    const int b = play(streamed, 100, 100, true);
    // Two and a half turns of the loop, with a seek in between: both sides match.
    for (int round = 0; round < 5; ++round) {
        const auto out = mix(22050);
        for (std::size_t i = 0; i < out.size() / 2; ++i)
            ASSERT_EQ(out[2 * i], out[2 * i + 1]) << "round " << round << " frame " << i;
        // Three half-second rounds put both channels halfway through the loop's second turn. The
        // two rounds after the seek are a full turn, so the wrap is crossed again from the new
        // position.
        if (round == 2) {
            ASSERT_EQ(channel_set_play_position_ms(a, 123), 0);
            ASSERT_EQ(channel_set_play_position_ms(b, 123), 0);
        }
    }
    EXPECT_EQ(channel_get_play_position_ms(a), channel_get_play_position_ms(b));
    EXPECT_EQ(channel_status(b), status_playing);
}

TEST_F(OggDecode, CutAndDamagedFilesGiveErrors)
{
    const Bytes& good = *s_mono;
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole" : "streamed");
        // Cuts across the headers and the audio pages.
        for (std::size_t n = 0; n < good.size(); n += (n < 8192 ? 97 : 1531)) {
            const int r = load(Bytes(good.begin(), good.begin() + std::ptrdiff_t(n)), whole);
            ASSERT_LT(r, 0) << "cut at " << n;
            ASSERT_TRUE(r == error_truncated || r == error_bad_format) << r;
        }
        Bytes garbage = good;
        // The first four bytes stay "OggS", so the file still looks like Ogg and has to be refused
        // for what follows. The pattern is the same on every run: byte 4 is 31676 >> 3 = 3959, cut
        // to 0x77.
        for (std::size_t i = 4; i < garbage.size(); ++i)
            garbage[i] = static_cast<unsigned char>(i * 7919u >> 3);
        EXPECT_EQ(load(garbage, whole), error_bad_format);
        Bytes tail = good;
        tail.insert(tail.end(), {'J', 'U', 'N', 'K'});
        EXPECT_LT(load(tail, whole), 0);
    }
    // A damaged audio page fails its checksum.
    std::size_t page = good.size() / 2;
    while (std::memcmp(good.data() + page, "OggS", 4) != 0)
        ++page;
    // An Ogg page header is 27 bytes, the last being the number of segments, followed by one
    // length byte for each: with 30 segments the body starts 57 bytes in. Flipping only body bytes
    // leaves the page's structure readable, so the checksum is what fails.
    const std::size_t body = page + 27 + good[page + 26];
    Bytes damaged = good;
    for (std::size_t i = body + 8; i < body + 72; ++i)
        damaged[i] ^= 0xFF;
    EXPECT_EQ(load(damaged, true), error_bad_format);
    // The streamed load reports the damage too, at load time and not later during play.
    EXPECT_EQ(load(damaged, false), error_bad_format);
}

TEST_F(Decode, FilesAreReadWholeThroughTheCallbacks)
{
    const Bytes wav = make_wav(44100, 1, 16, constant(100000, 1, 5));
    m_files.files["big.wav"] = wav;
    m_files.calls.clear();
    // Even a sample that is not kept decoded has its file opened and closed within the load.
    ASSERT_GE(sample_load_file("big.wav", false), 0);
    ASSERT_GE(m_files.calls.size(), 4u);
    EXPECT_EQ(m_files.calls.front(), "open big.wav");
    EXPECT_EQ(m_files.calls.back(), "close");
    EXPECT_EQ(m_files.open_count, 1);
    EXPECT_EQ(m_files.close_count, 1);

    // Failing callbacks.
    EXPECT_EQ(sample_load_file("missing.wav", true), error_file_open);
    EXPECT_EQ(sample_load_file(nullptr, true), error_invalid_argument);
    int closed = 0;
    // Handle 3 is counted only if close receives the same value open gave. A failed read must
    // still close the file.
    set_file_callbacks([](const char*) { return 3; }, {},
                       [](int, void*, int) { return -1; }, [&](int h) { closed += h == 3; });
    EXPECT_EQ(sample_load_file("x", true), error_file_read);
    EXPECT_EQ(closed, 1);
    // Handle 0 counts as an open file. A read that claims more bytes than were asked for is an
    // error.
    set_file_callbacks([](const char*) { return 0; }, {},
                       [](int, void*, int n) { return n + 1; }, [](int) {});
    EXPECT_EQ(sample_load_file("x", true), error_file_read);
    // A source that never ends stops one byte past the file-size limit.
    std::size_t read_bytes = 0;
    // With no seek callback the size can't be known ahead, so the limit has to be enforced while
    // reading. The extra byte tells a file of exactly 1 MiB from a longer one.
    set_file_callbacks([](const char*) { return 0; }, {},
                       [&](int, void*, int n) { read_bytes += std::size_t(n); return n; }, [&](int) { ++closed; });
    set_max_file_bytes(std::size_t(1) << 20);
    EXPECT_EQ(sample_load_file("endless", true), error_file_too_large);
    EXPECT_EQ(read_bytes, (std::size_t(1) << 20) + 1);
    // The limit outlasts the load, and the next case needs it at 256 MiB, below the 300 MiB its
    // source reports for mode 2.
    set_max_file_bytes(std::size_t(256) << 20);
    EXPECT_EQ(closed, 2);
    // A 300 MB file whose size the source tells is refused before anything is read.
    read_bytes = 0;
    set_file_callbacks([](const char*) { return 0; },
                       [](int, int position, int mode) { return mode == 2 ? 300 << 20 : position; },
                       [&](int, void*, int n) { read_bytes += std::size_t(n); return n; }, [&](int) { ++closed; });
    EXPECT_EQ(sample_load_file("huge.ogg", true), error_file_too_large);
    EXPECT_EQ(read_bytes, 0u);
    EXPECT_EQ(closed, 3);
    // Also drops the lambdas that refer to this test's local counters before those go out of
    // scope.
    set_file_callbacks({}, {}, {}, {});
    EXPECT_EQ(sample_load_file("x", true), error_no_file_callbacks);
}

} // namespace
} // namespace tev::audio::test
