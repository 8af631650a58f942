/*
 * Resamples each playing voice to the output rate by linear interpolation, sums the voices in a
 * float accumulator and clamps the result to 16 bits. mix() cuts the output into blocks,
 * mix_voice() works out which source frames a block needs, and fetch() or fetch_stream() puts them
 * in m_scratch. The control calls look a voice up by id and change fields that the next block
 * reads. Mixing marks a finished voice as ended but leaves its resources in place; collect() or a
 * reusing play() moves them out for the caller to destroy.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tev::audio::detail {

namespace {

constexpr int block_frames = 1024;     // accumulator length
constexpr int scratch_frames = 8192;   // source frames fetched for one pass
constexpr int stream_frames = 8192;    // decoded frames a streamed channel holds
constexpr int ramp_frames = 64;        // gain changes glide over this many frames
constexpr std::uint64_t one = std::uint64_t(1) << 32;
constexpr std::uint64_t frac_mask = one - 1;

// One step of volume is 0.6 dB: 100 gives 1.0 and 90 gives -6 dB, about 0.501. Entry 0 is set
// apart because the formula would give -60 dB there, which is not silence.
struct GainTable {
    float g[101];
    GainTable()
    {
        g[0] = 0.0f;
        for (int v = 1; v <= 100; ++v)
            g[v] = float(std::pow(10.0, (v - 100) * 0.6 / 20.0));
    }
};
const GainTable gains;

bool valid_level(int v) { return v >= 0 && v <= 100; }

} // namespace

// Clamps its argument, unlike mix_voice(), which indexes the table directly and relies on play()
// and set_volume() having checked the range.
float Mixer::volume_gain(int volume) { return gains.g[std::clamp(volume, 0, 100)]; }

Mixer::Mixer(int rate) : m_rate(rate)
{
    std::fill(std::begin(m_group_gain), std::end(m_group_gain), 1.0f);
    // Both buffers get their full size here, with room for two channels, so that mixing does not
    // have to allocate.
    m_acc.resize(block_frames * 2);
    m_scratch.resize(scratch_frames * 2);
}

// The state test matters as much as the id: a released slot keeps its old id, so matching on the
// id alone would find dead channels.
Mixer::Voice* Mixer::find(int id)
{
    for (Voice& v : m_voices)
        if (v.id == id && (v.state == State::prepared || v.state == State::playing ||
                           v.state == State::paused))
            return &v;
    return nullptr;
}

const Mixer::Voice* Mixer::find(int id) const { return const_cast<Mixer*>(this)->find(id); }

// Tells a dead id from an unknown one by m_next_id. With m_next_id at 5 and neither id found, 3
// gives error_channel_ended and 7 gives error_invalid_channel.
int Mixer::check(int id, const Voice*& v) const
{
    v = find(id);
    if (v)
        return 0;
    return (id >= 0 && id < m_next_id) ? error_channel_ended : error_invalid_channel;
}

// Moves the resources into released instead of destroying them, so the caller decides when the
// memory is freed. A slot that holds nothing adds no entry, so calling this on a free voice is
// harmless.
void Mixer::release(Voice& v, std::vector<Released>& released)
{
    if (v.sample || v.stream || !v.buf.empty())
        released.push_back({std::move(v.sample), std::move(v.stream), std::move(v.buf)});
    v.sample.reset();
    v.stream.reset();
    v.buf = {};
    v.state = State::free;
}

void Mixer::update_step(Voice& v)
{
    // Adding half the divisor rounds to the nearest step. A 22050 Hz source on a 44100 Hz output
    // gives 2^31, half a source frame per output frame.
    v.step = (std::uint64_t(v.frequency) * one + std::uint64_t(m_rate) / 2) / std::uint64_t(m_rate);
}

// All arguments are checked and a slot is secured before any voice is changed, so a refused call
// leaves every channel as it was.
int Mixer::play(int id, std::shared_ptr<const SampleData> sample,
                std::unique_ptr<StreamDecoder> stream, bool loop, int group, bool start,
                int priority, int volume, int frequency, int pan, std::vector<Released>& released)
{
    if (!sample || group < 0 || group >= max_groups || !valid_level(volume) || !valid_level(pan))
        return error_invalid_argument;
    if (frequency != 0 && (frequency < min_frequency || frequency > max_frequency))
        return error_invalid_argument;
    if (sample->streamed() && !stream)
        return error_bad_format;

    Voice* slot = nullptr;
    for (Voice& v : m_voices) {
        if (v.state == State::free || v.state == State::ended) {
            slot = &v;
            break;
        }
    }
    if (!slot) {
        // Take the lowest priority; among equals the oldest (ids only grow).
        for (Voice& v : m_voices)
            if (!slot || v.priority < slot->priority ||
                (v.priority == slot->priority && v.id < slot->id))
                slot = &v;
        // Equal priority is enough to take a voice over. If all voices have priority 5, a request
        // with 5 replaces the oldest and one with 4 is refused.
        if (slot->priority > priority)
            return error_no_free_channel;
    }
    // An ended slot may still hold its sample and decoder, so they are handed back before the
    // fields are overwritten.
    release(*slot, released);

    Voice& v = *slot;
    v.id = id;
    v.priority = priority;
    v.group = group;
    v.loop = loop;
    v.volume = volume;
    v.pan = pan;
    v.frequency = frequency ? frequency : sample->rate;
    v.pos = 0;
    v.ramp = 0;
    v.fresh = true;
    v.stream_failed = false;
    v.buf_first = 0;
    v.buf_count = 0;
    // The decoder is taken to stand at frame 0, so the first fetch from there reads without a
    // seek.
    v.decoded_next = 0;
    // Allocated here, on the calling thread, so that fetch_stream() can refill it without
    // allocating.
    if (stream)
        v.buf.assign(std::size_t(stream_frames) * std::size_t(sample->channels), 0);
    // This move must follow the uses of sample->rate and sample->channels above, since it empties
    // the pointer.
    v.sample = std::move(sample);
    v.stream = std::move(stream);
    update_step(v);
    v.state = start ? State::playing : State::prepared;
    if (id >= m_next_id)
        m_next_id = id + 1;
    return id;
}

int Mixer::start(int id)
{
    const Voice* cv = nullptr;
    if (const int r = check(id, cv); r < 0)
        return r;
    // Any live voice becomes playing, so this also resumes a paused one.
    find(id)->state = State::playing;
    return 0;
}

int Mixer::stop(int id, std::vector<Released>& released)
{
    const Voice* cv = nullptr;
    const int r = check(id, cv);
    if (r == error_channel_ended)
        return 0;
    if (r < 0)
        return r;
    release(*find(id), released);
    return 0;
}

// Switches only between playing and paused. A prepared voice stays prepared, and the call still
// returns 0.
int Mixer::pause_channel(int id, bool on)
{
    const Voice* cv = nullptr;
    if (const int r = check(id, cv); r < 0)
        return r;
    Voice& v = *find(id);
    if (on && v.state == State::playing)
        v.state = State::paused;
    else if (!on && v.state == State::paused)
        v.state = State::playing;
    return 0;
}

int Mixer::status(int id) const
{
    const Voice* v = nullptr;
    const int r = check(id, v);
    if (r == error_channel_ended)
        return status_none;
    if (r < 0)
        return r;
    switch (v->state) {
    case State::playing: return status_playing;
    case State::paused: return status_paused;
    case State::prepared: return status_prepared;
    default: return status_none;
    }
}

int Mixer::set_volume(int id, int volume)
{
    const Voice* cv = nullptr;
    if (const int r = check(id, cv); r < 0)
        return r;
    if (!valid_level(volume))
        return error_invalid_argument;
    // Only the wanted level is stored. mix_voice() notices the changed target at its next block
    // and glides to it.
    find(id)->volume = volume;
    return 0;
}

int Mixer::set_pan(int id, int pan)
{
    const Voice* cv = nullptr;
    if (const int r = check(id, cv); r < 0)
        return r;
    if (!valid_level(pan))
        return error_invalid_argument;
    find(id)->pan = pan;
    return 0;
}

int Mixer::frequency(int id) const
{
    const Voice* v = nullptr;
    if (const int r = check(id, v); r < 0)
        return r;
    return v->frequency;
}

int Mixer::set_frequency(int id, int frequency)
{
    const Voice* cv = nullptr;
    if (const int r = check(id, cv); r < 0)
        return r;
    // Zero is refused here, although play() takes it to mean the sample's own rate.
    if (frequency < min_frequency || frequency > max_frequency)
        return error_invalid_argument;
    Voice& v = *find(id);
    v.frequency = frequency;
    update_step(v);
    return 0;
}

int Mixer::set_position_ms(int id, int ms)
{
    const Voice* cv = nullptr;
    if (const int r = check(id, cv); r < 0)
        return r;
    Voice& v = *find(id);
    if (ms < 0)
        return error_invalid_argument;
    // Rounded up, so that the position reads back as the milliseconds set.
    const std::int64_t frame = (std::int64_t(ms) * v.sample->rate + 999) / 1000;
    // At 44100 Hz, 1 ms becomes frame 45, which reads back as 1; frame 44 would read back as 0. An
    // empty sample refuses every position, since even frame 0 is past its end.
    if (frame >= v.sample->frames)
        return error_invalid_argument;
    // The stream buffer is left alone: fetch_stream() uses it if it covers the new frame and
    // otherwise repositions the decoder.
    v.pos = std::uint64_t(frame) << 32;
    return 0;
}

int Mixer::position_ms(int id) const
{
    const Voice* v = nullptr;
    if (const int r = check(id, v); r < 0)
        return r;
    return int(std::int64_t(v->pos >> 32) * 1000 / v->sample->rate);
}

int Mixer::set_group_volume(int group, int volume)
{
    if (group < 0 || group >= max_groups || !valid_level(volume))
        return error_invalid_argument;
    // Kept as a linear gain, so that mix_voice() needs just one multiplication. Playing voices of
    // the group glide to the new level.
    m_group_gain[group] = volume_gain(volume);
    return 0;
}

void Mixer::stop_sample(const SampleData* sample, std::vector<Released>& released)
{
    for (Voice& v : m_voices)
        if (v.sample.get() == sample)
            release(v, released);
}

void Mixer::stop_all(std::vector<Released>& released)
{
    for (Voice& v : m_voices)
        release(v, released);
}

// Ended is a state that only mix_voice() sets; this turns such slots back into free ones.
void Mixer::collect(std::vector<Released>& released)
{
    for (Voice& v : m_voices)
        if (v.state == State::ended)
            release(v, released);
}

// Serves the request from the decoded buffer and refills it as often as needed. If frames 0 to
// 8191 are buffered and 400 are wanted from 8000, 192 are copied, the buffer is refilled from
// 8192, and the other 208 follow.
void Mixer::fetch_stream(Voice& v, std::int64_t first, int count, std::int16_t* dst)
{
    const int ch = v.sample->channels;
    while (count > 0) {
        if (first >= v.buf_first && first < v.buf_first + v.buf_count) {
            const int take = int(std::min<std::int64_t>(count, v.buf_first + v.buf_count - first));
            std::memcpy(dst, v.buf.data() + (first - v.buf_first) * ch,
                        std::size_t(take) * std::size_t(ch) * 2);
            dst += take * ch;
            count -= take;
            first += take;
            continue;
        }
        // Only frames from first on are needed again; refill the buffer from there.
        int got = -1;
        // Sequential reading skips the seek; a loop or a new position needs it. A failed seek
        // leaves got at -1 and counts as a failed read.
        if (!v.stream_failed && (first == v.decoded_next || v.stream->seek(first))) {
            v.decoded_next = first;
            got = v.stream->read(v.buf.data(), stream_frames);
        }
        // A failure is remembered until play() reuses the voice, so the decoder is not tried again
        // on every block. A plain end of data (0) is not remembered, so a later seek can still
        // succeed.
        if (got < 0)
            v.stream_failed = true;
        if (got <= 0) {
            // The stream gave out before its announced length: silence for the rest.
            v.buf_count = 0;
            std::memset(dst, 0, std::size_t(count) * std::size_t(ch) * 2);
            return;
        }
        v.buf_first = first;
        v.buf_count = got;
        v.decoded_next = first + got;
    }
}

// Splits the request at the sample's end. With 100 frames, looping, 5 frames from 98 are 98, 99,
// 0, 1 and 2. The length must be above zero, because the wrap divides by it.
void Mixer::fetch(Voice& v, std::int64_t first, int count, std::int16_t* dst)
{
    const int ch = v.sample->channels;
    const std::int64_t len = v.sample->frames;
    while (count > 0) {
        if (first >= len) {
            if (!v.loop) {
                std::memset(dst, 0, std::size_t(count) * std::size_t(ch) * 2);
                return;
            }
            first %= len;
        }
        const int n = int(std::min<std::int64_t>(count, len - first));
        if (v.stream)
            fetch_stream(v, first, n, dst);
        else
            std::memcpy(dst, v.sample->pcm.data() + first * ch, std::size_t(n) * std::size_t(ch) * 2);
        dst += n * ch;
        count -= n;
        first += n;
    }
}

void Mixer::mix_voice(Voice& v, float* acc, int frames)
{
    const std::int64_t len = v.sample->frames;
    // Ending an empty sample here keeps fetch() from dividing by zero when the voice loops.
    if (len <= 0) {
        v.state = State::ended;
        return;
    }
    const int ch = v.sample->channels;
    const float g = gains.g[v.volume] * m_group_gain[v.group];
    // The side away from the pan is attenuated and the other keeps full gain: pan 75 gives left
    // 0.5 g and right g.
    const float tl = v.pan <= 50 ? g : g * float(100 - v.pan) / 50.0f;
    const float tr = v.pan >= 50 ? g : g * float(v.pan) / 50.0f;
    if (v.fresh) {
        v.gain_l = v.target_l = tl;
        v.gain_r = v.target_r = tr;
        v.fresh = false;
    } else if (tl != v.target_l || tr != v.target_r) {
        v.target_l = tl;
        v.target_r = tr;
        // A change during a ramp starts a new full-length one from the gain reached so far, so the
        // level does not jump.
        v.ramp = ramp_frames;
    }

    // The most output frames whose source span, including the extra neighbour frame, still fits in
    // m_scratch.
    const std::uint64_t max_n = (std::uint64_t(scratch_frames - 2) << 32) / v.step;
    int done = 0;
    while (done < frames) {
        // The lower bound of 1 keeps the loop advancing even if the step were larger than the
        // scratch buffer.
        const int n = int(std::min<std::uint64_t>(std::uint64_t(frames - done), std::max<std::uint64_t>(max_n, 1)));
        const std::int64_t first = std::int64_t(v.pos >> 32);
        const std::uint64_t frac = v.pos & frac_mask;
        // Counts up to the last output frame's source frame plus its right neighbour. With frac 0,
        // a step of 0.5 and n of 4, the last position is 1.5, so 3 frames are needed: 0, 1 and 2.
        const int need = int(((frac + std::uint64_t(n - 1) * v.step) >> 32) + 2);
        std::int16_t* src = m_scratch.data();
        fetch(v, first, need, src);

        float* out = acc + 2 * done;
        std::uint64_t f = frac;
        float gl = v.gain_l, gr = v.gain_r;
        int ramp = v.ramp;
        const float dl = ramp ? (v.target_l - gl) / float(ramp) : 0.0f;
        const float dr = ramp ? (v.target_r - gr) / float(ramp) : 0.0f;
        constexpr float to_unit = 1.0f / 4294967296.0f;
        for (int i = 0; i < n; ++i) {
            if (ramp) {
                gl += dl;
                gr += dr;
                // Landing exactly on the target drops the rounding error gathered by the repeated
                // additions.
                if (--ramp == 0) {
                    gl = v.target_l;
                    gr = v.target_r;
                }
            }
            const std::size_t k = std::size_t(f >> 32);
            const float t = float(f & frac_mask) * to_unit;
            if (ch == 1) {
                const float a = src[k], b = src[k + 1];
                // Linear interpolation between neighbours: a of 100, b of 200 and t of 0.25 give
                // 125.
                const float s = a + (b - a) * t;
                out[2 * i] += s * gl;
                out[2 * i + 1] += s * gr;
            } else {
                const float al = src[2 * k], bl = src[2 * k + 2];
                const float ar = src[2 * k + 1], br = src[2 * k + 3];
                out[2 * i] += (al + (bl - al) * t) * gl;
                out[2 * i + 1] += (ar + (br - ar) * t) * gr;
            }
            f += v.step;
        }
        v.gain_l = gl;
        v.gain_r = gr;
        v.ramp = ramp;

        // f began at the old fraction and counts from first, so its whole part is the number of
        // source frames passed.
        const std::int64_t next = first + std::int64_t(f >> 32);
        if (next >= len) {
            if (!v.loop) {
                // The sample and decoder stay in the voice, because freeing them here would happen
                // on the audio thread.
                v.state = State::ended;
                return;
            }
            // The modulo covers samples shorter than one pass: length 100 and next 230 resume at
            // 30. Keeping the fraction avoids a timing slip at the loop point.
            v.pos = (std::uint64_t(next % len) << 32) | (f & frac_mask);
        } else {
            v.pos = (std::uint64_t(next) << 32) | (f & frac_mask);
        }
        done += n;
    }
}

void Mixer::mix(std::int16_t* out, int frames)
{
    while (frames > 0) {
        const int n = std::min(frames, block_frames);
        float* acc = m_acc.data();
        std::fill(acc, acc + 2 * n, 0.0f);
        // While paused, the voices are skipped, so silence goes out and their positions stand
        // still.
        if (!m_paused)
            for (Voice& v : m_voices)
                if (v.state == State::playing)
                    mix_voice(v, acc, n);
        // The sum is in 16-bit units and may exceed them: two voices at 30000 make 60000, which
        // becomes 32767 instead of wrapping to a negative value.
        for (int i = 0; i < 2 * n; ++i)
            out[i] = std::int16_t(std::clamp(std::lrintf(acc[i]), -32768L, 32767L));
        out += 2 * n;
        frames -= n;
    }
}

} // namespace tev::audio::detail
