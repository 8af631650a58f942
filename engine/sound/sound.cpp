/*
 * Loads sound files into the sound library and plays them, one library channel per Sound.
 * SampleLoader builds a Sample, whose load stores the library's id; Sound::play hands that id over
 * and keeps the channel id it gets back, which the later calls work on. The library answers with a
 * negative number for an error, so results are tested for being below 0, logged and turned into a
 * neutral answer such as 0 or false. The calls that change or query a running channel go through
 * is_playing first.
 */
#include "engine/sound/sound.h"

#include <algorithm>

#include "engine/base/crtrand.h"
#include "engine/base/log.h"
#include "engine/base/tstream.h"
#include "engine/sound/audio.h"
#include "platform/audio/soundlib.h"

namespace tev {

namespace {

void log_failure(const char* what, int code) { audio_log() << what << code << t_io::endl; }

} // namespace

// Sample -------------------------------------------------------------------------------------------

Sample::~Sample()
{
    if (Audio* audio = Audio::instance())
        audio->forget_sample(this);
    // An id of -1 means that no load succeeded, so the library holds nothing to unload.
    if (m_id != -1 && Audio::is_enabled())
        audio::sample_unload(m_id);
}

bool Sample::load(const SharedPtr<Buffer>& buffer)
{
    if (!buffer)
        return false;
    // Two names are in play: the buffer's own, kept for the error message, and the one from
    // name_buffer, under which the library asks for the data.
    const std::string file = buffer->name();
    const std::string name = Audio::name_buffer(buffer);
    const int r = audio::sample_load_file(name.c_str(), !m_streamed);
    // The library has read what it needs; a buffer it never opened must not stay held.
    Audio::clear_pending_buffer();
    if (r < 0) {
        log_failure("SQUALL_Sample_LoadFile error, code: ", r);
        // A sound that plays as silence must say so where a player sees errors. Without a device
        // nothing is decoded at all: that is no damage of the file.
        if (r != audio::error_not_initialized && r != audio::error_no_device)
            error_log() << "Sound " << file.c_str() << " cannot be decoded: " << audio::error_text(r) << t_io::endl;
        return false;
    }
    // Set only on success, so a failed load on a new sample leaves -1 and the destructor has
    // nothing to unload.
    m_id = r;
    return true;
}

int Sample::length_ms() const
{
    if (m_id == -1 || !Audio::is_enabled())
        return 0;
    const int r = audio::sample_file_length_ms(m_id);
    if (r < 0) {
        log_failure("SQUALL_Sample_GetFileLengthMs error, code: ", r);
        return 0;
    }
    return r;
}

SharedPtr<Resource> SampleLoader::load_from_file(const ResKey& key, const SharedPtr<ResFile>& file)
{
    SharedPtr<Sample> sample(new Sample(key.id.number != 0));
    if (!file || !sample->load(file->buffer))
        return {};
    return sample;
}

// Sound --------------------------------------------------------------------------------------------

Sound::Sound(const Sound& o)
    : SkinIO(o), m_play_out(o.m_play_out), m_loop(o.m_loop), m_group(o.m_group), m_priority(o.m_priority)
{
}

Sound& Sound::operator=(const Sound& o)
{
    // Without this test, assigning a sound to itself would stop its channel and lose the id.
    if (this != &o) {
        // The channel this sound had goes as its destruction would take it.
        if (m_loop || !m_play_out)
            stop();
        // Back to the state before a first play. A one-shot with play_out on was not stopped
        // above: it sounds to its end, but no longer under this object's control.
        m_channel = -1;
        m_frequency = 8000;
        m_play_out = o.m_play_out;
        m_loop = o.m_loop;
        m_group = o.m_group;
        m_priority = o.m_priority;
    }
    return *this;
}

Sound::~Sound()
{
    if (m_loop || !m_play_out)
        stop();
}

bool Sound::is_playing() const
{
    if (!Audio::is_enabled() || m_channel == -1)
        return false;
    const int status = audio::channel_status(m_channel);
    if (status < 0) {
        log_failure("SQUALL_Channel_Status error, code: ", status);
        return false;
    }
    // Relies on the library numbering playing, paused and prepared in one unbroken run. A prepared
    // channel counts too, so stop also reaches one that was never started.
    return status >= audio::status_playing && status <= audio::status_prepared;
}

void Sound::stop()
{
    if (!is_playing())
        return;
    if (const int r = audio::channel_stop(m_channel); r < 0)
        log_failure("SQUALL_Channel_Stop error, code: ", r);
}

void Sound::set_pan(float pan)
{
    if (!is_playing())
        return;
    if (const int r = audio::channel_set_pan(m_channel, Audio::library_pan(pan)); r < 0)
        log_failure("SQUALL_Channel_SetPan error, code: ", r);
}

void Sound::set_volume(float volume)
{
    if (!is_playing())
        return;
    // The two volumes multiply before conversion: 0.5 in a group at 0.5 is passed on as 0.25.
    const int v = Audio::library_volume(volume * Audio::instance()->group_volume(m_group));
    if (const int r = audio::channel_set_volume(m_channel, v); r < 0)
        log_failure("SQUALL_Channel_SetVolume error, code: ", r);
}

int Sound::position_ms() const
{
    if (!is_playing())
        return 0;
    const int r = audio::channel_get_play_position_ms(m_channel);
    if (r < 0) {
        log_failure("SQUALL_Channel_GetPlayPosition error, code: ", r);
        return 0;
    }
    return r;
}

void Sound::play(bool loop, const Sample* sample, float pan, float volume, int start_ms)
{
    if (!Audio::is_enabled())
        return;
    // Has to come before m_channel is overwritten, or the old channel could no longer be reached.
    // It also precedes the sample test, so playing null silences the sound.
    stop();
    if (!sample)
        return;
    m_loop = loop;

    // Looping sounds (music, ambience) are not to be stolen by effects.
    const int priority = loop ? std::max(m_priority, 253) : m_priority;
    // A loop with priority 100 plays at 253 and one with 255 keeps 255; m_priority itself is not
    // changed.
    const int volume_level = Audio::library_volume(volume * Audio::instance()->group_volume(m_group));
    // The false creates the channel without starting it, so that the position can be set before
    // anything is heard; channel_start below sets it going.
    const int channel = audio::sample_play_ex(sample->id(), loop, m_group, false, priority, volume_level, 0,
                                              Audio::library_pan(pan));
    if (channel < 0) {
        log_failure("SQUALL_Sample_PlayEx error, code: ", channel);
        return;
    }
    m_channel = channel;

    const int frequency = audio::channel_get_frequency(m_channel);
    if (frequency < 0) {
        log_failure("SQUALL_Channel_GetFrequency error, code: ", frequency);
        m_frequency = 0;
    } else {
        m_frequency = frequency;
    }

    // A start of -5 becomes 0 and needs no seek, as a new channel begins there; 1500 seeks to 1500
    // ms.
    const int position = start_ms == -1 ? rand_below(sample->length_ms()) : std::max(start_ms, 0);
    if (position > 0)
        audio::channel_set_play_position_ms(m_channel, position);

    if (const int r = audio::channel_start(m_channel); r < 0)
        log_failure("SQUALL_Channel_Start error, code: ", r);
}

} // namespace tev
