// Mixing one second of 44.1 kHz stereo from 32 voices of Ogg Vorbis and WAV sources on the null
// output. "core_pct" is the share of one core that mixing in real time takes (target: under 2).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/soundlib.h"
#include "tests/platform/audio/soundfiles.h"

namespace {

using namespace tev::audio;
using tev::audio::test::Bytes;

constexpr int rate = 44100;

// How the 32 voices are made: whole-decoded Ogg and WAV, with some Ogg decoded as they play.
struct Mix {
    int streamed_ogg = 0; // of the 16 Ogg voices, how many decode as they play
};

class Scene {
public:
    explicit Scene(const Mix& mix)
    {
        InitParams p;
        p.output = OutputKind::null;
        p.rate = rate;
        if (init(&p) < 0)
            std::abort();
        m_files.install();
        // Two seconds each, at the rates and layouts sound effects and music come in.
        const std::vector<float> ogg_mono = test::sine_f(2 * 44100, 1, 44100, 440, 0.2);
        const std::vector<float> ogg_stereo = test::sine_f(2 * 22050, 2, 22050, 660, 0.2);
        m_files.files["mono.ogg"] = test::make_ogg(44100, 1, ogg_mono);
        m_files.files["stereo.ogg"] = test::make_ogg(22050, 2, ogg_stereo);
        m_files.files["mono.wav"] = test::make_wav(22050, 1, 16, test::sine(2 * 22050, 1, 22050, 330, 3000));
        m_files.files["stereo.wav"] = test::make_wav(44100, 2, 16, test::sine(2 * 44100, 2, 44100, 550, 3000));
        const int whole_mono = load("mono.ogg", true);
        const int whole_stereo = load("stereo.ogg", true);
        const int streamed_mono = load("mono.ogg", false);
        const int streamed_stereo = load("stereo.ogg", false);
        const int wav_mono = load("mono.wav", true);
        const int wav_stereo = load("stereo.wav", true);
        for (int i = 0; i < max_voices; ++i) {
            int sample = 0;
            if (i < 16) {
                const bool streamed = i < mix.streamed_ogg;
                sample = (i % 2) ? (streamed ? streamed_stereo : whole_stereo)
                                 : (streamed ? streamed_mono : whole_mono);
            } else {
                sample = (i % 2) ? wav_stereo : wav_mono;
            }
            // Every fourth voice off its own rate, so the resampler interpolates.
            const int frequency = (i % 4 == 3) ? 30000 + 500 * i : 0;
            if (sample_play_ex(sample, true, i % 3, true, 100, 60 + i, frequency, i * 3) < 0)
                std::abort();
        }
    }
    ~Scene()
    {
        tev::audio::free();
        set_file_callbacks({}, {}, {}, {});
    }

private:
    int load(const char* name, bool whole)
    {
        const int id = sample_load_file(name, whole);
        if (id < 0) {
            std::fprintf(stderr, "%s: %s\n", name, error_text(id));
            std::abort();
        }
        return id;
    }

    test::MemFiles m_files;
};

void mix_one_second(benchmark::State& state, Mix mix)
{
    Scene scene(mix);
    std::vector<std::int16_t> out(std::size_t(rate) * 2);
    for (auto _ : state) {
        null_output_mix(out.data(), rate);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // CPU seconds per mixed second, in percent.
    state.counters["core_pct"] = benchmark::Counter(
        0.01, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(mix_one_second, 32_voices_ogg_and_wav_whole, Mix{0})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mix_one_second, 1_streamed_ogg_31_whole, Mix{1})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mix_one_second, 16_streamed_ogg_16_wav, Mix{16})->Unit(benchmark::kMillisecond);

} // namespace
