#pragma once

// An invisible sprite that plays a sample while it is started, active and shown: scenes carry
// their own effects and ambience this way. The sound starts with the sprite, starts again when the
// sprite shows again, and stops when it hides or is deactivated unless it is perpetual. A panoramic
// sprite pans its sound by its horizontal world position, also while it moves.
//
// Stopping, rewinding or removing the sprite leaves a one-shot sound playing to its end (the
// embedded sound plays out); a looping sound ends with the sprite.

#include <vector>

#include "engine/res/reshandle.h"
#include "engine/sound/sound.h"
#include "engine/sprites/sprite.h"

namespace tev {

enum SoundSpritePropertyId : int {
    SP_SAMPLE = 4000,
    SP_VOLUME = 4010,
};

class SoundSprite : public Sprite {
public:
    using Variants = std::vector<ResHandle<Sample>>;

    // While above 0 only looping sound sprites start: the location screen raises it while it
    // fast-forwards or loads a room's tree, so that one-shots meant for live play stay silent.
    static int silence_count;

    // Raises silence_count for its own life.
    class Silence {
    public:
        Silence() { ++silence_count; }
        ~Silence() { --silence_count; }
        Silence(const Silence&) = delete;
        Silence& operator=(const Silence&) = delete;
    };

    SoundSprite() = default;
    // The settings and samples; the copy is silent until it plays.
    SoundSprite(const SoundSprite& other) = default;
    ~SoundSprite() override = default;

    // Version 2: the Sprite record, sample, variants, volume, panoramic, loop, random_start,
    // perpetual (from 1), priority (from 2). Fields an older record lacks keep their values.
    void write(BStream& s) const override;
    void read(BStream& s) override;
    // The Sprite keys, then "sample", "variant_sample" ("{ <file> <number> ... }"), "volume",
    // "panoramic", "loop", "random_start", "perpetual", all mandatory.
    void load(const SkinPath& path) override;

    void on_activate(bool active) override;
    // The Sprite start, then play.
    void start() override;
    // The Sprite resources, then the sample (the variants load when one is picked).
    void enum_resources(const ResourceVisitor& visitor) override;
    // Plays when shown, else stops unless perpetual.
    void on_visible_changed(bool shown) override;
    // A panoramic sprite moves its sound's pan to where it now stands.
    void prepare() override;
    // 4000 "Sample" (setting another handle plays it at once), 4010 "Volume", then the Sprite's.
    void property(int op, int id, void* data) override;

    // Plays the sample (or a variant drawn from the C generator) when silence allows it, the state
    // test holds up the parent chain, the sprite and its ancestors are visible, and it has started.
    // A sample that cannot be loaded fails with the resource manager's error.
    void play();
    // Stops the sound unless perpetual.
    void stop_sound();
    // The pan of the sprite's horizontal world position, -1..1 across the audio service's width.
    float position_pan();

    const ResHandle<Sample>& sample() const { return m_sample; }
    // A differing handle replaces the held one (which is released); nothing plays.
    void set_sample(const ResHandle<Sample>& sample);
    const Variants& variants() const { return m_variants; }
    void set_variants(const Variants& variants) { m_variants = variants; }
    float volume() const { return m_volume; }
    // Also the playing sound's volume.
    void set_volume(float volume);
    bool loop() const { return m_loop; }
    void set_loop(bool on) { m_loop = on; }
    bool panoramic() const { return m_panoramic; }
    void set_panoramic(bool on) { m_panoramic = on; }
    bool random_start() const { return m_random_start; }
    void set_random_start(bool on) { m_random_start = on; }
    bool perpetual() const { return m_perpetual; }
    void set_perpetual(bool on) { m_perpetual = on; }
    i32 priority() const { return m_priority; }
    void set_priority(i32 priority) { m_priority = priority; }

    const Sound& sound() const { return m_sound; }
    Sound& sound() { return m_sound; }

private:
    // The audio service's pan of a horizontal position (its default width without the service).
    static float pan_of_x(float x);

    ResHandle<Sample> m_sample;
    Variants m_variants;
    float m_volume = 1.0f;
    bool m_loop = false;
    bool m_panoramic = false;
    bool m_random_start = false;
    bool m_perpetual = false;
    i32 m_priority = 100;
    Sound m_sound;
};

// Registration of the sound sprite (part of register_sprite_types).
void register_sound_sprite_types();

} // namespace tev

TEV_TYPE_NAME(tev::SoundSprite, "class tev::SoundSprite");
