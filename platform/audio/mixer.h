#pragma once

// The mixer: up to max_voices channels resampled and summed into 16-bit stereo. Every call is made
// under the output's lock; mix() runs on the audio thread, the rest on the main thread. mix() never
// allocates or frees: resources of ended channels are handed back through collect().

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/decode.h"
#include "platform/audio/soundlib.h"

namespace tev::audio::detail {

// What a channel held, released by the main thread after the lock is dropped.
struct Released {
    std::shared_ptr<const SampleData> sample;
    std::unique_ptr<StreamDecoder> stream;
    std::vector<std::int16_t> stream_buffer;
};

class Mixer {
public:
    explicit Mixer(int rate);

    int rate() const { return m_rate; }

    // Ids are handed out by the caller and never reused. stream is the channel's own decoder for
    // a streamed sample. Gives the channel id, or an Error.
    int play(int id, std::shared_ptr<const SampleData> sample, std::unique_ptr<StreamDecoder> stream,
             bool loop, int group, bool start, int priority, int volume, int frequency, int pan,
             std::vector<Released>& released);

    // Ids below this were handed out (channels with such ids that are not found have ended).
    void set_next_id(int next) { m_next_id = next; }

    int start(int id);
    int stop(int id, std::vector<Released>& released);
    int pause_channel(int id, bool on);
    int status(int id) const;
    int set_volume(int id, int volume);
    int set_pan(int id, int pan);
    int frequency(int id) const;
    int set_frequency(int id, int frequency);
    int set_position_ms(int id, int ms);
    int position_ms(int id) const;
    int set_group_volume(int group, int volume);
    void set_paused(bool on) { m_paused = on; }

    void stop_sample(const SampleData* sample, std::vector<Released>& released);
    void stop_all(std::vector<Released>& released);
    // Moves the resources of channels that ended on their own into released.
    void collect(std::vector<Released>& released);

    // Mixes frames of interleaved 16-bit stereo.
    void mix(std::int16_t* out, int frames);

    // The linear gain of a 0..100 volume.
    static float volume_gain(int volume);

private:
    enum class State : std::uint8_t { free, prepared, playing, paused, ended };

    struct Voice {
        State state = State::free;
        int id = -1;
        int priority = 0;
        int group = 0;
        bool loop = false;
        int volume = 100;
        int pan = 50;
        int frequency = 0;
        std::uint64_t pos = 0;  // source frame, 32.32 fixed point
        std::uint64_t step = 0; // source frames per output frame, 32.32
        float gain_l = 0, gain_r = 0;       // in effect
        float target_l = 0, target_r = 0;   // wanted; reached over a short ramp
        int ramp = 0;                       // frames left in the ramp
        bool fresh = true;                  // no frame mixed yet: start at the target, no ramp
        std::shared_ptr<const SampleData> sample;
        std::unique_ptr<StreamDecoder> stream;
        // Decoded frames [buf_first, buf_first + buf_count) of a streamed sample.
        std::vector<std::int16_t> buf;
        std::int64_t buf_first = 0;
        int buf_count = 0;
        std::int64_t decoded_next = 0; // the frame the decoder reads next
        bool stream_failed = false;
    };

    Voice* find(int id);
    const Voice* find(int id) const;
    int check(int id, const Voice*& v) const;
    void release(Voice& v, std::vector<Released>& released);
    void update_step(Voice& v);

    void mix_voice(Voice& v, float* acc, int frames);
    // Copies count source frames from first on (wrapping when looping, silence past the end).
    void fetch(Voice& v, std::int64_t first, int count, std::int16_t* dst);
    void fetch_stream(Voice& v, std::int64_t first, int count, std::int16_t* dst);

    int m_rate;
    int m_next_id = 0;
    bool m_paused = false;
    Voice m_voices[max_voices];
    float m_group_gain[max_groups];
    std::vector<float> m_acc;
    std::vector<std::int16_t> m_scratch;
};

} // namespace tev::audio::detail
