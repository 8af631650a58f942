/*
 * Tests Sound, which plays one sample on one library channel, and Sample, which holds the
 * library's loaded file. A Sound keeps its settings and the id of its last channel, and an ended
 * or stopped channel's id stays with it but must never act on another sound. The tests play
 * through the real library, then check channel status and the mixed level, and fill every voice to
 * see which one gives way. Sample tests also check that the loader closes each buffer it opened,
 * even when decoding fails.
 */
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/crtrand.h"
#include "engine/base/exception.h"
#include "tests/engine/sound/soundtest.h"

namespace tev::test {
namespace {

// Gives the tests a 2000 ms sample that outlasts their mixing and a 50 ms one that ends during it,
// both at a constant level so that gain can be read straight from the output.
class SoundObjectTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        write("long.wav", constant_wav(2000, level));
        write("short.wav", constant_wav(50, level));
        start();
    }

    ResHandle<Sample> long_wav{"long.wav"};
    ResHandle<Sample> short_wav{"short.wav"};
};

// --- Sound

TEST_F(SoundObjectTest, ANewSoundIsSilentWithItsDefaults)
{
    const Sound s;
    EXPECT_TRUE(s.play_out());
    EXPECT_FALSE(s.loop());
    EXPECT_EQ(s.channel(), -1);
    EXPECT_EQ(s.group(), 0);
    EXPECT_EQ(s.frequency(), 8000);
    EXPECT_EQ(s.priority(), 100);
    EXPECT_FALSE(s.is_playing());
    EXPECT_EQ(s.position_ms(), 0);
    const Sound ambience(254, 2);
    EXPECT_EQ(ambience.priority(), 254);
    EXPECT_EQ(ambience.group(), 2);
    EXPECT_EQ(Sound(60).group(), 0);
}

TEST_F(SoundObjectTest, PlayStartsAChannelAndRecordsItsRate)
{
    Sound s;
    s.play(false, long_wav.get(), 0, 1.0f, 0);
    EXPECT_GE(s.channel(), 0);
    EXPECT_TRUE(s.is_playing());
    EXPECT_EQ(audio::channel_status(s.channel()), audio::status_playing);
    // The default of 8000 is replaced by the rate of the sample that was played.
    EXPECT_EQ(s.frequency(), 22050);
    EXPECT_FALSE(s.loop());
    EXPECT_NEAR(left_level(), level, 2);
    EXPECT_NEAR(side_level(1), level, 2);

    // A second play replaces the first channel: one sound never has two.
    const int first = s.channel();
    s.play(true, long_wav.get(), 0, 1.0f, 0);
    EXPECT_NE(s.channel(), first);
    EXPECT_TRUE(s.loop());
    EXPECT_EQ(audio::channel_status(first), audio::status_none);
    EXPECT_NEAR(left_level(), level, 2);

    // Without a sample the previous channel is only stopped.
    s.play(false, nullptr, 0, 1.0f, 0);
    EXPECT_FALSE(s.is_playing());
    // The loop flag still reads true although false was passed: without a sample the call stops
    // the old channel and records nothing new.
    EXPECT_TRUE(s.loop());
    EXPECT_EQ(left_level(), 0.0);
}

TEST_F(SoundObjectTest, StartPositions)
{
    Sound s;
    s.play(false, long_wav.get(), 0, 1.0f, 1500);
    EXPECT_NEAR(s.position_ms(), 1500, 1);
    // Negative positions other than -1 count as the start.
    s.play(false, long_wav.get(), 0, 1.0f, -5);
    EXPECT_EQ(s.position_ms(), 0);

    // -1: a random position over the whole length, drawn from the C generator.
    crt_srand(7);
    const int r = crt_rand();
    crt_srand(7);
    s.play(false, long_wav.get(), 0, 1.0f, -1);
    EXPECT_NEAR(s.position_ms(), r * 2000 / 32768, 1);
}

TEST_F(SoundObjectTest, RandomStartsReachTheEndOfLongSamples)
{
    // 100 s at 1 kHz: rand() * length no longer fits 32 bits.
    write("hour.wav", constant_wav(100000, level, 1000));
    ResHandle<Sample> lengthy("hour.wav");
    ASSERT_EQ(lengthy->length_ms(), 100000);
    crt_srand(1);
    crt_rand();
    crt_rand();
    // 26500 * 100000 is 2650000000, above the 32-bit limit of 2147483647; any draw up to 21474
    // would still fit and prove nothing. In 64 bits the start comes to 80871 ms.
    crt_rand(); // the next value is 26500
    Sound s;
    s.play(false, lengthy.get(), 0, 1.0f, -1);
    EXPECT_NEAR(s.position_ms(), std::int64_t(26500) * 100000 / 32768, 1);
}

TEST_F(SoundObjectTest, PanMovesTheBalance)
{
    Sound s;
    s.play(true, long_wav.get(), -1.0f, 1.0f, 0);
    mix(1024);
    EXPECT_NEAR(left_level(), level, 2);
    EXPECT_EQ(side_level(1), 0.0);
    s.set_pan(1.0f);
    mix(1024);
    EXPECT_EQ(left_level(), 0.0);
    EXPECT_NEAR(side_level(1), level, 2);
    // In the centre both sides carry the full level: pan only takes away from the far side and
    // never boosts the near one.
    s.set_pan(0.0f);
    EXPECT_NEAR(left_level(), level, 2);
    EXPECT_NEAR(side_level(1), level, 2);
}

TEST_F(SoundObjectTest, LoopingRaisesThePriorityTo253)
{
    Sound effect(100);
    effect.play(false, long_wav.get(), 0, 1.0f, 0);
    // Played once and stopped only to obtain an id, so that the failed play below has an old one
    // to keep.
    const int earlier = effect.channel();
    effect.stop();

    // Every voice busy at 253: a sound may take one only with at least that priority.
    std::vector<std::unique_ptr<Sound>> busy;
    for (int i = 0; i < audio::max_voices; ++i) {
        // Priority 253 set outright, without looping, matches the value a looping sound gets, so
        // the two compete as equals.
        busy.push_back(std::make_unique<Sound>(253));
        busy.back()->play(false, long_wav.get(), 0, 0.1f, 0);
        ASSERT_TRUE(busy.back()->is_playing());
    }
    LogCapture log("audio");
    effect.play(false, long_wav.get(), 0, 1.0f, 0);
    EXPECT_FALSE(effect.is_playing());
    EXPECT_EQ(effect.channel(), earlier); // a failed play keeps the old id
    EXPECT_TRUE(log.contains("SQUALL_Sample_PlayEx error, code: " + std::to_string(audio::error_no_free_channel)));

    Sound looping(100);
    // Raised to 253 for the library, it may take a voice of equal priority, which the same sound
    // without looping could not. The raise is not stored: priority() still reads 100.
    looping.play(true, long_wav.get(), 0, 1.0f, 0);
    EXPECT_TRUE(looping.is_playing());
    EXPECT_FALSE(busy.front()->is_playing()); // the oldest of the lowest was taken
    EXPECT_TRUE(busy.back()->is_playing());
    EXPECT_EQ(looping.priority(), 100);

    // Now the looping sound holds 253 too: a sound of 255 takes the oldest voice, not the loop.
    Sound music(255);
    // Had the loop been held at its own 100, it would be the lowest voice and be taken here. At
    // 253 it ties with the rest, and the oldest of them, busy[1], goes instead.
    music.play(false, long_wav.get(), 0, 1.0f, 0);
    EXPECT_TRUE(music.is_playing());
    EXPECT_TRUE(looping.is_playing());
    EXPECT_FALSE(busy[1]->is_playing());
}

TEST_F(SoundObjectTest, DestroyingASoundStopsOnlyWhatMustNotPlayOn)
{
    // The ids are copied out because the sounds are gone when the library is asked about them.
    int one_shot, looped, held;
    {
        Sound a, b, c;
        a.play(false, long_wav.get(), 0, 1.0f, 0);
        b.play(true, long_wav.get(), 0, 1.0f, 0);
        c.set_play_out(false);
        c.play(false, long_wav.get(), 0, 1.0f, 0);
        one_shot = a.channel();
        looped = b.channel();
        held = c.channel();
    }
    // A plain one-shot plays on without its object, while a loop would never end by itself and a
    // sound with play_out off must not outlive its owner.
    EXPECT_EQ(audio::channel_status(one_shot), audio::status_playing);
    EXPECT_EQ(audio::channel_status(looped), audio::status_none);
    EXPECT_EQ(audio::channel_status(held), audio::status_none);
}

TEST_F(SoundObjectTest, AnEndedSoundNeverTouchesAnotherSoundsChannel)
{
    Sound a;
    a.play(false, short_wav.get(), 0, 1.0f, 0);
    const int old = a.channel();
    mix(4410 * 2); // 200 ms: the 50 ms sample has ended
    EXPECT_FALSE(a.is_playing());
    EXPECT_EQ(a.position_ms(), 0);

    Sound b;
    b.play(true, long_wav.get(), 0, 1.0f, 0);
    // Channel ids are not reused at once, so the old id held by the ended sound matches nothing,
    // and stop, volume and pan through it leave the new loop alone.
    EXPECT_NE(b.channel(), old);
    a.stop();
    a.set_volume(0.0f);
    a.set_pan(1.0f);
    EXPECT_TRUE(b.is_playing());
    EXPECT_NEAR(left_level(), level, 2);
    EXPECT_NEAR(side_level(1), level, 2);
    EXPECT_EQ(a.channel(), old);
}

TEST_F(SoundObjectTest, ACopyTakesTheSettingsButNotTheChannel)
{
    Sound a(60, 2);
    a.play(true, long_wav.get(), 0, 1.0f, 0);
    {
        // Two sounds with one channel would each stop it on destruction, so a copy starts with -1
        // and only the settings carry over.
        Sound copy(a);
        EXPECT_EQ(copy.channel(), -1);
        EXPECT_EQ(copy.priority(), 60);
        EXPECT_EQ(copy.group(), 2);
        EXPECT_TRUE(copy.loop());
        EXPECT_FALSE(copy.is_playing());
        Sound assigned;
        assigned = a;
        EXPECT_EQ(assigned.channel(), -1);
    }
    // The looping copies went without stopping the original's channel.
    EXPECT_TRUE(a.is_playing());
}

TEST_F(SoundObjectTest, StopEndsTheChannelButKeepsItsId)
{
    Sound s;
    s.play(true, long_wav.get(), 0, 1.0f, 0);
    const int channel = s.channel();
    s.stop();
    EXPECT_FALSE(s.is_playing());
    EXPECT_EQ(s.channel(), channel);
    EXPECT_EQ(left_level(), 0.0);
    // Stopping an already stopped sound must be harmless, since the id is still held.
    s.stop();
}

// --- Sample

TEST_F(SoundObjectTest, SamplesComeFromTheLoaderWithTheirStreamFlag)
{
    const std::vector<float> tone = audio::test::sine_f(22050, 1, 22050, 441.0, 0.5);
    write("tune.ogg", audio::test::make_ogg(22050, 1, tone));
    ResHandle<Sample> whole("tune.ogg", 0);
    ResHandle<Sample> streamed("tune.ogg", 1);
    ASSERT_NE(whole.get(), nullptr);
    ASSERT_NE(streamed.get(), nullptr);
    // The stream flag is part of what identifies a resource: the same file name with 0 and 1 gives
    // two samples with separate library ids.
    EXPECT_NE(whole.get(), streamed.get());
    EXPECT_FALSE(whole->streamed());
    EXPECT_TRUE(streamed->streamed());
    EXPECT_NE(whole->id(), streamed->id());
    EXPECT_NEAR(whole->length_ms(), 1000, 1);
    EXPECT_NEAR(streamed->length_ms(), 1000, 1);

    Sound s;
    s.play(false, streamed.get(), 0, 1.0f, 0);
    // A sine has no constant level to compare with, so the test only asks for clearly audible
    // output over 100 ms.
    EXPECT_GT(left_level(4410), 1000.0);

    // Every file the library opened was closed again.
    for (const SharedPtr<Buffer>& b : Audio::open_buffers())
        EXPECT_FALSE(b);
}

TEST_F(SoundObjectTest, AFileTheLibraryCannotReadGivesNoSample)
{
    write("noise.wav", std::string("RIFF this is not a sound file at all"));
    LogCapture log("audio");
    LogCapture errors("error");
    ResHandle<Sample> bad("noise.wav");
    // Loading happens on the first get(), so the exception comes from here and not from the
    // handle's construction.
    const std::string text = thrown_text([&] { bad.get(); });
    EXPECT_NE(text.find("unable to load."), std::string::npos) << text;
    EXPECT_TRUE(log.contains("SQUALL_Sample_LoadFile error, code: -"));
    // The error channel names the file and the cause: the sound would otherwise be silence alone.
    EXPECT_TRUE(errors.contains("noise.wav\"] cannot be decoded: ")) << errors.text();
    EXPECT_FALSE(bad.is_loaded());
    for (const SharedPtr<Buffer>& b : Audio::open_buffers())
        EXPECT_FALSE(b);

    Sample empty;
    // No buffer is an ordinary failure: load() returns false, and the sample keeps id -1 and
    // length 0.
    EXPECT_FALSE(empty.load(SharedPtr<Buffer>()));
    EXPECT_EQ(empty.id(), -1);
    EXPECT_EQ(empty.length_ms(), 0);
}

TEST_F(SoundObjectTest, ASampleGoingAwayUnloadsItsLibrarySample)
{
    const int id = long_wav->id();
    Sound s;
    s.play(false, long_wav.get(), 0, 1.0f, 0);
    // The handle lets go first, then the unload by type destroys the sample. The library forgets
    // the id, so its length reads negative, and the channel still playing it ends.
    long_wav.release();
    Res::instance()->unload(make_type_filter(rtti::TypeName<Sample>::get()));
    EXPECT_LT(audio::sample_file_length_ms(id), 0);
    EXPECT_FALSE(s.is_playing());
}

} // namespace
} // namespace tev::test
