/*
 * Drives the music state machine with a clock the tests control: a request fades the old track
 * out, swaps channels, fades the new one in and goes idle. FadeTimes holds the fade-out time
 * first, then the fade-in time, in milliseconds. A fade runs as one mainframe task that
 * run_until() advances, while mix() moves only the audio position; the two times are independent.
 * Tests therefore check the state, the task count and the level heard, and the two tracks have
 * different levels so that the mix shows which one plays.
 */
#include "tests/engine/sound/soundtest.h"

namespace tev::test {
namespace {

// Fade volumes are float fractions of elapsed time, so mid-fade values are compared within this
// tolerance; end values are compared exactly.
constexpr float eps = 1e-5f;

class MusicTest : public SoundTest {
protected:
    static constexpr std::int16_t level_b = 4000;

    void SetUp() override
    {
        SoundTest::SetUp();
        write("a.wav", constant_wav(3000, level));
        write("b.wav", constant_wav(3000, level_b));
        start();
        // Every fade time below is measured from this moment, after the service has started.
        t0 = now();
    }

    Audio& a() { return audio_service(); }
    const Sound& music() { return a().music(); }
    // The music channel's level for a music volume, through group 1 at full volume.
    static double heard(double source, float volume) { return source * library_gain(Audio::library_volume(volume)); }

    // Built before SetUp() writes the files, so these handles only name their samples until the
    // first use loads them. The 1 asks for a streamed sample.
    ResHandle<Sample> track_a{"a.wav", 1};
    ResHandle<Sample> track_b{"b.wav", 1};
    int t0 = 0;
};

TEST_F(MusicTest, AFirstTrackStartsSilentAndFadesIn)
{
    a().play_music(track_a, FadeTimes{1000, 500});
    // Nothing played before, so no fade-out: the track starts at volume 0 in the same call.
    EXPECT_EQ(a().fade_state(), Audio::fading_in);
    EXPECT_TRUE(music().is_playing());
    EXPECT_TRUE(music().loop());
    EXPECT_EQ(music().group(), 1);
    EXPECT_EQ(a().music_volume(), 0.0f);
    EXPECT_NE(a().music_task(), 0u);
    EXPECT_EQ(mainframe().task_count(), 1u);
    EXPECT_EQ(left_level(), 0.0);

    // Half of the 500 ms fade-in gives 0.5; at 490 ms it is 490 / 500 = 0.98, still short of the
    // end.
    run_until(t0 + 250);
    EXPECT_NEAR(a().music_volume(), 0.5f, eps);
    EXPECT_NEAR(left_level(), heard(level, 0.5f), 8);
    run_until(t0 + 490);
    EXPECT_NEAR(a().music_volume(), 0.98f, eps);
    EXPECT_EQ(a().fade_state(), Audio::fading_in);

    // The last step sets the target itself, hence the exact comparison, and removes the task so
    // that an idle service costs nothing per frame.
    run_until(t0 + 500);
    EXPECT_EQ(a().music_volume(), 1.0f);
    EXPECT_EQ(a().fade_state(), Audio::idle);
    EXPECT_EQ(a().music_task(), 0u);
    EXPECT_EQ(mainframe().task_count(), 0u);
    EXPECT_NEAR(left_level(), level, 2);
    EXPECT_TRUE(a().current_music().track == track_a);
}

TEST_F(MusicTest, ANewTrackDuringAFadeInFadesOutFromTheLevelReached)
{
    a().play_music(track_a, FadeTimes{1000, 500});
    // 200 of 500 ms have run, so the volume is 0.4.
    run_until(t0 + 200);
    const int channel_a = music().channel();
    EXPECT_NEAR(a().music_volume(), 0.4f, eps);

    // The fade-out lasts as long as the fade-in had run: 200 ms from 0.4.
    a().play_music(track_b, FadeTimes{1000, 300});
    EXPECT_EQ(a().fade_state(), Audio::fading_out);
    EXPECT_NEAR(a().current_music().volume, 0.4f, eps);
    EXPECT_NEAR(a().music_volume(), 0.4f, eps);
    EXPECT_EQ(mainframe().task_count(), 1u);

    // 100 of the 200 ms are left, so 0.4 * 100 / 200 = 0.2; at 390 ms, 10 are left and give 0.02.
    // The requested 1000 ms is not used, since the fade-in had run for less.
    run_until(t0 + 300);
    EXPECT_NEAR(a().music_volume(), 0.2f, eps);
    EXPECT_NEAR(left_level(), heard(level, 0.2f), 8);
    run_until(t0 + 390);
    EXPECT_NEAR(a().music_volume(), 0.02f, eps);
    EXPECT_EQ(music().channel(), channel_a);

    // Then the newest track fades in over its own 300 ms.
    run_until(t0 + 400);
    EXPECT_EQ(a().fade_state(), Audio::fading_in);
    // The swap takes a fresh channel, and the old one must be gone from the library, or both
    // tracks would sound together.
    EXPECT_NE(music().channel(), channel_a);
    EXPECT_EQ(audio::channel_status(channel_a), audio::status_none);
    EXPECT_EQ(a().music_volume(), 0.0f);
    // 150 of B's 300 ms have run.
    run_until(t0 + 550);
    EXPECT_NEAR(a().music_volume(), 0.5f, eps);
    EXPECT_NEAR(left_level(), heard(level_b, 0.5f), 8);
    run_until(t0 + 700);
    EXPECT_EQ(a().music_volume(), 1.0f);
    EXPECT_EQ(a().fade_state(), Audio::idle);
    EXPECT_EQ(mainframe().task_count(), 0u);
    EXPECT_NEAR(left_level(), level_b, 2);
}

TEST_F(MusicTest, ARequestForThePlayingTrackAtMinusTwoOnlyChangesTheVolume)
{
    a().play_music(track_a, FadeTimes{0, 0});
    EXPECT_EQ(a().fade_state(), Audio::idle);
    const int channel = music().channel();
    mix(4410);

    MusicRequest quieter;
    quieter.track = track_a;
    // -2 means carry on where the track is. As it is the one playing, both fade times are ignored,
    // the channel stays and no task starts.
    quieter.position_ms = -2;
    quieter.volume = 0.5f;
    a().set_music(quieter, FadeTimes{1000, 1000});
    EXPECT_EQ(a().fade_state(), Audio::idle);
    EXPECT_EQ(a().music_volume(), 0.5f);
    EXPECT_EQ(music().channel(), channel);
    EXPECT_EQ(mainframe().task_count(), 0u);
    EXPECT_NEAR(music().position_ms(), 100, 2);
    EXPECT_NEAR(left_level(), heard(level, 0.5f), 8);
}

TEST_F(MusicTest, AVolumeChangeDuringAFadeInMovesItsTarget)
{
    a().play_music(track_a, FadeTimes{0, 500});
    run_until(t0 + 250);
    MusicRequest quieter;
    quieter.track = track_a;
    quieter.position_ms = -2;
    quieter.volume = 0.5f;
    a().set_music(quieter, FadeTimes{0, 0});
    EXPECT_EQ(a().fade_state(), Audio::fading_in);
    // The fade keeps its clock and only its target moves: half of 0.5 is 0.25 at once, and the end
    // is still due 500 ms after the first request.
    EXPECT_NEAR(a().music_volume(), 0.25f, eps);
    run_until(t0 + 500);
    EXPECT_EQ(a().fade_state(), Audio::idle);
    EXPECT_EQ(a().music_volume(), 0.5f);
}

TEST_F(MusicTest, StoppingFadesOutThenSilencesTheChannel)
{
    a().play_music(track_a, FadeTimes{0, 0});
    a().stop_music(FadeTimes{300, 0});
    EXPECT_EQ(a().fade_state(), Audio::fading_out);
    run_until(t0 + 150);
    EXPECT_NEAR(a().music_volume(), 0.5f, eps);
    EXPECT_TRUE(music().is_playing());
    // After the fade-out there is no track to bring in, so the machine goes idle with an empty
    // track name and without a task.
    run_until(t0 + 300);
    EXPECT_FALSE(music().is_playing());
    EXPECT_EQ(a().fade_state(), Audio::idle);
    EXPECT_EQ(mainframe().task_count(), 0u);
    EXPECT_TRUE(a().current_music().track.name().empty());
    EXPECT_EQ(left_level(), 0.0);
}

TEST_F(MusicTest, ATrackLeftResumesAtMinusTwoAndRestartsAtZero)
{
    a().play_music(track_a, FadeTimes{0, 0});
    mix(rate / 2); // 500 ms of A
    a().play_music(track_b, FadeTimes{0, 0});
    EXPECT_NEAR(left_level(), level_b, 2);
    mix(rate / 5);

    MusicRequest back;
    back.track = track_a;
    // The position of a track is remembered when another replaces it, so -2 finds A at the 500 ms
    // where it was left.
    back.position_ms = -2;
    a().set_music(back, FadeTimes{0, 0});
    EXPECT_NEAR(music().position_ms(), 500, 2);
    EXPECT_EQ(a().current_music().position_ms, music().position_ms());
    EXPECT_NEAR(left_level(), level, 2);

    // The state handed out can be passed back later to resume there.
    MusicRequest state;
    a().music_state(state);
    EXPECT_TRUE(state.track == track_a);
    // The 500 ms plus what left_level() mixed in the check above, about 23 ms.
    EXPECT_NEAR(state.position_ms, 523, 2);
    EXPECT_EQ(state.volume, 1.0f);

    // Position 0 starts from the beginning, though B was left at about 223 ms.
    a().play_music(track_b, FadeTimes{0, 0});
    EXPECT_EQ(music().position_ms(), 0);
}

TEST_F(MusicTest, TheSameTrackRequestedAgainRestartsAfterItsFadeOut)
{
    a().play_music(track_a, FadeTimes{0, 0});
    mix(rate / 2);
    const int channel = music().channel();
    // Unlike a request at -2, this one asks for position 0, so even the playing track goes through
    // a full fade-out and gets a new channel.
    a().play_music(track_a, FadeTimes{100, 100});
    EXPECT_EQ(a().fade_state(), Audio::fading_out);
    run_until(t0 + 100);
    EXPECT_NE(music().channel(), channel);
    EXPECT_EQ(music().position_ms(), 0);
    EXPECT_EQ(a().fade_state(), Audio::fading_in);
    run_until(t0 + 200);
    EXPECT_EQ(a().music_volume(), 1.0f);
}

TEST_F(MusicTest, TheMusicGroupVolumeScalesTheMusic)
{
    a().set_group_volume(Audio::music_group, 0.4f);
    a().play_music(track_a, FadeTimes{0, 0});
    // As with effects, the group's volume counts in the channel's volume and again in the
    // library's group, so the gain of 87 applies twice.
    const int v = Audio::library_volume(0.4f);
    EXPECT_NEAR(left_level(), level * library_gain(v) * library_gain(v), 8);
}

TEST_F(MusicTest, AMissingTrackPlaysAsSilence)
{
    LogCapture log("audio");
    a().play_music(track_a, FadeTimes{0, 0});
    // The fade-out runs in the scheduler's task; reaching the missing track must not throw there.
    a().play_music(ResHandle<Sample>("missing.ogg", 1), FadeTimes{100, 100});
    // The fade-out ends at 100 ms and the load fails there. The failure is logged and the machine
    // goes idle without a task, ready for the next request.
    EXPECT_NO_THROW(run_until(t0 + 200));
    EXPECT_TRUE(log.contains("unable to load."));
    EXPECT_FALSE(music().is_playing());
    EXPECT_EQ(a().fade_state(), Audio::idle);
    EXPECT_EQ(mainframe().task_count(), 0u);

    // Requesting it again while nothing plays does not throw either.
    EXPECT_NO_THROW(a().play_music(ResHandle<Sample>("missing.ogg", 1), FadeTimes{0, 0}));
    a().play_music(track_b, FadeTimes{0, 0});
    EXPECT_TRUE(music().is_playing());
}

TEST_F(MusicTest, SilenceWithNothingPlayingWaitsForTheNextRequest)
{
    a().stop_music(FadeTimes{0, 0});
    // With nothing to fade, the state waits in fading_out without a task. The next request
    // completes the change within its own call.
    EXPECT_EQ(a().fade_state(), Audio::fading_out);
    EXPECT_EQ(mainframe().task_count(), 0u);
    a().play_music(track_a, FadeTimes{0, 0});
    EXPECT_EQ(a().fade_state(), Audio::idle);
    EXPECT_TRUE(music().is_playing());
}

TEST_F(MusicTest, StoppingTheServiceEndsTheFadeAndTheMusic)
{
    a().play_music(track_a, FadeTimes{1000, 500});
    const int channel = music().channel();
    ASSERT_EQ(mainframe().task_count(), 1u);
    Audio::stop_service();
    EXPECT_EQ(mainframe().task_count(), 0u);
    // The library itself is shut down, so even a channel that was playing reports that nothing is
    // initialized.
    EXPECT_EQ(audio::channel_status(channel), audio::error_not_initialized);
    EXPECT_FALSE(track_a.is_loaded());
}

} // namespace
} // namespace tev::test
