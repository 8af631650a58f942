// The generated sounds: every WAV and Ogg file loads through the sound library's file callbacks
// and decodes to audible, unclipped sound of the expected format and length.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/audio/decode.h"
#include "platform/audio/soundlib.h"
#include "tests/platform/audio/soundfiles.h"
#include "tests/tools/programfolder.h"

namespace tev::test {
namespace {

// The format and length one file must decode to; min_ms and max_ms are themselves allowed, and wav
// chooses which header is checked.
struct SoundCase {
    const char* name;
    int rate, channels;
    int min_ms, max_ms;
    bool wav;
};

// GoogleTest finds this by argument type and prints the file name in failures instead of the
// struct's raw bytes.
void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

const SoundCase kSounds[] = {
    {"data/field/sounds/click.wav", 44100, 1, 40, 60, true},
    {"data/field/sounds/blip.wav", 44100, 2, 150, 170, true},
    {"data/field/sounds/swoosh.wav", 22050, 1, 340, 360, true},
    {"data/field/sounds/pop.ogg", 22050, 1, 140, 160, false},
    {"data/sounds/chime.ogg", 44100, 2, 1490, 1510, false},
    {"data/field/sounds/match.ogg", 44100, 2, 690, 710, false},
    {"data/field/sounds/explode.wav", 22050, 1, 390, 410, true},
    {"data/field/sounds/crack.wav", 22050, 1, 110, 130, true},
    {"data/field/sounds/tone1.wav", 22050, 1, 290, 310, true},
    {"data/field/sounds/tone6.wav", 22050, 1, 290, 310, true},
    {"data/music/loop.ogg", 44100, 2, 7990, 8010, false},
    {"data/ambience/wind.ogg", 44100, 2, 5990, 6010, false},
};

class GeneratedSound : public ::testing::TestWithParam<SoundCase> {};

TEST_P(GeneratedSound, DecodesToAudibleSoundOfItsFormat)
{
    const SoundCase& c = GetParam();
    const std::vector<unsigned char> file = read_resource(c.name);
    // Stops here on a missing file, as the header bytes below are read without a bounds check.
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(0, std::string(file.begin(), file.begin() + 4).compare(c.wav ? "RIFF" : "OggS"));
    if (c.wav) {
        // WAV header fields are little-endian: the bytes 16 and 0 at offset 34 give 16 + (0 << 8),
        // 16 bits a sample.
        EXPECT_EQ(1u, unsigned(file[20]) | unsigned(file[21]) << 8); // PCM
        EXPECT_EQ(16u, unsigned(file[34]) | unsigned(file[35]) << 8);
    }
    std::shared_ptr<audio::detail::SampleData> sample;
    ASSERT_EQ(0, audio::detail::decode_sample(file, true, sample));
    EXPECT_EQ(c.rate, sample->rate);
    EXPECT_EQ(c.channels, sample->channels);
    // A frame covers all channels, and the division rounds down: 2205 frames at 44100 Hz are 50
    // ms.
    const std::int64_t ms = sample->frames * 1000 / sample->rate;
    EXPECT_GE(ms, c.min_ms);
    EXPECT_LE(ms, c.max_ms);
    int peak = 0;
    // As an int, -32768 has the absolute value 32768 and counts as clipped; a peak from 8001 to
    // 32766 passes.
    for (const std::int16_t s : sample->pcm)
        peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 8000) << "too quiet";
    EXPECT_LT(peak, 32767) << "clipped";
}

// Through the library as the audio service loads samples: the file read by its callbacks.
TEST_P(GeneratedSound, LoadsThroughTheSoundLibrary)
{
    const SoundCase& c = GetParam();
    audio::test::MemFiles files;
    const std::vector<unsigned char> bytes = read_resource(c.name);
    files.files["sample"] = audio::test::Bytes(bytes.begin(), bytes.end());
    files.install();
    for (const bool in_memory : {true, false}) {
        const int id = audio::sample_load_file("sample", in_memory);
        ASSERT_GE(id, 0) << audio::error_text(id);
        const int ms = audio::sample_file_length_ms(id);
        EXPECT_GE(ms, c.min_ms);
        EXPECT_LE(ms, c.max_ms);
        EXPECT_EQ(0, audio::sample_unload(id));
    }
    // Empty callbacks replace the installed ones, so later tests do not inherit them.
    audio::set_file_callbacks({}, {}, {}, {});
}

// GoogleTest allows only letters, digits and underscores in these names, so
// data/field/sounds/click.wav becomes click_wav. The folder is dropped, so file names must differ
// across the whole table.
INSTANTIATE_TEST_SUITE_P(Sounds, GeneratedSound, ::testing::ValuesIn(kSounds), [](const auto& info) {
    std::string n = info.param.name;
    n = n.substr(n.rfind('/') + 1);
    std::replace(n.begin(), n.end(), '.', '_');
    return n;
});

// The music loop is exactly four bars at 120 beats a minute, so its end meets its start in time.
TEST(GeneratedSounds, MusicLoopHasExactLength)
{
    std::shared_ptr<audio::detail::SampleData> sample;
    ASSERT_EQ(0, audio::detail::decode_sample(read_resource("data/music/loop.ogg"), true, sample));
    // Four bars of four beats at half a second each are 8 s, or 352800 frames; the window in the
    // table would let an error of 10 ms, 441 frames, pass.
    EXPECT_EQ(8 * 44100, sample->frames);
}

} // namespace
} // namespace tev::test
