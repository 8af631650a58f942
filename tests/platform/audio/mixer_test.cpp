// The mixer heard through the null output: what each setting does to the mixed samples.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/audio/soundlib.h"
#include "tests/platform/audio/fixtures.h"

namespace tev::audio::test {
namespace {

double law(int v) { return v == 0 ? 0.0 : std::pow(10.0, (v - 100) * 0.6 / 20.0); }

// Every frame of one channel equals value within tol.
void expect_channel(const std::vector<std::int16_t>& out, int channel, double value, double tol,
                    std::size_t from = 0)
{
    for (std::size_t i = from; i < out.size() / 2; ++i)
        ASSERT_NEAR(out[2 * i + std::size_t(channel)], value, tol) << "frame " << i;
}

// A mono ramp 0, 100, 200, ... (frames long): each mixed value tells the source frame it came from.
std::vector<std::int16_t> ramp(int frames)
{
    std::vector<std::int16_t> s;
    for (int i = 0; i < frames; ++i)
        s.push_back(std::int16_t(i * 100 % 32000));
    return s;
}

using Mixer = AudioTest;

TEST_F(Mixer, VolumeIsSixTenthsOfADecibelPerStep)
{
    const int dc = load(make_wav(44100, 1, 16, constant(4096, 1, 30000)));
    ASSERT_GE(dc, 0);
    // 100, 90, 67, 0 and 86 are what the audio service sends for 1, 0.5, 0.1, 0 and 0.375.
    for (const int v : {100, 90, 86, 67, 50, 1, 0}) {
        SCOPED_TRACE(v);
        const int ch = play(dc, v);
        ASSERT_GE(ch, 0);
        const auto out = mix(256);
        expect_channel(out, 0, 30000 * law(v), 1.0);
        expect_channel(out, 1, 30000 * law(v), 1.0);
        EXPECT_EQ(channel_stop(ch), 0);
    }
    EXPECT_NEAR(30000 * law(90), 15036, 1); // -6 dB is close to half
}

TEST_F(Mixer, VolumeChangeGlidesToTheNewGain)
{
    const int dc = load(make_wav(44100, 1, 16, constant(44100, 1, 20000)));
    const int ch = play(dc, 100, 50, true);
    mix(100);
    ASSERT_EQ(channel_set_volume(ch, 0), 0);
    const auto out = mix(512);
    // A short ramp, not a click: the first frames fall, then silence holds.
    EXPECT_GT(out[0], 0);
    EXPECT_LT(out[0], 20000);
    for (std::size_t i = 1; i < 64; ++i)
        EXPECT_LE(out[2 * i], out[2 * (i - 1)]);
    expect_channel(out, 0, 0, 0, 64);
    EXPECT_EQ(channel_set_volume(ch, 101), error_invalid_argument);
    EXPECT_EQ(channel_set_volume(ch, -1), error_invalid_argument);
}

TEST_F(Mixer, PanIsABalance)
{
    const int mono = load(make_wav(44100, 1, 16, constant(4096, 1, 20000)));
    struct Case {
        int pan;
        double left, right;
    };
    for (const Case c : {Case{0, 20000, 0}, Case{25, 20000, 10000}, Case{50, 20000, 20000},
                         Case{53, 18800, 20000}, Case{100, 0, 20000}}) {
        SCOPED_TRACE(c.pan);
        const int ch = play(mono, 100, c.pan);
        const auto out = mix(128);
        expect_channel(out, 0, c.left, 1);
        expect_channel(out, 1, c.right, 1);
        channel_stop(ch);
    }
    // A stereo source keeps its own sides; the balance only turns one of them down.
    std::vector<std::int16_t> lr;
    for (int i = 0; i < 1024; ++i) {
        lr.push_back(10000);
        lr.push_back(-8000);
    }
    const int stereo = load(make_wav(44100, 2, 16, lr));
    int ch = play(stereo, 100, 50);
    auto out = mix(128);
    expect_channel(out, 0, 10000, 0);
    expect_channel(out, 1, -8000, 0);
    channel_stop(ch);
    ch = play(stereo, 100, 0);
    out = mix(128);
    expect_channel(out, 0, 10000, 0);
    expect_channel(out, 1, 0, 0);
    channel_stop(ch);
    ch = play(stereo, 100, 100);
    out = mix(128);
    expect_channel(out, 0, 0, 0);
    expect_channel(out, 1, -8000, 0);
    // Panning a playing channel.
    ASSERT_EQ(channel_set_pan(ch, 50), 0);
    out = mix(256);
    expect_channel(out, 0, 10000, 1, 64);
    EXPECT_EQ(channel_set_pan(ch, 101), error_invalid_argument);
}

TEST_F(Mixer, GroupVolumeMultipliesTheChannelsGain)
{
    const int dc = load(make_wav(44100, 1, 16, constant(44100, 1, 30000)));
    ASSERT_EQ(channel_group_set_volume(2, 90), 0);
    const int in_group = sample_play_ex(dc, true, 2, true, 100, 86, 0, 0);  // left only
    const int other = sample_play_ex(dc, true, 1, true, 100, 86, 0, 100);   // right only
    ASSERT_GE(in_group, 0);
    ASSERT_GE(other, 0);
    auto out = mix(256);
    expect_channel(out, 0, 30000 * law(86) * law(90), 1);
    expect_channel(out, 1, 30000 * law(86), 1);
    // A change reaches channels already playing.
    ASSERT_EQ(channel_group_set_volume(2, 0), 0);
    out = mix(256);
    expect_channel(out, 0, 0, 0, 64);
    expect_channel(out, 1, 30000 * law(86), 1);
    EXPECT_EQ(channel_group_set_volume(-1, 50), error_invalid_argument);
    EXPECT_EQ(channel_group_set_volume(max_groups, 50), error_invalid_argument);
    EXPECT_EQ(channel_group_set_volume(3, 101), error_invalid_argument);
    EXPECT_EQ(sample_play_ex(dc, false, max_groups, true, 100, 100, 0, 50), error_invalid_argument);
}

TEST_F(Mixer, VoicesAddUpAndClip)
{
    const int a = load(make_wav(44100, 1, 16, constant(4096, 1, 12000)));
    const int b = load(make_wav(44100, 1, 16, constant(4096, 1, -5000)));
    play(a);
    play(b);
    expect_channel(mix(64), 0, 7000, 0);
    play(a);
    play(a);
    play(a);
    expect_channel(mix(64), 0, 32767, 0); // 7000 + 36000 clips
}

TEST_F(Mixer, ChannelStatesFromPreparedToEnded)
{
    const int dc = load(make_wav(44100, 1, 16, constant(1000, 1, 10000)));
    const int ch = sample_play_ex(dc, false, 0, false, 100, 100, 0, 50);
    ASSERT_GE(ch, 0);
    EXPECT_EQ(channel_status(ch), status_prepared);
    expect_channel(mix(100), 0, 0, 0); // prepared channels are silent and hold their place
    EXPECT_EQ(channel_get_play_position_ms(ch), 0);

    ASSERT_EQ(channel_start(ch), 0);
    EXPECT_EQ(channel_status(ch), status_playing);
    expect_channel(mix(441), 0, 10000, 0);
    EXPECT_EQ(channel_get_play_position_ms(ch), 10);

    ASSERT_EQ(channel_pause(ch, true), 0);
    EXPECT_EQ(channel_status(ch), status_paused);
    expect_channel(mix(200), 0, 0, 0);
    EXPECT_EQ(channel_get_play_position_ms(ch), 10);
    ASSERT_EQ(channel_pause(ch, false), 0);
    EXPECT_EQ(channel_status(ch), status_playing);

    // The rest of the 1000 frames, then silence and the end.
    const auto out = mix(1000);
    expect_channel(std::vector<std::int16_t>(out.begin(), out.begin() + 2 * 558), 0, 10000, 0);
    expect_channel(out, 0, 0, 0, 560);
    EXPECT_EQ(channel_status(ch), status_none);

    // An ended channel: asking and stopping are fine, changing it is an error of its own.
    EXPECT_EQ(channel_stop(ch), 0);
    EXPECT_EQ(channel_set_volume(ch, 50), error_channel_ended);
    EXPECT_EQ(channel_get_play_position_ms(ch), error_channel_ended);
    EXPECT_EQ(channel_start(ch), error_channel_ended);
    // Ids never handed out.
    EXPECT_EQ(channel_status(ch + 1), error_invalid_channel);
    EXPECT_EQ(channel_status(-1), error_invalid_channel);
    EXPECT_EQ(channel_stop(ch + 1), error_invalid_channel);
}

TEST_F(Mixer, StopSilencesAtOnce)
{
    const int dc = load(make_wav(44100, 1, 16, constant(4096, 1, 10000)));
    const int ch = play(dc);
    mix(10);
    ASSERT_EQ(channel_stop(ch), 0);
    EXPECT_EQ(channel_status(ch), status_none);
    expect_channel(mix(64), 0, 0, 0);
}

TEST_F(Mixer, LoopingWrapsToTheStart)
{
    const int s = load(make_wav(44100, 1, 16, ramp(100)));
    const int looped = play(s, 100, 0, true);
    auto out = mix(350);
    for (int i = 0; i < 350; ++i)
        ASSERT_EQ(out[2 * std::size_t(i)], (i % 100) * 100) << i;
    EXPECT_EQ(channel_status(looped), status_playing);
    channel_stop(looped);

    const int once = play(s, 100, 0, false);
    out = mix(350);
    for (int i = 0; i < 350; ++i)
        ASSERT_EQ(out[2 * std::size_t(i)], i < 100 ? i * 100 : 0) << i;
    EXPECT_EQ(channel_status(once), status_none);
}

TEST_F(Mixer, FrequencyResamples)
{
    // A 22050 Hz sample on a 44100 Hz output: every other output frame lies between two frames.
    const int slow = load(make_wav(22050, 1, 16, ramp(200)));
    const int ch = play(slow, 100, 0);
    EXPECT_EQ(channel_get_frequency(ch), 22050);
    auto out = mix(100);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(out[2 * std::size_t(i)], i * 50) << i;
    EXPECT_EQ(channel_get_play_position_ms(ch), 50 * 1000 / 22050);

    // At 44100 Hz it plays one source frame per output frame: twice as fast and high.
    ASSERT_EQ(channel_set_frequency(ch, 44100), 0);
    EXPECT_EQ(channel_get_frequency(ch), 44100);
    out = mix(50);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(out[2 * std::size_t(i)], (50 + i) * 100) << i;
    EXPECT_EQ(channel_set_frequency(ch, min_frequency - 1), error_invalid_argument);
    EXPECT_EQ(channel_set_frequency(ch, max_frequency + 1), error_invalid_argument);
    channel_stop(ch);

    // A tone played at another frequency changes its pitch by the same ratio.
    const int tone = load(make_wav(44100, 1, 16, sine(44100, 1, 44100, 441, 10000)));
    const int up = sample_play_ex(tone, true, 0, true, 100, 100, 66150, 50);
    ASSERT_GE(up, 0);
    EXPECT_NEAR(tone_hz(mix(44100), 0, 44100), 661.5, 2);
    EXPECT_EQ(sample_play_ex(tone, true, 0, true, 100, 100, 50, 50), error_invalid_argument);
}

TEST_F(Mixer, PlayPositionSeeksAndReports)
{
    const int s = load(make_wav(44100, 1, 16, ramp(44100)));
    EXPECT_EQ(sample_file_length_ms(s), 1000);
    const int ch = sample_play_ex(s, false, 0, false, 100, 100, 0, 0);
    // 5 ms is frame 220.5: the next whole frame, so that the position reads back as set.
    ASSERT_EQ(channel_set_play_position_ms(ch, 5), 0);
    EXPECT_EQ(channel_get_play_position_ms(ch), 5);
    ASSERT_EQ(channel_start(ch), 0);
    auto out = mix(10);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(out[2 * std::size_t(i)], (221 + i) * 100 % 32000) << i;
    mix(4410);
    EXPECT_EQ(channel_get_play_position_ms(ch), (221 + 4420) * 1000 / 44100);
    for (int ms = 0; ms < 1000; ms += 7) {
        ASSERT_EQ(channel_set_play_position_ms(ch, ms), 0);
        ASSERT_EQ(channel_get_play_position_ms(ch), ms);
    }

    // Seeking while playing.
    ASSERT_EQ(channel_set_play_position_ms(ch, 2), 0); // frame 89
    out = mix(3);
    EXPECT_EQ(out[0], 8900);
    EXPECT_EQ(channel_set_play_position_ms(ch, 1000), error_invalid_argument);
    EXPECT_EQ(channel_set_play_position_ms(ch, -1), error_invalid_argument);
}

TEST_F(Mixer, GlobalPauseHoldsEveryChannel)
{
    const int dc = load(make_wav(44100, 1, 16, constant(44100, 1, 10000)));
    const int ch = play(dc);
    mix(441);
    ASSERT_EQ(pause(true), 0);
    expect_channel(mix(441), 0, 0, 0);
    EXPECT_EQ(channel_get_play_position_ms(ch), 10);
    EXPECT_EQ(channel_status(ch), status_playing);
    ASSERT_EQ(pause(false), 0);
    expect_channel(mix(441), 0, 10000, 0);
    EXPECT_EQ(channel_get_play_position_ms(ch), 20);
}

TEST_F(Mixer, TheLowestPriorityIsStolenWhenAllVoicesAreBusy)
{
    const int dc = load(make_wav(44100, 1, 16, constant(4410, 1, 100)));
    std::vector<int> ids;
    for (int i = 0; i < max_voices; ++i) {
        const int prio = i == 7 ? 5 : 10;
        ids.push_back(sample_play_ex(dc, true, 0, i % 2 == 0, prio, 100, 0, 50));
        ASSERT_GE(ids.back(), 0);
    }
    // Nothing lower than 5 is busy: a priority of 4 gets no voice.
    EXPECT_EQ(sample_play_ex(dc, false, 0, true, 4, 100, 0, 50), error_no_free_channel);
    // Priority 5 takes the one voice of priority 5.
    const int a = sample_play_ex(dc, false, 0, true, 5, 100, 0, 50);
    ASSERT_GE(a, 0);
    EXPECT_EQ(channel_status(ids[7]), status_none);
    // Now the lowest is a's 5 again; a priority of 10 takes it, then the oldest of the tens.
    const int b = sample_play_ex(dc, false, 0, true, 10, 100, 0, 50);
    EXPECT_EQ(channel_status(a), status_none);
    const int c = sample_play_ex(dc, false, 0, true, 10, 100, 0, 50);
    EXPECT_EQ(channel_status(ids[0]), status_none);
    EXPECT_NE(channel_status(ids[1]), status_none);
    EXPECT_EQ(channel_status(b), status_playing);
    EXPECT_EQ(channel_status(c), status_playing);
    // A stopped voice is free again without stealing.
    channel_stop(ids[20]);
    const int d = sample_play_ex(dc, false, 0, true, 1, 100, 0, 50);
    EXPECT_GE(d, 0);
    EXPECT_EQ(channel_status(ids[1]), status_prepared);
    // Every channel still playing adds its 100.
    int playing = 0;
    for (int id : ids)
        playing += channel_status(id) == status_playing;
    playing += 3; // b, c, d
    expect_channel(mix(64), 0, 100.0 * playing, 0);
}

TEST_F(Mixer, IdsAreNeverReused)
{
    const int dc = load(make_wav(44100, 1, 16, constant(10, 1, 100)));
    std::set<int> channels;
    for (int i = 0; i < 100; ++i) {
        const int ch = play(dc);
        ASSERT_GE(ch, 0);
        EXPECT_TRUE(channels.insert(ch).second);
        if (i % 3 == 0)
            channel_stop(ch);
        else
            mix(20); // ends on its own
    }
    // A channel that ended stays ended even after its voice played something else.
    EXPECT_EQ(channel_status(*channels.begin()), status_none);

    std::set<int> samples{dc};
    const Bytes wav = make_wav(44100, 1, 16, constant(10, 1, 100));
    for (int i = 0; i < 5; ++i) {
        const int s = load(wav);
        EXPECT_TRUE(samples.insert(s).second);
        ASSERT_EQ(sample_unload(s), 0);
        EXPECT_EQ(sample_file_length_ms(s), error_invalid_sample);
    }
    // Nor across a restart of the library.
    const int last_channel = *channels.rbegin();
    const int last_sample = *samples.rbegin();
    audio::free();
    InitParams p;
    p.output = OutputKind::null;
    ASSERT_EQ(init(&p), 0);
    const int s = load(wav);
    EXPECT_GT(s, last_sample);
    const int ch = play(s);
    EXPECT_GT(ch, last_channel);
    EXPECT_EQ(channel_status(last_channel), status_none);
}

TEST_F(Mixer, UnloadingASampleEndsItsChannels)
{
    const int a = load(make_wav(44100, 1, 16, constant(4410, 1, 1000)));
    const int b = load(make_wav(44100, 1, 16, constant(4410, 1, 20)));
    const int ca = play(a, 100, 50, true);
    const int cb = play(b, 100, 50, true);
    ASSERT_EQ(sample_unload(a), 0);
    EXPECT_EQ(channel_status(ca), status_none);
    EXPECT_EQ(channel_status(cb), status_playing);
    expect_channel(mix(32), 0, 20, 0);
    EXPECT_EQ(sample_play_ex(a, false, 0, true, 100, 100, 0, 50), error_invalid_sample);
    EXPECT_EQ(sample_unload(a), error_invalid_sample);
    sample_unload_all();
    EXPECT_EQ(channel_status(cb), status_none);
    EXPECT_EQ(sample_file_length_ms(b), error_invalid_sample);
}

TEST_F(Mixer, CallsNeedTheLibraryStarted)
{
    const int dc = load(make_wav(44100, 1, 16, constant(441, 1, 100)));
    audio::free();
    // Samples load and report lengths without an output, so a silent program keeps working.
    const int s = load(make_wav(22050, 1, 16, constant(2205, 1, 100)));
    ASSERT_GE(s, 0);
    EXPECT_EQ(sample_file_length_ms(s), 100);
    EXPECT_EQ(sample_file_length_ms(dc), error_invalid_sample); // free() unloaded it
    EXPECT_EQ(sample_play_ex(s, false, 0, true, 100, 100, 0, 50), error_not_initialized);
    EXPECT_EQ(channel_status(0), error_not_initialized);
    EXPECT_EQ(channel_group_set_volume(0, 50), error_not_initialized);
    EXPECT_EQ(pause(true), error_not_initialized);
    std::int16_t buf[4];
    EXPECT_EQ(null_output_mix(buf, 2), error_not_initialized);
    EXPECT_EQ(output_rate(), error_not_initialized);

    InitParams p;
    p.output = OutputKind::null;
    p.rate = 48000;
    ASSERT_EQ(init(&p), 0);
    EXPECT_EQ(init(&p), error_already_initialized);
    EXPECT_EQ(output_rate(), 48000);
    p.rate = 10;
    audio::free();
    EXPECT_EQ(init(&p), error_invalid_argument);
    p.rate = 44100;
    ASSERT_EQ(init(&p), 0);
}

} // namespace
} // namespace tev::audio::test
