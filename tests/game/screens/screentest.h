#pragma once

// The panels' and dialogs' fixture: the widget fixture (fake clock, window double, UI, the
// program's sprite and control prototypes) with the audio service on its null output, the test
// skin of the powerup panel and its game data (tests/data/powerups.sdt), a WAV of one level that
// the skin's sounds play, and a profile made current. What a sound plays is read from the mix.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/sound/audio.h"
#include "engine/sprites/sprite.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "platform/audio/soundlib.h"
#include "tests/engine/ui/widgettest.h"
#include "tools/soundwriter.h"

namespace tev::test {

class ScreenTest : public WidgetTest {
protected:
    static constexpr std::int16_t level = 8000;
    static constexpr int rate = 44100;

    void SetUp() override
    {
        WidgetTest::SetUp();
        drop_sprite_prototypes();
        Audio::init_params() = audio::InitParams{};
        Audio::init_params().output = audio::OutputKind::null;
        Audio::init_params().rate = rate;
        attach("audio { name audio }\n");
        Audio::start_service(SkinPath("audio"));
        write_wav("ready.wav", 2000);
        attach(test_data("powerups.sdt"));
    }

    void TearDown() override
    {
        GameData::unload();
        drop_sprite_prototypes();
        WidgetTest::TearDown();
        Audio::init_params() = audio::InitParams{};
    }

    static std::string test_data(const std::string& file)
    {
        std::ifstream in(std::string(TEV_TEST_DATA_DIR) + "/" + file, std::ios::binary);
        EXPECT_TRUE(in) << file;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // A mono WAV of that many milliseconds holding `level` throughout, in the working folder.
    void write_wav(const std::string& name, int ms)
    {
        const tools::Bytes bytes = tools::make_wav(rate, 1, 16, tools::constant(rate * ms / 1000, 1, level));
        std::ofstream out(dir.path() / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // The mean magnitude of the left side over the last quarter of a short mix: 0 when nothing
    // plays, `level` times the gains for one sound.
    static double left_level(int frames = 1024)
    {
        std::vector<std::int16_t> out(std::size_t(frames) * 2, 0);
        EXPECT_EQ(audio::null_output_mix(out.data(), frames), 0);
        double sum = 0;
        for (int i = frames * 3 / 4; i < frames; ++i)
            sum += std::abs(int(out[std::size_t(2 * i)]));
        return sum / (frames / 4);
    }
    // Mixes until every sound the tests write has played out.
    static void drain()
    {
        std::vector<std::int16_t> out(std::size_t(rate) * 5, 0);
        EXPECT_EQ(audio::null_output_mix(out.data(), rate * 5 / 2), 0);
    }
    // The mixer's gain of a volume 0..1: (v - 100) * 0.6 dB of the library volume, 0 silent.
    static double gain(float volume)
    {
        const int v = Audio::library_volume(volume);
        return v <= 0 ? 0.0 : std::pow(10.0, (v - 100) * 0.6 / 20.0);
    }

    // The profile, current.
    Profile& current_profile()
    {
        profile.activate();
        return profile;
    }

    Profile profile;
};

} // namespace tev::test
