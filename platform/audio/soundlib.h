#pragma once

// The sound library under the engine's audio service: samples decoded from files read through the
// service's file callbacks (Ogg Vorbis and PCM WAV), channels that play them on a mixer of our
// own, and an output that is either an SDL2 audio device or a null output that tests pump by hand.
//
// All calls come from the main thread. Besides it only the SDL audio thread runs; it touches only
// mixer state, and every call here holds the device lock just long enough to change that state.
//
// Results: a value >= 0 is success (an id, a length, a status), a negative value is an Error.
// Volumes and pans are on a 0..100 scale. Sample and channel ids are never reused.

#include <cstdint>
#include <functional>

namespace tev::audio {

enum Error : int {
    error_not_initialized = -1,
    error_already_initialized = -2,
    error_no_device = -3,
    error_invalid_argument = -4,
    error_invalid_sample = -5,
    error_invalid_channel = -6,  // an id never handed out
    error_channel_ended = -7,    // an id handed out whose channel no longer exists
    error_no_free_channel = -8,  // every voice busy with a higher priority than asked
    error_no_file_callbacks = -9,
    error_file_open = -10,
    error_file_read = -11,
    error_file_too_large = -12,
    error_bad_format = -13,
    error_truncated = -14,
    error_unsupported_format = -15,
    error_wrong_output = -16,
};

// A short English text for a code, for logs.
const char* error_text(int code);

enum ChannelStatus : int {
    status_none = 0, // ended, stopped, or replaced by a channel of higher priority
    status_playing = 1,
    status_paused = 2,
    status_prepared = 3, // created but not started yet
};

inline constexpr int max_voices = 32;
inline constexpr int max_groups = 256;
inline constexpr int min_frequency = 100;
inline constexpr int max_frequency = 200000;

enum class OutputKind { sdl, null };

struct InitParams {
    OutputKind output = OutputKind::sdl;
    int rate = 44100;          // the rate asked for; SDL may give another (see output_rate)
    int buffer_frames = 1024;  // the SDL device's buffer
};

// Opens the output and starts the mixer. nullptr means an SDL output at 44.1 kHz. When no audio
// device opens the result is error_no_device and nothing stays open, so the caller can run silent.
int init(const InitParams* params = nullptr);
// Ends every channel, closes the output and unloads every sample. Safe to call at any time.
void free();
// Pauses (true) or resumes (false) the whole output; channels keep their status and position.
int pause(bool on);

// The callbacks sample_load_file reads files through: open(name) gives a handle (negative on
// failure), seek(handle, position, mode) with mode 0 from the start, 1 from the current position,
// 2 from the end, read(handle, destination, bytes) gives the bytes read (0 at the end, negative on
// failure), close(handle). Empty functions clear the callbacks.
using FileOpen = std::function<int(const char* name)>;
using FileSeek = std::function<int(int handle, int position, int mode)>;
using FileRead = std::function<int(int handle, void* destination, int bytes)>;
using FileClose = std::function<void(int handle)>;
int set_file_callbacks(FileOpen open, FileSeek seek, FileRead read, FileClose close);
// The largest sound file read in whole (256 MiB unless set); a larger one fails with
// error_file_too_large. Tests lower it to reach the limit cheaply.
void set_max_file_bytes(std::size_t bytes);

// Reads the whole named file through the callbacks (on the calling thread, before returning) and
// decodes it from that copy. in_memory decodes an Ogg file whole at once; otherwise the channels
// that play it decode the in-memory copy as they go. WAV is always held decoded. Works without
// init, so a silent program can still load what it later does not play. Gives the sample id.
int sample_load_file(const char* name, bool in_memory);
// Ends the channels that play the sample and frees it.
int sample_unload(int sample);
void sample_unload_all();
int sample_file_length_ms(int sample);

// Creates a channel that plays the sample and gives its id. start false leaves it prepared until
// channel_start. frequency 0 is the sample's own rate. When all voices are busy, the voice with the
// lowest priority (the oldest among equals) is taken if that priority is not above this one.
int sample_play_ex(int sample, bool loop, int group, bool start, int priority, int volume,
                   int frequency, int pan);

int channel_start(int channel);
// Stopping a channel that has already ended succeeds.
int channel_stop(int channel);
int channel_pause(int channel, bool on);
// A ChannelStatus; status_none for every channel that has ended.
int channel_status(int channel);
// Volume v in 1..100 is a gain of (v - 100) * 0.6 dB; 0 is silence.
int channel_set_volume(int channel, int volume);
// Balance: 50 plays both sides at full level, 0 only the left, 100 only the right.
int channel_set_pan(int channel, int pan);
int channel_get_frequency(int channel);
int channel_set_frequency(int channel, int frequency);
int channel_set_play_position_ms(int channel, int position_ms);
int channel_get_play_position_ms(int channel);
// The group's volume multiplies the gain of every channel in the group (default 100).
int channel_group_set_volume(int group, int volume);

// The mixing rate of the open output.
int output_rate();
// The null output only: mixes the next frames (16-bit stereo, interleaved) into out.
int null_output_mix(std::int16_t* out, int frames);

} // namespace tev::audio
