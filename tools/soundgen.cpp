// Short sounds for the program folder: PCM WAV effects, Ogg Vorbis effects, an ambience loop, a
// music loop and the closing music. Everything is synthesised; noise comes from a coordinate hash, so runs match.
//
//   tev_soundgen <program folder>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/genutil.h"
#include "tools/soundwriter.h"

namespace tev::tools {
namespace {

using std::filesystem::path;
constexpr double kTau = 2 * std::numbers::pi;

// Interleaved float frames in -1..1.
struct Signal {
    int rate = 44100;
    int channels = 1;
    std::vector<float> samples;

    Signal(int r, int c, double seconds)
        : rate(r), channels(c), samples(std::size_t(std::lround(seconds * r)) * std::size_t(c), 0.f)
    {
    }
    int frames() const { return int(samples.size()) / channels; }
    // Adds v to frame i (wrapping when wrap is set) with a pan of -1 (left) .. 1 (right).
    void add(int i, float v, float pan = 0, bool wrap = false)
    {
        if (wrap)
            i %= frames();
        if (i < 0 || i >= frames())
            return;
        if (channels == 1) {
            samples[std::size_t(i)] += v;
            return;
        }
        samples[std::size_t(i) * 2] += v * std::min(1.f, 1 - pan);
        samples[std::size_t(i) * 2 + 1] += v * std::min(1.f, 1 + pan);
    }
    // Scales the whole signal so its peak is `peak`.
    void normalise(float peak)
    {
        float m = 0;
        for (const float s : samples)
            m = std::max(m, std::fabs(s));
        if (m > 0)
            for (float& s : samples)
                s *= peak / m;
    }
};

float noise(int i, std::uint32_t seed) { return hash01(std::uint32_t(i), 0, seed) * 2 - 1; }

Bytes wav16(const Signal& s)
{
    std::vector<std::int16_t> pcm;
    pcm.reserve(s.samples.size());
    for (const float v : s.samples)
        pcm.push_back(std::int16_t(std::lround(std::clamp(v, -1.f, 1.f) * 32767)));
    return make_wav(s.rate, s.channels, 16, pcm);
}

Bytes ogg(const Signal& s, float quality)
{
    Bytes out = make_ogg(s.rate, s.channels, s.samples, quality);
    if (out.empty())
        throw std::runtime_error("the Vorbis encoder refused the signal");
    return out;
}

// A plucked note: a few harmonics under an exponential decay, with a short attack.
void pluck(Signal& s, double at, double hz, double seconds, float level, float pan, bool wrap = false)
{
    const int start = int(std::lround(at * s.rate)), n = int(std::lround(seconds * s.rate));
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / s.rate;
        const double env = std::min(1.0, t / 0.004) * std::exp(-t * 5 / seconds);
        const double v = std::sin(kTau * hz * t) + 0.35 * std::sin(kTau * 2 * hz * t) + 0.12 * std::sin(kTau * 3 * hz * t);
        s.add(start + i, float(v * env) * level, pan, wrap);
    }
}

// A bell: inharmonic partials, the higher ones dying faster.
void bell(Signal& s, double at, double hz, double seconds, float level, float pan)
{
    const double ratios[] = {1.0, 2.76, 5.40, 8.93};
    const double levels[] = {1.0, 0.5, 0.25, 0.12};
    const int start = int(std::lround(at * s.rate)), n = int(std::lround(seconds * s.rate));
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / s.rate;
        double v = 0;
        for (int k = 0; k < 4; ++k)
            v += levels[k] * std::sin(kTau * hz * ratios[k] * t) * std::exp(-t * (3 + 4 * k) / seconds);
        s.add(start + i, float(v * std::min(1.0, t / 0.002)) * level, pan);
    }
}

double note(int semitones_from_a4) { return 440.0 * std::pow(2.0, semitones_from_a4 / 12.0); }

// ---- effects ----------------------------------------------------------------------------------

void effects(const path& root)
{
    { // a dry tick
        Signal s(44100, 1, 0.05);
        for (int i = 0; i < s.frames(); ++i) {
            const double t = double(i) / s.rate;
            s.add(i, float((std::sin(kTau * 2200 * t) * 0.7 + noise(i, 1) * 0.3) * std::exp(-t / 0.006)));
        }
        s.normalise(0.8f);
        write_file(root, "data/field/sounds/click.wav", wav16(s));
    }
    { // two rising tones, one on each side
        Signal s(44100, 2, 0.16);
        pluck(s, 0.0, 660, 0.08, 0.6f, -0.6f);
        pluck(s, 0.06, 990, 0.1, 0.6f, 0.6f);
        s.normalise(0.7f);
        write_file(root, "data/field/sounds/blip.wav", wav16(s));
    }
    { // noise through a low-pass whose corner sweeps up and down
        Signal s(22050, 1, 0.35);
        float low = 0;
        for (int i = 0; i < s.frames(); ++i) {
            const double t = double(i) / s.frames();
            const double corner = 300 + 3000 * std::sin(std::numbers::pi * t);
            const float k = float(1 - std::exp(-kTau * corner / s.rate));
            low += k * (noise(i, 2) - low);
            s.add(i, low * float(std::sin(std::numbers::pi * t)));
        }
        s.normalise(0.6f);
        write_file(root, "data/field/sounds/swoosh.wav", wav16(s));
    }
    { // a falling pop, mono Ogg at a low rate
        Signal s(22050, 1, 0.15);
        double phase = 0;
        for (int i = 0; i < s.frames(); ++i) {
            const double t = double(i) / s.rate;
            phase += kTau * (900 * std::exp(-t * 18) + 120) / s.rate;
            s.add(i, float(std::sin(phase) * std::exp(-t * 25)));
        }
        s.normalise(0.8f);
        write_file(root, "data/field/sounds/pop.ogg", ogg(s, 0.3f));
    }
    { // a bell chime, slightly spread
        Signal s(44100, 2, 1.5);
        bell(s, 0.0, 880, 1.5, 0.5f, -0.3f);
        bell(s, 0.12, 1318.5, 1.3, 0.4f, 0.3f);
        s.normalise(0.7f);
        write_file(root, "data/sounds/chime.ogg", ogg(s, 0.4f));
    }
    { // a rising arpeggio for a match
        Signal s(44100, 2, 0.7);
        const int steps[] = {3, 7, 10, 15}; // C5 E5 G5 C6
        for (int k = 0; k < 4; ++k)
            pluck(s, 0.07 * k, note(steps[k]), 0.45, 0.5f, -0.45f + 0.3f * float(k));
        s.normalise(0.7f);
        write_file(root, "data/field/sounds/match.ogg", ogg(s, 0.4f));
    }
    { // a blast: a falling low thump under a burst of noise
        Signal s(22050, 1, 0.4);
        double phase = 0;
        for (int i = 0; i < s.frames(); ++i) {
            const double t = double(i) / s.rate;
            phase += kTau * (160 * std::exp(-t * 10) + 45) / s.rate;
            const double body = std::sin(phase) * std::exp(-t * 8);
            const double burst = noise(i, 3) * std::exp(-t * 30);
            s.add(i, float((body * 0.8 + burst * 0.6) * std::min(1.0, t / 0.002)));
        }
        s.normalise(0.8f);
        write_file(root, "data/field/sounds/explode.wav", wav16(s));
    }
    { // a crack: a bright snap of noise, for broken chains and plates
        Signal s(22050, 1, 0.12);
        float last = 0;
        for (int i = 0; i < s.frames(); ++i) {
            const double t = double(i) / s.rate;
            const float n = noise(i, 4);
            // A first difference keeps the highs.
            s.add(i, float((n - last) * std::exp(-t / 0.02)));
            last = n;
        }
        s.normalise(0.7f);
        write_file(root, "data/field/sounds/crack.wav", wav16(s));
    }
    // Six tones up a pentatonic scale from C5, one per step of a cascade.
    const int steps[] = {3, 5, 7, 10, 12, 15};
    for (int k = 0; k < 6; ++k) {
        Signal s(22050, 1, 0.3);
        pluck(s, 0.0, note(steps[k]), 0.28, 0.6f, 0.0f);
        s.normalise(0.6f);
        write_file(root, "data/field/sounds/tone" + std::to_string(k + 1) + ".wav", wav16(s));
    }
}

// ---- loops ------------------------------------------------------------------------------------

// Four bars at 120 beats a minute (8 s): bass, pad and arpeggio over A minor, F, C, G. Notes that
// ring past the end wrap to the start, so the loop joins without a click.
void music(const path& root)
{
    const double beat = 0.5;
    Signal s(44100, 2, 16 * beat);
    const int roots[] = {-12, -16, -21, -14};                      // A3 F3 C3 G3 from A4
    const int chords[][3] = {{0, 3, 7}, {0, 4, 7}, {0, 4, 7}, {0, 4, 7}}; // minor, then majors
    for (int bar = 0; bar < 4; ++bar) {
        const double t0 = bar * 4 * beat;
        const int r = roots[bar];
        for (int b = 0; b < 4; ++b)
            pluck(s, t0 + b * beat, note(r - 12), beat * 1.6, 0.5f, 0, true);
        for (int k = 0; k < 3; ++k) // pad: long soft notes
            pluck(s, t0, note(r + chords[bar][k]), 4 * beat * 1.2, 0.12f, -0.5f + 0.5f * float(k), true);
        for (int e = 0; e < 8; ++e) { // arpeggio in eighths, up and back
            const int k = (e % 4 == 3) ? 1 : e % 4;
            pluck(s, t0 + e * beat / 2, note(r + 12 + chords[bar][k]), beat, 0.22f, (e % 2) ? 0.4f : -0.4f, true);
        }
    }
    s.normalise(0.75f);
    write_file(root, "data/music/loop.ogg", ogg(s, 0.3f));
}

// The closing music: eight bars at 90 beats a minute (about 21 s) over C, G, A minor, F, twice, a
// slow arpeggio over long pads; the last bar rings out on C.
void final_music(const path& root)
{
    const double beat = 60.0 / 90.0;
    Signal s(44100, 2, 32 * beat);
    const int roots[] = {-9, -14, -12, -16}; // C4 G3 A3 F3 from A4
    const int chords[][3] = {{0, 4, 7}, {0, 4, 7}, {0, 3, 7}, {0, 4, 7}}; // C G Am F
    for (int bar = 0; bar < 8; ++bar) {
        const double t0 = bar * 4 * beat;
        const int r = bar == 7 ? roots[0] : roots[bar % 4];
        const int* chord = bar == 7 ? chords[0] : chords[bar % 4];
        pluck(s, t0, note(r - 12), 4 * beat, 0.35f, 0);
        for (int k = 0; k < 3; ++k)
            pluck(s, t0, note(r + chord[k]), 4 * beat * 1.1, 0.1f, -0.4f + 0.4f * float(k));
        if (bar == 7)
            continue;
        for (int e = 0; e < 4; ++e)
            pluck(s, t0 + e * beat, note(r + 12 + chord[e % 3]), beat * 1.5, 0.2f, (e % 2) ? 0.3f : -0.3f);
    }
    s.normalise(0.7f);
    write_file(root, "music/final.ogg", ogg(s, 0.3f));
}

// Wind: two slowly breathing low-passed noises; the last half second is cross-faded into the
// first, so the loop has no seam.
void ambience(const path& root)
{
    const double seconds = 6, fade = 0.5;
    Signal raw(44100, 2, seconds + fade);
    float low[2] = {0, 0};
    for (int i = 0; i < raw.frames(); ++i) {
        const double t = double(i) / raw.rate;
        for (int c = 0; c < 2; ++c) {
            const double corner = 250 + 200 * std::sin(kTau * t / (c ? 3.0 : 2.0) + c);
            const float k = float(1 - std::exp(-kTau * corner / raw.rate));
            low[c] += k * (noise(i, 3 + std::uint32_t(c)) - low[c]);
            raw.samples[std::size_t(i) * 2 + std::size_t(c)] = low[c] * float(0.6 + 0.4 * std::sin(kTau * t / 6 + c));
        }
    }
    Signal s(44100, 2, seconds);
    const int n = s.frames(), f = int(std::lround(fade * s.rate));
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c) {
            float v = raw.samples[std::size_t(i) * 2 + std::size_t(c)];
            if (i < f) {
                const float w = float(i) / float(f);
                v = v * w + raw.samples[std::size_t(n + i) * 2 + std::size_t(c)] * (1 - w);
            }
            s.samples[std::size_t(i) * 2 + std::size_t(c)] = v;
        }
    s.normalise(0.5f);
    write_file(root, "data/ambience/wind.ogg", ogg(s, 0.2f));
}

} // namespace
} // namespace tev::tools

int main(int argc, char** argv)
{
    using namespace tev::tools;
    return run_main("tev_soundgen", [&] {
        if (argc != 2)
            throw std::runtime_error("usage: tev_soundgen <program folder>");
        const std::filesystem::path root = argv[1];
        effects(root);
        music(root);
        final_music(root);
        ambience(root);
    });
}
