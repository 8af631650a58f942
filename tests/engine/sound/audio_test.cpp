/*
 * Checks the Audio service against the sound library it drives: the scales that turn engine volume
 * and pan into library numbers, the conditions for starting and stopping, group volumes, pausing,
 * and the callbacks through which the library reads engine buffers. The service tests bring up
 * what they need with start(), then check the getters and often the mixed output as well, since a
 * stored setting may still not be heard. The buffer callbacks share a static table that starting
 * and stopping the service empties; name_buffer() parks a buffer there for the next buffer_open()
 * to take.
 */
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/base/buffer.h"
#include "engine/base/classbase.h"
#include "engine/base/rttibase.h"
#include "tests/engine/sound/soundtest.h"
#include "tests/support/blocks.h"
#include "tests/support/registry_names.h"

namespace tev::test {
namespace {

// --- Scales

TEST(AudioScales, LibraryVolumeIsAThirdOfTheDecadesBelowOne)
{
    // The expected numbers follow 100 * (1 + log10(volume) / 3), rounded and held to 0..100. For
    // 0.5 that is 100 * (1 - 0.301 / 3) = 89.97, so 90. Three decades down, at 0.001, the scale
    // reaches 0 and stays there for smaller and negative volumes. NaN has its own row because
    // every ordered comparison with it is false, so a plain clamp may let it through.
    const struct {
        float volume;
        int expected;
    } cases[] = {
        {1.0f, 100}, {0.5f, 90}, {0.1f, 67}, {0.0f, 0}, {0.375f, 86}, {0.75f, 96}, {0.01f, 33},
        {0.001f, 0}, {0.0001f, 0}, {-0.5f, 0}, {2.0f, 100}, {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Audio::library_volume(c.volume), c.expected) << c.volume;
}

TEST(AudioScales, LibraryPanFollowsTheFourthPower)
{
    // The expected numbers follow 50 + 50 * pan^4 with the sign of pan kept, then rounded: 0.5^4
    // is 0.0625, which adds 3.125 and gives 53, while -0.5 gives 46.875 and so 47. Pans beyond
    // either end are clamped, and NaN lands in the centre.
    const struct {
        float pan;
        int expected;
    } cases[] = {
        {-1.0f, 0}, {-0.5f, 47}, {0.0f, 50}, {0.5f, 53}, {1.0f, 100}, {0.75f, 66}, {-3.0f, 0}, {3.0f, 100},
        {std::numeric_limits<float>::quiet_NaN(), 50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Audio::library_pan(c.pan), c.expected) << c.pan;
}

// --- The service

class AudioServiceTest : public SoundTest {};

TEST_F(AudioServiceTest, PanOfXSpansThePanWidth)
{
    start();
    const Audio& a = audio_service();
    EXPECT_EQ(a.pan_width(), 1024.0f);
    // Half the pan width is the centre, so pan is x / 512 - 1: 256 gives -0.5 and 768 gives 0.5.
    // Positions off either edge are held at -1 or 1.
    const struct {
        float x;
        float pan;
    } cases[] = {{0, -1}, {256, -0.5f}, {512, 0}, {768, 0.5f}, {1024, 1}, {2000, 1}, {-300, -1}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(a.pan_of_x(c.x), c.pan) << c.x;
    // Only x of the point counts; a y of 900 leaves the pan at the value for 256.
    EXPECT_FLOAT_EQ(a.pan_of_x(Vector2f(256, 900)), -0.5f);
}

TEST_F(AudioServiceTest, StartChecksItsPrerequisitesInOrder)
{
    LogCapture errors("error");
    // Each step below supplies one prerequisite, so the next start gets exactly one check further:
    // mainframe, then [res], then [skin]. Supplying two at once would leave a check untested.
    Mainframe::destroy();
    EXPECT_EQ(thrown_text([] { Audio::start_service(SkinPath("audio")); }),
              "Unable to start service [audio]. Mainframe not initialized correctly.");
    Mainframe::create(std::make_unique<FakeClock>());
    EXPECT_EQ(thrown_text([] { Audio::start_service(SkinPath("audio")); }),
              "Unable to start service [audio]. [res] not initialized.");
    Res::start_service();
    EXPECT_EQ(thrown_text([] { Audio::start_service(SkinPath("audio")); }),
              "Unable to start service [audio]. [skin] not initialized.");
    EXPECT_EQ(Audio::instance(), nullptr);
    EXPECT_TRUE(errors.contains("Unable to start service [audio]. Mainframe not initialized correctly."));
    EXPECT_TRUE(errors.contains("Unable to start service [audio]. [skin] not initialized."));
}

TEST_F(AudioServiceTest, ANodeWithoutANameCannotMakeTheService)
{
    write("data/skin/audio/audio.sdt", "audio { volume 1 }\n");
    // The service is started by hand below, so that the exception can be caught and its text
    // examined.
    start(false);
    EXPECT_NE(thrown_text([] { Audio::start_service(SkinPath("audio")); }).find("node not found [audio.name]"),
              std::string::npos);
    EXPECT_EQ(Audio::instance(), nullptr);
}

TEST_F(AudioServiceTest, StartsNamedFromItsNodeAndStopsReleasingEverything)
{
    write("tone.wav", constant_wav(500, level));
    LogCapture log("audio");
    start();
    Audio& a = audio_service();
    EXPECT_EQ(a.name(), "audio");
    EXPECT_TRUE(a.enabled());
    EXPECT_TRUE(Audio::is_enabled());
    // Audio needs [res] and [skin] running before it, which makes it the third service and the
    // last in the list.
    ASSERT_EQ(mainframe().services().size(), 3u);
    EXPECT_EQ(mainframe().services().back().get(), &a);
    EXPECT_TRUE(log.contains("Squall audio system init successful"));

    // The sample loader is in place.
    ResHandle<Sample> tone("tone.wav");
    ASSERT_NE(tone.get(), nullptr);
    // Kept as a plain number because stopping the service unloads the sample, and the library is
    // asked about this id afterwards.
    const int id = tone->id();
    EXPECT_GE(id, 0);
    EXPECT_EQ(tone->length_ms(), 500);

    Audio::stop_service();
    EXPECT_EQ(Audio::instance(), nullptr);
    EXPECT_FALSE(Audio::is_enabled());
    EXPECT_TRUE(log.contains("Squall audio system shutdown."));
    EXPECT_FALSE(tone.is_loaded());
    // Passes both when the resource table has no entry for the Sample type and when that entry is
    // empty; at() is reached only if count() found the key.
    EXPECT_EQ(Res::instance()->loaded().count(rtti::TypeName<Sample>::get()) &&
                  !Res::instance()->loaded().at(rtti::TypeName<Sample>::get()).empty(),
              false);
    EXPECT_LT(audio::sample_file_length_ms(id), 0);

    // The library was released: a new service starts it again, and the old loader still serves.
    Audio::start_service(SkinPath("audio"));
    EXPECT_TRUE(Audio::is_enabled());
    ASSERT_NE(tone.get(), nullptr);
    EXPECT_EQ(tone->length_ms(), 500);
}

TEST_F(AudioServiceTest, WithoutADeviceTheServiceRunsDisabledAndSilent)
{
    // No SDL audio driver of that name: no device opens.
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "no_such_driver", 1), 0);
    Audio::init_params().output = audio::OutputKind::sdl;
    write("tone.wav", constant_wav(500, level));
    LogCapture log("audio");
    start();
    Audio& a = audio_service();
    EXPECT_FALSE(a.enabled());
    EXPECT_TRUE(log.contains("Squall audio system init failed, code: -"));
    EXPECT_EQ(mainframe().services().back().get(), &a);

    // Without a device the setter has no effect, so the volume still reads its default of 1.
    a.set_group_volume(0, 0.25f);
    EXPECT_EQ(a.group_volume(0), 1.0f);
    a.pause(true);

    // Samples still load; nothing plays and lengths read 0.
    ResHandle<Sample> tone("tone.wav");
    ASSERT_NE(tone.get(), nullptr);
    EXPECT_GE(tone->id(), 0);
    EXPECT_EQ(tone->length_ms(), 0);
    Sound s;
    s.play(false, tone.get(), 0, 1, 0);
    EXPECT_EQ(s.channel(), -1);
    EXPECT_FALSE(s.is_playing());
    EXPECT_EQ(s.position_ms(), 0);

    // The music state machine still runs.
    a.play_music(ResHandle<Sample>("tone.wav", 1), FadeTimes{100, 100});
    EXPECT_EQ(a.fade_state(), Audio::fading_in);
    EXPECT_FALSE(a.music().is_playing());
    run_until(now() + 100);
    EXPECT_EQ(a.fade_state(), Audio::idle);
    EXPECT_EQ(mainframe().task_count(), 0u);
    unsetenv("SDL_AUDIODRIVER");
}

TEST_F(AudioServiceTest, GroupVolumesReachTheLibraryAndScaleTheChannels)
{
    write("tone.wav", constant_wav(2000, level));
    start();
    Audio& a = audio_service();
    ResHandle<Sample> tone("tone.wav");

    a.set_group_volume(0, 0.75f);
    EXPECT_EQ(a.group_volume(0), 0.75f);
    EXPECT_EQ(a.group_volume(2), 1.0f);

    // The group's volume counts twice: in the channel's own volume and as the library's group volume.
    Sound s;
    // The channel's own volume is 1.0 * 0.75 = 0.75, which is 96 on the library scale, and the
    // group stands at 96 too, hence the gain squared below.
    s.play(true, tone.get(), 0, 1.0f, 0);
    EXPECT_NEAR(left_level(), level * library_gain(96) * library_gain(96), 8);

    s.set_volume(0.5f); // 0.5 * 0.75 = 0.375 -> 86
    EXPECT_NEAR(left_level(), level * library_gain(86) * library_gain(96), 8);

    // A later group change reaches the playing channel only through the library's group volume.
    a.set_group_volume(0, 1.0f);
    EXPECT_NEAR(left_level(), level * library_gain(86), 8);

    // Another group is not touched.
    a.set_group_volume(2, 0.0f);
    EXPECT_NEAR(left_level(), level * library_gain(86), 8);
    // Group 2 stands at volume 0, so once the first sound stops, the mix is exactly silent
    // although this one loops on.
    Sound ambience(254, 2);
    ambience.play(true, tone.get(), 0, 1.0f, 0);
    s.stop();
    EXPECT_EQ(left_level(), 0.0);
}

TEST_F(AudioServiceTest, PauseHoldsEveryChannelWhereItIs)
{
    write("tone.wav", constant_wav(2000, level));
    start();
    Audio& a = audio_service();
    ResHandle<Sample> tone("tone.wav");
    Sound s;
    s.play(false, tone.get(), 0, 1.0f, 0);
    // 4410 frames at 44100 Hz are 100 ms, the position expected next.
    mix(4410);
    const int at = s.position_ms();
    EXPECT_NEAR(at, 100, 2);

    a.pause(true);
    EXPECT_EQ(left_level(4410), 0.0);
    // Paused is not stopped: the channel still counts as playing, and mixing moves its position no
    // further.
    EXPECT_TRUE(s.is_playing());
    EXPECT_EQ(s.position_ms(), at);

    a.pause(false);
    EXPECT_NEAR(left_level(4410), level, 2);
    EXPECT_GT(s.position_ms(), at);
}

// --- File callbacks

TEST_F(AudioServiceTest, FileCallbacksHandOutTableIndicesAndReuseFreedOnes)
{
    start();
    LogCapture errors("error");
    auto buffer_of = [](const std::string& text) { return SharedPtr<Buffer>(new StringBuffer(text)); };

    const std::string first = Audio::name_buffer(buffer_of("zero"));
    ASSERT_EQ(first.rfind("Unique name ", 0), 0u);
    // The number follows the 12 characters of "Unique name ". It is read rather than assumed,
    // because only the step of one between names is checked here.
    const unsigned n = unsigned(std::stoul(first.substr(12)));
    EXPECT_EQ(Audio::buffer_open(first.c_str()), 0);
    const std::string second = Audio::name_buffer(buffer_of("one"));
    EXPECT_EQ(second, "Unique name " + std::to_string(n + 1));
    EXPECT_EQ(Audio::buffer_open(second.c_str()), 1);
    EXPECT_EQ(Audio::buffer_open(Audio::name_buffer(buffer_of("two")).c_str()), 2);
    EXPECT_FALSE(errors.contains("Unknown buffer name"));

    char data[8] = {};
    // Asking for 8 bytes of a 3-byte buffer returns the 3 there are; a short read is not an error.
    EXPECT_EQ(Audio::buffer_read(1, data, 8), 3);
    EXPECT_EQ(std::string(data, 3), "one");
    EXPECT_EQ(Audio::buffer_seek(2, 1, 0), 1);
    EXPECT_EQ(Audio::buffer_read(2, data, 2), 2);
    EXPECT_EQ(std::string(data, 2), "wo");
    // Seek modes are 0 from the start, 1 from the current position and 2 from the end. Each seek
    // returns the new absolute position, here 3, the length of "two", after which a read returns 0
    // bytes.
    EXPECT_EQ(Audio::buffer_seek(2, 0, 2), 3);
    EXPECT_EQ(Audio::buffer_read(2, data, 2), 0);
    EXPECT_EQ(Audio::buffer_seek(0, 2, 0), 2);
    // From position 2 one step on is 3, which leaves just the last letter of "zero" to read.
    EXPECT_EQ(Audio::buffer_seek(0, 1, 1), 3);
    EXPECT_EQ(Audio::buffer_read(0, data, 8), 1);
    EXPECT_EQ(data[0], 'o');

    // Outside the table, an empty entry, a bad mode or a negative count.
    EXPECT_EQ(Audio::buffer_read(5, data, 8), -1);
    EXPECT_EQ(Audio::buffer_read(-1, data, 8), -1);
    EXPECT_EQ(Audio::buffer_seek(5, 0, 0), -1);
    EXPECT_EQ(Audio::buffer_seek(0, 0, 3), -1);
    EXPECT_EQ(Audio::buffer_read(0, data, -4), -1);

    Audio::buffer_close(1);
    EXPECT_EQ(Audio::buffer_read(1, data, 8), -1);
    EXPECT_EQ(Audio::buffer_seek(1, 0, 0), -1);
    // Closing left entry 1 empty, and an open takes a free entry before it lengthens the table.
    // The size therefore stays 3, and only the following open gets index 3.
    EXPECT_EQ(Audio::buffer_open(Audio::name_buffer(buffer_of("again")).c_str()), 1);
    EXPECT_EQ(Audio::open_buffers().size(), 3u);
    EXPECT_EQ(Audio::buffer_open(Audio::name_buffer(buffer_of("three")).c_str()), 3);

    Audio::buffer_close(9);
    EXPECT_TRUE(errors.contains("Buffer closing error"));
}

TEST_F(AudioServiceTest, OpeningWithoutAPendingBufferOrANameFails)
{
    start();
    LogCapture errors("error");
    EXPECT_EQ(Audio::buffer_open(nullptr), -1);
    // Only the buffer is parked here; nothing enters the table until an open takes it.
    const std::string name = Audio::name_buffer(SharedPtr<Buffer>(new StringBuffer("x")));
    // Another name is reported, and the open goes on.
    EXPECT_EQ(Audio::buffer_open("Unique name 99999"), 0);
    EXPECT_TRUE(errors.contains("Unknown buffer name"));
    // The pending buffer was taken.
    EXPECT_EQ(Audio::buffer_open(name.c_str()), -1);
}

TEST_F(AudioServiceTest, StartAndStopEmptyTheBufferTable)
{
    start();
    Audio::buffer_open(Audio::name_buffer(SharedPtr<Buffer>(new StringBuffer("x"))).c_str());
    ASSERT_EQ(Audio::open_buffers().size(), 1u);
    Audio::stop_service();
    EXPECT_TRUE(Audio::open_buffers().empty());
}

// --- Registration

TEST(AudioRegistration, SampleHandlesAreRegisteredOnTheHandleBase)
{
    test::register_blocks();
    const rtti::Registry& r = rtti::Registry::instance();
    int rows = 0;
    for (const RegisteredName& row : registered_names()) {
        if (row.block != Block::sound)
            continue;
        ++rows;
        // The class is looked up by its registered text name but must carry the type name of
        // ResHandle<Sample>, which ties the row to the right C++ type.
        rtti::ClassBase* c = r.find_class(StrCache::intern(row.name));
        ASSERT_NE(c, nullptr) << row.name;
        EXPECT_EQ(c->name(), rtti::TypeName<ResHandle<Sample>>::get());
        EXPECT_TRUE(c->is_a(StrCache::intern(row.base))) << row.name;
    }
    // Guards against a loop that matched no row and so checked nothing.
    EXPECT_EQ(rows, 1);
}

} // namespace
} // namespace tev::test
