// The engine's profile: its defaults, its binary record byte for byte, damaged records, and what
// applying it does to the sound, the main window and the UI.
#include "engine/window/profiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/stream.h"
#include "engine/sound/audio.h"
#include "engine/window/apiwindow.h"
#include "platform/audio/soundlib.h"
#include "platform/sdl/window.h"
#include "tests/engine/window/windowtest.h"

namespace tev {
namespace {

using Bytes = std::vector<u8>;

// Serialises through a growing memory buffer and returns its raw bytes, so the tests can compare,
// patch or cut a record before read_record takes it back.
Bytes record_of(const ShellProfile& p)
{
    MemBuffer buffer;
    BStream s(&buffer);
    p.write(s);
    return buffer.data();
}

// Takes the bytes by value: the swap moves this copy into the read-only buffer, and the caller's
// record stays intact for the next case. Errors thrown by the stream pass through to the caller.
void read_record(ShellProfile& p, Bytes data)
{
    MemBuffer buffer(BM_READ);
    buffer.swap(data);
    BStream s(&buffer);
    p.read(s);
}

// Copies the float's bytes in the host's own order, so the expected record holds exactly the bit
// pattern in memory.
Bytes float_bytes(float f)
{
    Bytes b(4);
    std::memcpy(b.data(), &f, 4);
    return b;
}

TEST(ShellProfileRecord, TheDefaultRecordIsFortyTwoBytes)
{
    const ShellProfile p;
    EXPECT_TRUE(p.name().empty());
    // Bytes 0-1 are versions, 2-5 the length of the empty name, 6-7 the audio versions and 8-11
    // the entry count 3, lowest byte first.
    Bytes want = {0, 0, 0, 0, 0, 0, /* audio */ 0, 0, 3, 0, 0, 0};
    for (int group = 0; group < 3; ++group) {
        // An entry is a four-byte group number and a four-byte volume, so three of them fill bytes
        // 12 to 35.
        want.insert(want.end(), {static_cast<u8>(group), 0, 0, 0});
        const Bytes half = float_bytes(0.5f);
        want.insert(want.end(), half.begin(), half.end());
    }
    // Versions at 36-37, full screen on at 38, versions at 39-40 and the hardware cursor off at
    // 41, which makes 42 bytes.
    want.insert(want.end(), {/* window */ 0, 0, 1, /* ui */ 0, 0, 0});
    const Bytes got = record_of(p);
    EXPECT_EQ(got.size(), 42u);
    EXPECT_EQ(got, want);

    ShellProfile back;
    // Every field starts out different from the record, so a field the read skipped would show up
    // below.
    back.audio.volumes = {{7, 1.0f}};
    back.window.fullscreen = false;
    back.ui.hardware_cursor = true;
    back.set_name("old");
    read_record(back, got);
    EXPECT_EQ(back.name(), "");
    EXPECT_EQ(back.audio.volumes, (std::map<int, float>{{0, 0.5f}, {1, 0.5f}, {2, 0.5f}}));
    EXPECT_TRUE(back.window.fullscreen);
    EXPECT_FALSE(back.ui.hardware_cursor);
}

TEST(ShellProfileRecord, ReadsBackWhatItWrote)
{
    ShellProfile p;
    p.set_name("J\xC3\xB6rg");
    p.audio.volumes = {{1, 0.25f}};
    p.window.fullscreen = false;
    p.ui.hardware_cursor = true;
    const Bytes data = record_of(p);
    // The name adds five bytes, as its second letter takes two in UTF-8; two volume entries fewer
    // save 2 × 8, leaving 31.
    EXPECT_EQ(data.size(), 42u + 5u - 16u);

    ShellProfile back;
    read_record(back, data);
    EXPECT_EQ(back.name(), "J\xC3\xB6rg");
    // The stored entries replace the defaults.
    EXPECT_EQ(back.audio.volumes, (std::map<int, float>{{1, 0.25f}}));
    EXPECT_FALSE(back.window.fullscreen);
    EXPECT_TRUE(back.ui.hardware_cursor);
}

TEST(ShellProfileRecord, DamagedRecordsFailWithTheStreamErrors)
{
    const Bytes good = record_of(ShellProfile());
    // The eight version bytes: ShellProfile, ProfileBase, then two per fragment.
    for (std::size_t at : {0u, 1u, 6u, 7u, 36u, 37u, 39u, 40u}) {
        SCOPED_TRACE(at);
        Bytes bad = good;
        // Each of these bytes is 0 in a good record, so 1 is a version the reader doesn't know.
        bad[at] = 1;
        ShellProfile p;
        EXPECT_EQ(test::thrown_text([&] { read_record(p, bad); }), "Stream [memory buffer]: unsupported version.");
    }
    // Cuts the record at every length from 0 to 41, so each field is once the one that runs short.
    for (std::size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        ShellProfile p;
        EXPECT_EQ(test::thrown_text([&] { read_record(p, Bytes(good.begin(), good.begin() + static_cast<long>(n))); }),
                  "Stream [memory buffer]: unexpected end of buffer.");
    }
    // Lengths and counts far beyond the record are refused before anything is allocated.
    Bytes long_name = good;
    long_name[2] = long_name[3] = long_name[4] = long_name[5] = 0xFF;
    Bytes many_volumes = good;
    // Byte 11 stays 0, so the count becomes 0x00FFFFFF, about 16.7 million entries of eight bytes
    // each.
    many_volumes[8] = many_volumes[9] = many_volumes[10] = 0xFF;
    for (const Bytes& bad : {long_name, many_volumes}) {
        ShellProfile p;
        EXPECT_EQ(test::thrown_text([&] { read_record(p, bad); }), "Stream [memory buffer]: unexpected end of buffer.");
    }
}

TEST(ShellProfileCurrent, TheLastAppliedUntilItGoes)
{
    EXPECT_EQ(ShellProfile::current(), nullptr);
    {
        ShellProfile a;
        ShellProfile b;
        a.apply();
        EXPECT_EQ(ShellProfile::current(), &a);
        b.apply();
        EXPECT_EQ(ShellProfile::current(), &b);
        // Copying the current profile doesn't make the copy current; only apply() does that.
        const ShellProfile copy(b);
        EXPECT_EQ(ShellProfile::current(), &b);
    }
    EXPECT_EQ(ShellProfile::current(), nullptr);
}

// Applying reaches the sound service and the main window, which need the X server and the null
// sound output.
class ProfileApply : public test::WindowServicesTest {
protected:
    void SetUp() override
    {
        test::WindowServicesTest::SetUp();
        if (!started)
            return;
        // The parameters are shared by the whole process and must be set before the service
        // starts.
        Audio::init_params() = audio::InitParams{};
        Audio::init_params().output = audio::OutputKind::null;
        test::attach_skin("audio { name audio }\n"
                          "win { name api_window fullscreen false color_depth 32 size \"(1024, 768)\"\n"
                          "  fixed true caption \"\" max_display_frequency 60 }\n");
        Audio::start_service("audio");
        window = APIWindow::start_service("win");
        sign_instant(window->resize_signal, this, [this] { ++resizes; });
    }
    void TearDown() override
    {
        if (!started)
            return;
        window->resize_signal.disconnect_owner(this);
        // The target set by a test captures that test's local vector, which is gone by now, so it
        // must be dropped before anything could call it.
        UIProfile::set_target(nullptr);
        test::WindowServicesTest::TearDown();
        // Keeps the null output from carrying over into later tests.
        Audio::init_params() = audio::InitParams{};
        EXPECT_FALSE(sdl::video_running());
    }

    APIWindow* window = nullptr;
    int resizes = 0;
};

TEST_F(ProfileApply, VolumesModeAndCursorChoiceReachTheServices)
{
    ASSERT_TRUE(Audio::is_enabled());
    Audio& sound = *Audio::instance();
    // Volumes other than the default 0.5, so that an apply which reset the unlisted groups would
    // be noticed.
    sound.set_group_volume(0, 0.75f);
    sound.set_group_volume(2, 0.4f);
    std::vector<bool> cursor_choices;
    UIProfile::set_target([&](bool on) { cursor_choices.push_back(on); });

    ShellProfile p;
    p.audio.volumes = {{1, 0.25f}};
    p.window.fullscreen = true;
    p.ui.hardware_cursor = true;
    p.apply();
    EXPECT_EQ(ShellProfile::current(), &p);
    // Only the stored groups change.
    EXPECT_FLOAT_EQ(sound.group_volume(0), 0.75f);
    EXPECT_FLOAT_EQ(sound.group_volume(1), 0.25f);
    EXPECT_FLOAT_EQ(sound.group_volume(2), 0.4f);
    EXPECT_TRUE(window->fullscreen());
    // The handler is connected as instant, so the resize is counted before apply() returns.
    EXPECT_EQ(resizes, 1);
    EXPECT_EQ(cursor_choices, (std::vector<bool>{true}));

    // Already in full screen: no switch, no resize.
    p.apply();
    EXPECT_EQ(resizes, 1);
    // Unlike the window mode, the cursor choice is passed on at every apply, changed or not.
    EXPECT_EQ(cursor_choices.size(), 2u);

    // Changing the field does nothing by itself: the window leaves full screen only at the full
    // apply below, which gives the second resize.
    p.window.fullscreen = false;
    p.ui.apply(); // the cursor choice alone
    EXPECT_TRUE(window->fullscreen());
    EXPECT_EQ(cursor_choices, (std::vector<bool>{true, true, true}));
    p.apply();
    EXPECT_FALSE(window->fullscreen());
    EXPECT_EQ(resizes, 2);
}

} // namespace
} // namespace tev
