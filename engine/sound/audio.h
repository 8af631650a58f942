#pragma once

// The sound service ("audio"): starts and stops the sound library, lets it read sound files
// through the resource manager, keeps one volume per channel group and plays the music with
// cross-fades. Channel groups: 0 effects, 1 music, 2 ambience, 3 the options dialog's own sound.
//
// When no audio device opens the service stays registered but disabled: sounds report not
// playing, lengths are 0 and group volumes are not stored; samples still load and the music state
// machine still runs, so the game plays on in silence.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/app/service.h"
#include "engine/base/buffer.h"
#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "engine/res/reshandle.h"
#include "engine/skin/skinpath.h"
#include "engine/sound/sound.h"
#include "platform/audio/soundlib.h"

namespace tev {

struct MusicRequest {
    ResHandle<Sample> track{"", 1};
    // Where to start; -2 resumes where this track was last left.
    int position_ms = 0;
    float volume = 1.0f;
};

struct FadeTimes {
    int out_ms = 0;
    int in_ms = 0;
};

class Audio : public SkinnedService {
public:
    enum FadeState : int { idle = 0, fading_out = 1, fading_in = 2 };

    static constexpr float default_pan_width = 1024.0f;
    static constexpr int music_priority = 255;
    static constexpr int music_group = 1;
    static constexpr int music_period_ms = 10;

    // Named by the node's "name" child (a missing one fails with the skin's lookup error). The new
    // service is the one reachable through instance() until it is destroyed.
    explicit Audio(const SkinPath& path);
    ~Audio() override;
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    static Audio* instance() { return s_instance; }
    // True while the service exists and the library is initialised.
    static bool is_enabled() { return s_instance && s_instance->m_enabled; }

    // Needs the Mainframe, the resource manager and the skin ("Unable to start service [audio].
    // ..." otherwise); creates the service from the node and registers it, which starts it.
    static void start_service(const SkinPath& path);
    static void stop_service();

    // What the library is initialised with: an SDL output unless a test asks for the null one.
    static audio::InitParams& init_params();

    // Initialises the library (a failure only disables the service), installs the file callbacks
    // and adds the sample loader to the resource manager.
    void initialize() override;
    // Silences the music, drops every loaded sample and releases the library. The loader stays.
    void shutdown() override;

    bool enabled() const { return m_enabled; }

    // --- Volumes and pause

    // Only while enabled: sets the library's group volume and remembers it.
    void set_group_volume(int group, float volume);
    // 1.0 for a group never set.
    float group_volume(int group) const;
    // Only while enabled: pauses (true) or resumes every channel.
    void pause(bool on);

    // --- Music

    void play_music(const ResHandle<Sample>& track, const FadeTimes& fade);
    void stop_music(const FadeTimes& fade);
    // A request for the track already wanted, at position -2, only changes its volume (at once when
    // no fade runs); any other request fades the current track out and the new one in.
    void set_music(const MusicRequest& request, const FadeTimes& fade);
    // The current request with the music channel's position, to pass back later and resume there.
    void music_state(MusicRequest& out) const;
    // Sets the music channel's volume when it differs from the last one given.
    void set_music_volume(float volume);
    // One step of the cross-fade; while a fade runs the Mainframe calls it every 10 ms.
    void music_step();

    FadeState fade_state() const { return m_fade_state; }
    float music_volume() const { return m_music_volume; }
    std::uintptr_t music_task() const { return m_music_task; }
    const MusicRequest& current_music() const { return m_current; }
    const MusicRequest& next_music() const { return m_next; }
    const Sound& music() const { return m_music; }
    // Called by a sample going away, so that a later sample at its address never inherits its
    // resume position.
    void forget_sample(const Sample* sample) { m_positions.erase(sample); }

    // --- Scales

    // Volume 0..1 to the library's 0..100: 0 for v <= 0, else (log10(v) / 3 + 1) * 100, rounded.
    static int library_volume(float volume);
    // Pan -1..1 to the library's 0..100: 50 + sign(p) * round(p^4 * 50).
    static int library_pan(float pan);
    // (x - w/2) / (w/2) limited to -1..1, with w the pan width.
    float pan_of_x(float x) const;
    float pan_of_x(const Vector2f& position) const { return pan_of_x(position.x); }
    float pan_width() const { return m_pan_width; }

    // --- File callbacks (the sound library's only way into the system)

    // Makes the buffer the pending one and gives its unique name ("Unique name <n>").
    static std::string name_buffer(const SharedPtr<Buffer>& buffer);
    // The pending buffer goes into the first free table entry; its index is the handle. -1 for a
    // null name or without a pending buffer; a name other than the last unique one is reported.
    static int buffer_open(const char* name);
    // -1 for a handle outside the table or an empty entry.
    static int buffer_read(int handle, void* destination, int bytes);
    // mode 0 from the start, 1 from the current position, 2 from the end; -1 as for reading.
    static int buffer_seek(int handle, int position, int mode);
    static void buffer_close(int handle);
    // Drops the pending buffer (one the library never opened).
    static void clear_pending_buffer();
    // The table of open buffers, for tests.
    static const std::vector<SharedPtr<Buffer>>& open_buffers();

private:
    // The Mainframe's clock when there is one, else timer_ms.
    static int now();
    // The track's sample, loading it on first use; a track that cannot be loaded counts as absent.
    static Sample* track_sample(const MusicRequest& request);
    void begin_fade_in(Sample* sample, int now);
    void remove_music_task();
    void log_failure(const char* what, int code) const;

    static Audio* s_instance;

    Sound m_music{music_priority, music_group};
    float m_music_volume = 1.0f;
    MusicRequest m_current;
    MusicRequest m_next;
    std::map<const Sample*, int> m_positions;
    FadeState m_fade_state = idle;
    std::uintptr_t m_music_task = 0;
    int m_fade_out = 0;
    int m_fade_in = 0;
    int m_fade_start = -1;
    bool m_enabled = false;
    std::map<int, float> m_group_volumes;
    float m_pan_width = default_pan_width;
};

// The audio service's log channel, or the channel "audio" while there is no service.
TStream& audio_log();

// The sound block of register_all: the sample handle.
void register_sound_types();

} // namespace tev
