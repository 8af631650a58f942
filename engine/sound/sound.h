#pragma once

// Samples (sound files loaded by the sound library) and sounds (one playing channel each). Both
// call the library only while the audio service exists and is enabled; loading a sample alone
// works without it. Library failures are logged on the audio service's channel, never thrown.

#include "engine/base/buffer.h"
#include "engine/base/sharedptr.h"
#include "engine/base/typedesc.h"
#include "engine/res/resloader.h"
#include "engine/res/resource.h"
#include "engine/skin/skinreader.h"

namespace tev {

// One sound file held by the library, whole or streamed from its in-memory copy.
class Sample : public Resource {
public:
    explicit Sample(bool streamed = false) : m_streamed(streamed) {}
    // Unloads the library's sample while the service is enabled.
    ~Sample() override;
    Sample(const Sample&) = delete;
    Sample& operator=(const Sample&) = delete;

    // Has the library read the file through the audio service's file callbacks. False for a
    // missing buffer or a library failure (logged with its code).
    bool load(const SharedPtr<Buffer>& buffer);
    // 0 before loading, while the service is disabled, or on a library failure.
    int length_ms() const;

    int id() const { return m_id; }
    bool streamed() const { return m_streamed; }

private:
    int m_id = -1;
    bool m_streamed;
};

// One channel of the library playing a sample. A sound has at most one channel: each play stops
// the previous one first.
class Sound : public SkinIO {
public:
    // The library's statuses that count as playing: playing, paused, prepared.
    Sound() : Sound(100, 0) {}
    explicit Sound(int priority) : Sound(priority, 0) {}
    Sound(int priority, int group) : m_group(group), m_priority(priority) {}
    // A copy takes the settings, never the channel: two sounds must not control one channel.
    Sound(const Sound& o);
    Sound& operator=(const Sound& o);
    // Stops the channel when it loops or when play_out is off.
    ~Sound() override;

    // pan -1..1, volume 0..1 (times the group's volume); start_ms -1 starts at a random position,
    // other negatives at 0. Nothing happens while the service is missing or disabled; without a
    // sample the previous channel is only stopped.
    void play(bool loop, const Sample* sample, float pan, float volume, int start_ms);
    // Each of these does nothing while the sound is not playing.
    void stop();
    void set_pan(float pan);
    void set_volume(float volume);
    // 0 when not playing.
    int position_ms() const;
    bool is_playing() const;

    bool play_out() const { return m_play_out; }
    void set_play_out(bool on) { m_play_out = on; }
    bool loop() const { return m_loop; }
    // The library's channel id; -1 before the first play. Stopping does not reset it.
    int channel() const { return m_channel; }
    int group() const { return m_group; }
    void set_group(int group) { m_group = group; }
    // The channel's rate, recorded by each play (0 when the library cannot tell).
    int frequency() const { return m_frequency; }
    int priority() const { return m_priority; }
    void set_priority(int priority) { m_priority = priority; }

private:
    bool m_play_out = true;
    bool m_loop = false;
    int m_channel = -1;
    int m_group = 0;
    int m_frequency = 8000;
    int m_priority = 100;
};

// Builds samples from files: streamed when the key's number is not 0.
class SampleLoader : public SimpleResLoader {
public:
    SharedPtr<Resource> load_from_file(const ResKey& key, const SharedPtr<ResFile>& file) override;
};

} // namespace tev

TEV_TYPE_NAME(tev::Sample, "class tev::Sample");
