#pragma once

// Where the mixer's frames go. Internal to platform/audio.

#include <memory>

namespace tev::audio::detail {

class Mixer;

class Output {
public:
    virtual ~Output() = default;
    // The lock the audio thread holds while it mixes.
    virtual void lock() {}
    virtual void unlock() {}
    virtual int rate() const = 0;
    virtual bool pumped_by_hand() const { return false; }
    // Starts pulling frames from the mixer; the mixer outlives the output.
    virtual void start(Mixer& mixer) = 0;
};

// Frames are mixed only when a test asks (null_output_mix).
class NullOutput final : public Output {
public:
    explicit NullOutput(int rate) : m_rate(rate) {}
    int rate() const override { return m_rate; }
    bool pumped_by_hand() const override { return true; }
    void start(Mixer&) override {}

private:
    int m_rate;
};

// An SDL2 audio device; null with error set when none opens.
std::unique_ptr<Output> open_sdl_output(int rate, int buffer_frames, int& error);

} // namespace tev::audio::detail
