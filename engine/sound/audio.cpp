/*
 * Runs the sound library as a service, cross-fades the music and feeds the library its files
 * through callbacks that index a table of open buffers. A music request starts a fade-out;
 * music_step swaps the tracks when that ends, then raises the new one, and a periodic Mainframe
 * task repeats the step while a fade is moving. Levels are computed from clock readings, so a late
 * step still lands on the right one. For files, name_buffer must be followed by the library's open
 * before another buffer is named, because a single pending slot carries the buffer across. That
 * table is static, while fade state and volumes belong to the Audio object.
 */
#include "engine/sound/audio.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/base/log.h"
#include "engine/base/system.h"
#include "engine/base/tstream.h"
#include "engine/res/res.h"
#include "engine/res/reshandledesc.h"
#include "engine/skin/skin.h"

namespace tev {

void register_sound_types() { register_res_handle<Sample>(); }

namespace {

// The library's file handles index this table. Entries are added only by buffer_open and emptied
// by buffer_close, apart from the clearing at the service's start and stop.
struct BufferTable {
    // A closed entry stays as a null slot and is reused. Nothing is erased from the middle,
    // because that would shift the indices the library holds as handles.
    std::vector<SharedPtr<Buffer>> open;
    SharedPtr<Buffer> pending;
    // Not reset by clear_table, so a restarted service goes on numbering instead of repeating
    // earlier names.
    unsigned counter = 0;
    std::string last_name;
};

BufferTable& buffers()
{
    static BufferTable table;
    return table;
}

// The pointer leads into the vector, so it must not be kept across a buffer_open, which may grow
// the table, or across clear_table.
SharedPtr<Buffer>* entry(int handle)
{
    auto& open = buffers().open;
    if (handle < 0 || std::size_t(handle) >= open.size() || !open[std::size_t(handle)])
        return nullptr;
    return &open[std::size_t(handle)];
}

void clear_table()
{
    BufferTable& t = buffers();
    t.open.clear();
    t.pending = nullptr;
}

// Clock readings are compared by their signed difference, so a wrapping clock stays ordered.
int diff(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) - static_cast<unsigned>(b)); }
// Adds as unsigned so that a deadline beyond the largest int wraps, as the clock does, instead of
// overflowing a signed value.
int add(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b)); }

} // namespace

Audio* Audio::s_instance = nullptr;

TStream& audio_log()
{
    if (Audio* audio = Audio::instance())
        return audio->log();
    return Log::get("audio");
}

// The reference is mutable and initialize reads it, so changes take effect only if made before the
// service starts.
audio::InitParams& Audio::init_params()
{
    static audio::InitParams params;
    return params;
}

// The base class needs the name before any member exists, hence the lambda called on the spot. It
// looks the name up through its own copy of the path.
Audio::Audio(const SkinPath& path) : SkinnedService([&path] {
    SkinPath p(path);
    return read_service_name(p);
}())
{
    s_instance = this;
}

Audio::~Audio()
{
    // The task's lambda holds this object's address, so it must be gone before the object is.
    remove_music_task();
    if (m_enabled) {
        // Shut down without its stop: release the library so a later service can start it.
        audio::sample_unload_all();
        audio::free();
        m_enabled = false;
    }
    // A service constructed later has already put itself here and must stay reachable when the
    // older one goes.
    if (s_instance == this)
        s_instance = nullptr;
}

void Audio::start_service(const SkinPath& path)
{
    // All three checks come before the constructor runs, because constructing an Audio already
    // replaces s_instance.
    Mainframe* mainframe = Mainframe::instance();
    if (!mainframe)
        TEV_THROW(Exception, "Unable to start service [audio]. Mainframe not initialized correctly.");
    if (!Res::instance())
        TEV_THROW(Exception, "Unable to start service [audio]. [res] not initialized.");
    if (!Skin::instance())
        TEV_THROW(Exception, "Unable to start service [audio]. [skin] not initialized.");
    SharedPtr<Service> service(new Audio(path));
    mainframe->register_service(service);
}

void Audio::stop_service()
{
    Audio* audio = s_instance;
    Mainframe* mainframe = Mainframe::instance();
    if (!audio || !mainframe)
        return;
    SharedPtr<Service> service(audio);
    mainframe->unregister_service(service);
}

void Audio::log_failure(const char* what, int code) const { log() << what << code << t_io::endl; }

void Audio::initialize()
{
    m_group_volumes.clear();
    clear_table();
    // Keeps the vector from reallocating until more than 2000 buffers are open at once.
    buffers().open.reserve(2000);

    const int r = audio::init(&init_params());
    if (r < 0) {
        m_enabled = false;
        log() << "Squall audio system init failed, code: " << r << t_io::endl;
    } else {
        m_enabled = true;
        log() << "Squall audio system init successful" << t_io::endl;
    }

    // Not conditional on m_enabled: the callbacks and the sample loader are installed even when
    // the library failed to start.
    if (const int c = audio::set_file_callbacks(&Audio::buffer_open, &Audio::buffer_seek, &Audio::buffer_read,
                                                &Audio::buffer_close);
        c < 0)
        log_failure("SetFileCallbacks error, code: ", c);

    if (Res* res = Res::instance())
        res->add_loader(rtti::TypeName<Sample>::get(), SharedPtr<ResLoader>(new SampleLoader));
}

void Audio::shutdown()
{
    remove_music_task();
    stop_music(FadeTimes{0, 0});
    if (Res* res = Res::instance())
        res->unload(make_type_filter(rtti::TypeName<Sample>::get()));
    if (m_enabled) {
        audio::sample_unload_all();
        audio::free();
    }
    m_enabled = false;
    // Comes after the library is released: with the table already empty, any close made during the
    // unloading would be logged as an error.
    clear_table();
    log() << "Squall audio system shutdown." << t_io::endl;
}

// Volumes and pause -------------------------------------------------------------------------------

void Audio::set_group_volume(int group, float volume)
{
    if (!m_enabled)
        return;
    if (const int r = audio::channel_group_set_volume(group, library_volume(volume)); r < 0)
        log_failure("SQUALL_ChannelGroup_SetVolume error, code: ", r);
    // Stored as given, not on the library's scale, and also when the library call above reported
    // an error.
    m_group_volumes[group] = volume;
}

float Audio::group_volume(int group) const
{
    const auto it = m_group_volumes.find(group);
    return it == m_group_volumes.end() ? 1.0f : it->second;
}

void Audio::pause(bool on)
{
    if (!m_enabled)
        return;
    if (const int r = audio::pause(on); r < 0)
        log_failure("SQUALL_Pause error, code: ", r);
}

// Music --------------------------------------------------------------------------------------------

int Audio::now() { return clock_ms(); }

// Null covers both no track and a failed load. music_step then finds nothing to fade and moves on
// without waiting for the fade time.
Sample* Audio::track_sample(const MusicRequest& request)
{
    try {
        return request.track.get();
    } catch (const Exception& e) {
        // A missing track plays as silence rather than ending the game from inside the fade task.
        audio_log() << e.what() << t_io::endl;
        return nullptr;
    }
}

void Audio::play_music(const ResHandle<Sample>& track, const FadeTimes& fade)
{
    MusicRequest request;
    request.track = track;
    set_music(request, fade);
}

void Audio::stop_music(const FadeTimes& fade) { set_music(MusicRequest(), fade); }

void Audio::set_music(const MusicRequest& request, const FadeTimes& fade)
{
    // The track wanted is the incoming one during a fade-out, otherwise the current one. A
    // volume-only change therefore never disturbs the outgoing track.
    MusicRequest& target = m_fade_state == fading_out ? m_next : m_current;
    if (request.track == target.track && request.position_ms == -2) {
        target.volume = request.volume;
        if (m_fade_state == idle)
            set_music_volume(target.volume);
        music_step();
        return;
    }

    const int t = now();
    switch (m_fade_state) {
    case idle:
        m_fade_start = t;
        m_fade_state = fading_out;
        m_fade_out = fade.out_ms;
        m_fade_in = fade.in_ms;
        break;
    case fading_out:
        // The running fade-out keeps its start and length; the new request only replaces the track
        // waiting behind it and the fade-in time.
        m_fade_in = fade.in_ms;
        break;
    case fading_in:
        // Fade out from the level reached, over as long as the fade-in had run.
        m_current.volume = m_music_volume;
        // The caller's out time is not used here. Interrupted 300 ms into a 1000 ms fade-in to
        // volume 1, the music drops from 0.3 to silence in 300 ms.
        m_fade_state = fading_out;
        m_fade_in = fade.in_ms;
        m_fade_out = diff(t, m_fade_start);
        m_fade_start = t;
        break;
    }
    m_next = request;
    music_step();
}

void Audio::music_state(MusicRequest& out) const
{
    // During a fade-out this is still the outgoing track, as m_next replaces m_current only once
    // that fade ends.
    out = m_current;
    out.position_ms = m_music.position_ms();
}

void Audio::set_music_volume(float volume)
{
    if (std::fabs(m_music_volume - volume) < FLT_EPSILON)
        return;
    m_music_volume = volume;
    m_music.set_volume(volume);
}

// Reads the start position from m_next, so m_next must still hold the request being started.
void Audio::begin_fade_in(Sample* sample, int t)
{
    m_music.play(true, sample, 0.0f, 0.0f, m_next.position_ms);
    const int fade_end = add(m_fade_start, m_fade_out);
    // Counts the fade-in from when the fade-out was due to end, so a late step loses no time:
    // start 1000, length 500 and a step at 1507 give 1500, with 7 ms already elapsed. If the
    // fade-out was cut short, its end lies ahead and the present time is used.
    m_fade_start = diff(fade_end, t) < 0 ? fade_end : t;
    // Written directly because play was just given a silent start; set_music_volume then sees a
    // difference once the level rises.
    m_music_volume = 0.0f;
    m_fade_state = fading_in;
}

void Audio::music_step()
{
    const int t = now();
    bool changed = false;

    if (m_fade_state == fading_out) {
        const int elapsed = diff(t, m_fade_start);
        // A fade time of 0 fails this test at elapsed 0, so the tracks switch within the same step
        // and the division below is not reached.
        if (track_sample(m_current) && elapsed < m_fade_out) {
            set_music_volume(m_current.volume * (1.0f - float(elapsed) / float(m_fade_out)));
            changed = true;
        } else {
            Sample* current = track_sample(m_current);
            Sample* next = track_sample(m_next);
            if (next != current) {
                // The position has to be read before play or stop changes what the channel is
                // doing.
                if (current)
                    m_positions[current] = m_music.position_ms();
                if (next) {
                    // A track never left before has no entry; the map's operator[] creates one
                    // holding 0, so it starts at the beginning.
                    if (m_next.position_ms == -2)
                        m_next.position_ms = m_positions[next];
                    begin_fade_in(next, t);
                } else {
                    m_music.stop();
                    m_fade_state = idle;
                }
            } else if (next) {
                begin_fade_in(next, t);
            }
            // Must precede the fade-in block below, which takes its sample and target volume from
            // m_current in this same step.
            m_current = m_next;
        }
    }

    if (m_fade_state == fading_in) {
        const int elapsed = diff(t, m_fade_start);
        if (track_sample(m_current) && elapsed < m_fade_in) {
            set_music_volume(m_current.volume * (float(elapsed) / float(m_fade_in)));
            changed = true;
        } else {
            set_music_volume(m_current.volume);
            m_fade_state = idle;
        }
    }

    Mainframe* mainframe = Mainframe::instance();
    // The task lives only while steps change the volume: the first such step adds it and the first
    // that changes nothing removes it. Without a Mainframe the fade advances only when music_step
    // is called.
    if (!m_music_task && changed && mainframe)
        m_music_task = mainframe->add_task([this] { music_step(); }, 0, music_period_ms, Mainframe::periodic);
    else if (m_music_task && !changed)
        remove_music_task();
}

void Audio::remove_music_task()
{
    if (!m_music_task)
        return;
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(m_music_task);
    m_music_task = 0;
}

// Scales -------------------------------------------------------------------------------------------

int Audio::library_volume(float volume)
{
    // Written as a negated comparison so that NaN also gives 0, and so that log10 never sees zero
    // or a negative number.
    if (!(volume > 0.0f))
        return 0;
    // A tenfold drop in volume costs a third of the scale: 1 gives 100, 0.1 gives 67 and 0.001
    // gives 0. Values above 1 are limited to 100.
    const double t = (std::log10(double(volume)) * double(0.33333334f) + 1.0) * 100.0;
    return static_cast<int>(std::clamp(std::round(t), 0.0, 100.0));
}

int Audio::library_pan(float pan)
{
    // Only NaN differs from itself; it is placed in the centre.
    if (!(pan == pan))
        return 50;
    const double a = std::fabs(double(pan));
    const double side = pan > 0 ? 1.0 : (pan < 0 ? -1.0 : 0.0);
    // The fourth power keeps moderate pans near the centre: 0.5 gives 0.0625 * 50, rounded to 3,
    // so 53, while -1 reaches 0.
    const double p = 50.0 + side * std::round(a * a * a * a * 50.0);
    return static_cast<int>(std::clamp(p, 0.0, 100.0));
}

float Audio::pan_of_x(float x) const
{
    const float half = m_pan_width / 2.0f;
    // With the default width of 1024, x = 768 gives 0.5, x = 0 gives -1, and x = 2000 is limited
    // to 1.
    return std::clamp((x - half) / half, -1.0f, 1.0f);
}

// File callbacks -----------------------------------------------------------------------------------

std::string Audio::name_buffer(const SharedPtr<Buffer>& buffer)
{
    BufferTable& t = buffers();
    t.pending = buffer;
    t.last_name = "Unique name " + std::to_string(t.counter);
    ++t.counter;
    return t.last_name;
}

int Audio::buffer_open(const char* name)
{
    if (!name)
        return -1;
    BufferTable& t = buffers();
    // A mismatch is only logged; the pending buffer is still opened under the name given.
    if (t.last_name != name)
        log_error("Unknown buffer name", __FILE__, __LINE__);
    if (!t.pending)
        return -1;
    // With entries 0 to 2 open and 1 then closed, the next open returns 1 again.
    auto it = std::find_if(t.open.begin(), t.open.end(), [](const SharedPtr<Buffer>& b) { return !b; });
    if (it == t.open.end()) {
        t.open.push_back(std::move(t.pending));
        it = t.open.end() - 1;
    } else {
        *it = std::move(t.pending);
    }
    t.pending = nullptr;
    return static_cast<int>(it - t.open.begin());
}

int Audio::buffer_read(int handle, void* destination, int bytes)
{
    SharedPtr<Buffer>* b = entry(handle);
    // A null destination is accepted only for a read of zero bytes.
    if (!b || bytes < 0 || (!destination && bytes > 0))
        return -1;
    return static_cast<int>((*b)->read(destination, static_cast<u32>(bytes)));
}

int Audio::buffer_seek(int handle, int position, int mode)
{
    SharedPtr<Buffer>* b = entry(handle);
    if (!b || mode < 0 || mode > 2)
        return -1;
    // Turns the library's modes 0, 1 and 2 into the buffer's origin flags 1, 2 and 4.
    const u32 origin = 1u << mode;
    return static_cast<int>((*b)->seek(position, origin));
}

void Audio::buffer_close(int handle)
{
    auto& open = buffers().open;
    if (handle < 0 || std::size_t(handle) >= open.size()) {
        log_error("Buffer closing error", __FILE__, __LINE__);
        return;
    }
    // Drops the table's reference and frees the slot. Closing an entry that is already empty
    // changes nothing and is not logged.
    open[std::size_t(handle)] = nullptr;
}

void Audio::clear_pending_buffer() { buffers().pending = nullptr; }

const std::vector<SharedPtr<Buffer>>& Audio::open_buffers() { return buffers().open; }

} // namespace tev
