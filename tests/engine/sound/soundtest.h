#pragma once

// The audio service over the null output, with the resource manager and the skin started in a
// temporary folder, a Mainframe on a fake clock, and sound files written there.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/res/res.h"
#include "engine/skin/skin.h"
#include "engine/sound/audio.h"
#include "engine/sound/sound.h"
#include "platform/audio/soundlib.h"
#include "tests/platform/audio/soundfiles.h"
#include "tests/support/blocks.h"
#include "tests/support/enginetest.h"
#include "tests/support/fakeclock.h"
#include "tests/support/logcapture.h"
#include "tests/support/tempdir.h"
#include "tests/support/thrown.h"

namespace tev::test {

using SoundBytes = audio::test::Bytes;

// The mixer's gain of a library volume: (v - 100) * 0.6 dB, 0 silent.
inline double library_gain(int volume)
{
    return volume <= 0 ? 0.0 : std::pow(10.0, (volume - 100) * 0.6 / 20.0);
}

// A mono WAV holding one value throughout.
inline SoundBytes constant_wav(int ms, std::int16_t value, int rate = 22050)
{
    const int frames = int(std::int64_t(rate) * ms / 1000);
    return audio::test::make_wav(rate, 1, 16, audio::test::constant(frames, 1, value));
}

class SoundTest : public testing::Test {
protected:
    static constexpr std::int16_t level = 8000;
    static constexpr int rate = 44100;

    void SetUp() override
    {
        test::register_blocks();
        m_saved_actions = Skin::startup_actions();
        Skin::startup_actions().clear();
        auto clock = std::make_unique<FakeClock>();
        clock_ = clock.get();
        Mainframe::create(std::move(clock));
        Audio::init_params() = audio::InitParams{};
        Audio::init_params().output = audio::OutputKind::null;
        Audio::init_params().rate = rate;
        write("data/skin/audio/audio.sdt", "audio { name audio }\n");
    }

    void TearDown() override
    {
        teardown_singletons();
        Skin::startup_actions() = m_saved_actions;
        Audio::init_params() = audio::InitParams{};
    }

    // The manager and the skin with the "audio" node; the audio service too unless told.
    void start(bool with_audio = true)
    {
        Res::start_service();
        Skin::start_service();
        Skin::instance()->uses(FilePath("audio/audio.sdt"));
        if (with_audio)
            Audio::start_service(SkinPath("audio"));
    }

    Audio& audio_service()
    {
        Audio* a = Audio::instance();
        EXPECT_NE(a, nullptr);
        return *a;
    }

    Mainframe& mainframe() { return *Mainframe::instance(); }
    int now() { return clock_->now(); }
    // Steps the Mainframe until the clock has reached t.
    void run_until(int t)
    {
        while (now() < t && mainframe().task_count() > 0)
            mainframe().step();
        if (now() < t)
            clock_->set(t);
    }

    void write(const std::string& name, const std::string& content)
    {
        const std::filesystem::path path = dir.path() / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }
    void write(const std::string& name, const SoundBytes& bytes)
    {
        write(name, std::string(bytes.begin(), bytes.end()));
    }

    // Mixes frames on the null output.
    std::vector<std::int16_t> mix(int frames)
    {
        std::vector<std::int16_t> out(std::size_t(frames) * 2, 0);
        EXPECT_EQ(audio::null_output_mix(out.data(), frames), 0);
        return out;
    }
    // The mean magnitude of one side over the last quarter of a short mix, once gain ramps settle.
    double side_level(int side, int frames = 1024)
    {
        const std::vector<std::int16_t> out = mix(frames);
        double sum = 0;
        int n = 0;
        for (int i = frames * 3 / 4; i < frames; ++i, ++n)
            sum += std::abs(int(out[std::size_t(2 * i + side)]));
        return sum / n;
    }
    double left_level(int frames = 1024) { return side_level(0, frames); }

    TempDir dir{"sound"};
    CurrentDirGuard cwd{dir.path()};
    FakeClock* clock_ = nullptr;

private:
    std::vector<Skin::Action> m_saved_actions;
};

} // namespace tev::test
