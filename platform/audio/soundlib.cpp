/*
 * Implements the public sound calls on top of one process-wide Library. Loading reads a file
 * through the callbacks, decodes it and stores it under a new id; playing shares that sample with
 * a mixer voice. Calls that change the mixer go through Locked, which holds the output's lock and
 * frees leftovers after it is dropped. Samples live apart from the mixer, so they can be loaded
 * before init().
 */
#include "platform/audio/soundlib.h"

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/audio/decode.h"
#include "platform/audio/mixer.h"
#include "platform/audio/output.h"

namespace tev::audio {

namespace {

using detail::Bytes;
using detail::Mixer;
using detail::Output;
using detail::Released;
using detail::SampleData;

// init() sets mixer and output together and free() clears both, so testing either one tells
// whether the library is running.
struct Library {
    // The mixer is declared first so that it outlives the output that pulls from it.
    std::unique_ptr<Mixer> mixer;
    std::unique_ptr<Output> output;
    FileOpen open;
    FileSeek seek;
    FileRead read;
    FileClose close;
    std::map<int, std::shared_ptr<const SampleData>> samples;
    // free() does not reset these counters, so ids stay unique across a later init().
    int next_sample = 0;
    int next_channel = 0;
};

Library& lib()
{
    static Library l;
    return l;
}

// Holds the output's lock for one call. What ended channels held is released after the unlock,
// so neither the audio thread nor the lock ever waits on a free.
class Locked {
public:
    // Dereferences the output, so callers must first make sure that the library is initialized.
    Locked() : m_lib(lib()) { m_lib.output->lock(); }
    ~Locked()
    {
        // Every locked call thus also sweeps up the voices that ended since the last one.
        m_lib.mixer->collect(garbage);
        m_lib.output->unlock();
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    Mixer& mixer() { return *m_lib.mixer; }

    std::vector<Released> garbage; // destroyed after the destructor's body, so after the unlock

private:
    Library& m_lib;
};

// The pointer is borrowed from the map and holds only until the sample is unloaded.
const SampleData* find_sample(int id)
{
    auto& s = lib().samples;
    const auto it = s.find(id);
    return it == s.end() ? nullptr : it->second.get();
}

std::size_t g_max_file_bytes = detail::max_file_bytes;

// Reads until the callback returns 0, so short reads are fine. Closing the handle is left to the
// caller.
int read_whole_file(int handle, Bytes& bytes)
{
    Library& l = lib();
    const std::size_t limit = g_max_file_bytes;
    // Seeking is optional. Without it, or when the end position comes back negative, the loop
    // below enforces the limit alone.
    if (l.seek) {
        // A source that knows its size is refused before a byte of it is held.
        const int end = l.seek(handle, 0, 2);
        if (end >= 0 && std::size_t(end) > limit)
            return error_file_too_large;
        if (l.seek(handle, 0, 0) < 0)
            return error_file_read;
        if (end > 0)
            bytes.reserve(std::size_t(end) + 1);
    }
    // One byte past the limit tells a file that is too large; nothing beyond it is ever held.
    constexpr std::size_t chunk = 64 * 1024;
    for (;;) {
        const std::size_t at = bytes.size();
        if (at > limit)
            return error_file_too_large;
        // With a limit of 100, the first read asks for 101 bytes. A file of exactly 100 then gets
        // a 1-byte read that returns 0; a longer one reaches 101 and is refused.
        const std::size_t want = std::min(chunk, limit + 1 - at);
        // Doubling keeps repeated copying low for large files, and the cap stops it from reserving
        // past the limit.
        if (at + want > bytes.capacity())
            bytes.reserve(std::min(std::max(bytes.capacity() * 2, at + want), limit + 1));
        bytes.resize(at + want);
        const int got = l.read(handle, bytes.data() + at, static_cast<int>(want));
        // A count above the request is refused, since the resize below would otherwise take in
        // bytes that were not read.
        if (got < 0 || std::size_t(got) > want)
            return error_file_read;
        bytes.resize(at + std::size_t(got));
        if (got == 0)
            return 0;
    }
}

} // namespace

void set_max_file_bytes(std::size_t bytes) { g_max_file_bytes = bytes; }

const char* error_text(int code)
{
    switch (code) {
    case error_not_initialized: return "not initialized";
    case error_already_initialized: return "already initialized";
    case error_no_device: return "no audio device";
    case error_invalid_argument: return "invalid argument";
    case error_invalid_sample: return "invalid sample";
    case error_invalid_channel: return "invalid channel";
    case error_channel_ended: return "channel ended";
    case error_no_free_channel: return "no free channel";
    case error_no_file_callbacks: return "no file callbacks";
    case error_file_open: return "file open failed";
    case error_file_read: return "file read failed";
    case error_file_too_large: return "file too large";
    case error_bad_format: return "bad file format";
    case error_truncated: return "truncated file";
    case error_unsupported_format: return "unsupported format";
    case error_wrong_output: return "wrong output";
    // Results of 0 or more are ids or lengths, so they read as "ok".
    default: return code >= 0 ? "ok" : "unknown error";
    }
}

int init(const InitParams* params)
{
    Library& l = lib();
    if (l.mixer)
        return error_already_initialized;
    const InitParams p = params ? *params : InitParams{};
    if (p.rate < detail::min_rate || p.rate > detail::max_rate || p.buffer_frames < 16 ||
        p.buffer_frames > 32768)
        return error_invalid_argument;
    // The output is opened into a local first, so a failure returns with the library still
    // uninitialized.
    std::unique_ptr<Output> out;
    if (p.output == OutputKind::null) {
        out = std::make_unique<detail::NullOutput>(p.rate);
    } else {
        int error = 0;
        out = detail::open_sdl_output(p.rate, p.buffer_frames, error);
        if (!out)
            return error;
    }
    // The mixer takes the rate the output really got, which may differ from p.rate; otherwise
    // pitch would be off.
    l.mixer = std::make_unique<Mixer>(out->rate());
    // A new mixer knows no ids. This makes channels from before a free() report as ended, not as
    // invalid.
    l.mixer->set_next_id(l.next_channel);
    l.output = std::move(out);
    // Comes last because an SDL device begins pulling from the mixer at this point.
    l.output->start(*l.mixer);
    return 0;
}

void free()
{
    Library& l = lib();
    if (l.output) {
        // Destroyed at the end of this block, after the unlock, so the audio thread does not wait
        // for the memory to be freed.
        std::vector<Released> garbage;
        l.output->lock();
        l.mixer->stop_all(garbage);
        l.output->unlock();
    }
    // The output goes before the mixer, since its audio thread may call the mixer until the device
    // is closed.
    l.output.reset();
    l.mixer.reset();
    l.samples.clear();
}

int pause(bool on)
{
    if (!lib().mixer)
        return error_not_initialized;
    Locked g;
    g.mixer().set_paused(on);
    return 0;
}

int set_file_callbacks(FileOpen open, FileSeek seek, FileRead read, FileClose close)
{
    Library& l = lib();
    l.open = std::move(open);
    l.seek = std::move(seek);
    l.read = std::move(read);
    l.close = std::move(close);
    return 0;
}

int sample_load_file(const char* name, bool in_memory)
{
    Library& l = lib();
    if (!name)
        return error_invalid_argument;
    // The seek callback is not required here; read_whole_file() copes without it.
    if (!l.open || !l.read || !l.close)
        return error_no_file_callbacks;
    if (l.next_sample == INT_MAX)
        return error_invalid_sample;
    const int handle = l.open(name);
    if (handle < 0)
        return error_file_open;
    Bytes bytes;
    const int r = read_whole_file(handle, bytes);
    // Closed before the result is checked, so a failed read does not leak the handle.
    l.close(handle);
    if (r < 0)
        return r;
    std::shared_ptr<SampleData> sample;
    if (const int d = detail::decode_sample(std::move(bytes), in_memory, sample); d < 0)
        return d;
    // The id is taken only once decoding has succeeded, so failed loads use up no ids.
    const int id = l.next_sample++;
    l.samples.emplace(id, std::move(sample));
    return id;
}

int sample_unload(int sample)
{
    Library& l = lib();
    const auto it = l.samples.find(sample);
    if (it == l.samples.end())
        return error_invalid_sample;
    if (l.mixer) {
        // The voices let go of the sample in this scope, and what they held is freed when it
        // closes, before the map drops its own share.
        Locked g;
        g.mixer().stop_sample(it->second.get(), g.garbage);
    }
    l.samples.erase(it);
    return 0;
}

void sample_unload_all()
{
    Library& l = lib();
    if (l.mixer) {
        Locked g;
        g.mixer().stop_all(g.garbage);
    }
    l.samples.clear();
}

int sample_file_length_ms(int sample)
{
    const SampleData* s = find_sample(sample);
    if (!s)
        return error_invalid_sample;
    // For example, 66150 frames at 44100 Hz give 1500 ms. Longer values than an int can hold are
    // capped.
    const std::int64_t ms = s->frames * 1000 / s->rate;
    return ms > INT_MAX ? INT_MAX : int(ms);
}

int sample_play_ex(int sample, bool loop, int group, bool start, int priority, int volume,
                   int frequency, int pan)
{
    Library& l = lib();
    if (!l.mixer)
        return error_not_initialized;
    const auto it = l.samples.find(sample);
    if (it == l.samples.end())
        return error_invalid_sample;
    if (l.next_channel == INT_MAX)
        return error_no_free_channel;
    // The decoder is opened before the lock is taken: it parses the file's headers.
    std::unique_ptr<detail::StreamDecoder> stream;
    if (it->second->streamed()) {
        // Each channel gets a decoder of its own, so several can play one streamed sample at
        // different positions.
        stream = it->second->open_stream();
        if (!stream)
            return error_bad_format;
    }
    int r = 0;
    {
        // The scope ends the lock, and frees whatever a replaced voice held, before the function
        // goes on.
        Locked g;
        r = g.mixer().play(l.next_channel, it->second, std::move(stream), loop, group, start,
                           priority, volume, frequency, pan, g.garbage);
    }
    // A refused play does not use up the id; the next attempt offers the same number.
    if (r >= 0)
        ++l.next_channel;
    return r;
}

// The initialization test must precede Locked, which dereferences the output. The name g is part
// of the macro's contract: channel_stop() passes g.garbage in its expression. The result is
// computed before g is destroyed, so under the lock.
#define TEV_CHANNEL_CALL(expr)                \
    if (!lib().mixer)                         \
        return error_not_initialized;         \
    Locked g;                                 \
    return g.mixer().expr

int channel_start(int channel) { TEV_CHANNEL_CALL(start(channel)); }
int channel_stop(int channel) { TEV_CHANNEL_CALL(stop(channel, g.garbage)); }
int channel_pause(int channel, bool on) { TEV_CHANNEL_CALL(pause_channel(channel, on)); }
int channel_status(int channel) { TEV_CHANNEL_CALL(status(channel)); }
int channel_set_volume(int channel, int volume) { TEV_CHANNEL_CALL(set_volume(channel, volume)); }
int channel_set_pan(int channel, int pan) { TEV_CHANNEL_CALL(set_pan(channel, pan)); }
int channel_get_frequency(int channel) { TEV_CHANNEL_CALL(frequency(channel)); }
int channel_set_frequency(int channel, int frequency)
{
    TEV_CHANNEL_CALL(set_frequency(channel, frequency));
}
int channel_set_play_position_ms(int channel, int position_ms)
{
    TEV_CHANNEL_CALL(set_position_ms(channel, position_ms));
}
int channel_get_play_position_ms(int channel) { TEV_CHANNEL_CALL(position_ms(channel)); }
int channel_group_set_volume(int group, int volume)
{
    TEV_CHANNEL_CALL(set_group_volume(group, volume));
}

#undef TEV_CHANNEL_CALL

int output_rate()
{
    Library& l = lib();
    // No lock is needed, as the rate does not change once the output is open.
    return l.output ? l.output->rate() : error_not_initialized;
}

int null_output_mix(std::int16_t* out, int frames)
{
    Library& l = lib();
    if (!l.output)
        return error_not_initialized;
    // On a device output, mixing by hand would advance the voices and take frames away from
    // playback.
    if (!l.output->pumped_by_hand())
        return error_wrong_output;
    if (!out || frames < 0)
        return error_invalid_argument;
    // The null output's lock does nothing, but Locked still collects the voices that end during
    // this mix.
    Locked g;
    g.mixer().mix(out, frames);
    return 0;
}

} // namespace tev::audio
