/*
 * Ties a sound to the life of a sprite. Starting, being shown or receiving a new sample through
 * its property leads to play, which checks that the sprite may sound, picks a sample and hands it
 * to m_sound with pan and volume. Hiding or deactivating the sprite leads to stop_sound, which
 * spares perpetual sounds. While the sprite is panoramic, each prepare updates the pan from its
 * world position.
 */
#include "engine/sprites/soundsprite.h"

#include <algorithm>

#include "engine/base/class.h"
#include "engine/base/crtrand.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"
#include "engine/sound/audio.h"

namespace tev {

namespace {

// A handle record: version byte, then the identity's version byte, name length and number.
constexpr u32 k_min_handle_record = 1 + 1 + 4 + 4;

} // namespace

// Shared by all sound sprites. While it is not 0, play skips sounds that do not loop; loops still
// start, and sounds already running are left alone.
int SoundSprite::silence_count = 0;

// ---------------------------------------------------------------------------------------------
// Records

void SoundSprite::write(BStream& s) const
{
    AutoStream& out = s;
    write_version(s, 2);
    Sprite::write(s);
    out << m_sample;
    write_count(s, m_variants.size());
    for (const ResHandle<Sample>& v : m_variants)
        out << v;
    out << m_volume << m_panoramic << m_loop << m_random_start << m_perpetual << m_priority;
}

void SoundSprite::read(BStream& s)
{
    AutoStream& in = s;
    const u8 version = read_version(s, 2);
    Sprite::read(s);
    in >> m_sample;
    const u32 count = read_count(s, k_min_handle_record);
    // The record replaces the whole list: surplus variants are dropped and the remaining entries
    // are overwritten in place.
    m_variants.resize(count);
    for (ResHandle<Sample>& v : m_variants)
        in >> v;
    in >> m_volume >> m_panoramic >> m_loop >> m_random_start;
    // A version 0 record has neither of the last two fields, a version 1 record lacks only the
    // priority; what is missing keeps its value.
    if (version >= 1)
        in >> m_perpetual;
    if (version >= 2)
        in >> m_priority;
}

// ---------------------------------------------------------------------------------------------
// Skin

void SoundSprite::load(const SkinPath& path)
{
    Sprite::load(path);
    SkinPath p(path);
    static const StrCache k_sample("sample");
    static const StrCache k_variant_sample("variant_sample");
    static const StrCache k_volume("volume");
    static const StrCache k_panoramic("panoramic");
    static const StrCache k_loop("loop");
    static const StrCache k_random_start("random_start");
    static const StrCache k_perpetual("perpetual");

    read_skin_child(p, k_sample, m_sample);
    {
        std::string text;
        {
            SkinKey key(p, k_variant_sample);
            read_skin_text(p, text);
        }
        // "{ <file> <number> <file> <number> ... }": the opening token is taken as it comes.
        StringStream ss(text);
        TStream& t = ss.stream();
        t.skip_token();
        // Variants are collected in a local list and swapped in at the end, so an exception during
        // parsing leaves the old list whole.
        Variants variants;
        while (!t.is("}")) {
            FilePath name;
            int number = 0;
            t >> name >> number;
            variants.emplace_back(name, number);
        }
        m_variants.swap(variants);
    }
    read_skin_child(p, k_volume, m_volume);
    read_skin_child(p, k_panoramic, m_panoramic);
    read_skin_child(p, k_loop, m_loop);
    read_skin_child(p, k_random_start, m_random_start);
    read_skin_child(p, k_perpetual, m_perpetual);
}

// ---------------------------------------------------------------------------------------------
// Slots

void SoundSprite::on_activate(bool active)
{
    Sprite::on_activate(active);
    // Becoming active again restarts the sprite, and its start plays.
    if (!active)
        stop_sound();
}

void SoundSprite::start()
{
    // The base start comes first because play returns without a sound unless is_started() holds.
    Sprite::start();
    play();
}

void SoundSprite::enum_resources(const ResourceVisitor& visitor)
{
    Sprite::enum_resources(visitor);
    visitor(m_sample);
}

void SoundSprite::on_visible_changed(bool shown)
{
    Sprite::on_visible_changed(shown);
    if (shown)
        play();
    else
        stop_sound();
}

void SoundSprite::prepare()
{
    Sprite::prepare();
    // The world matrix is fresh here, but the sprite counts as prepared only once this returns.
    if (m_panoramic)
        m_sound.set_pan(pan_of_x(m_world.m[6]));
}

void SoundSprite::property(int op, int id, void* data)
{
    using P = PropertyOwner;
    if (P::answer<ResHandle<Sample>>(
            op, id, data, SP_SAMPLE, "Sample", 1, [this](ResHandle<Sample>* v) { v[0] = m_sample; },
            [this](const ResHandle<Sample>* v) {
                // Setting the same sample again does not replay it. A new one is played at once,
                // unlike with set_sample, which only stores it.
                if (v[0] == m_sample)
                    return;
                m_sample = v[0];
                play();
            }))
        return;
    if (P::answer<float>(
            op, id, data, SP_VOLUME, "Volume", 1, [this](float* v) { v[0] = m_volume; },
            [this](const float* v) { set_volume(v[0]); }))
        return;
    Sprite::property(op, id, data);
}

// ---------------------------------------------------------------------------------------------
// Playing

void SoundSprite::play()
{
    if (silence_count != 0 && !m_loop)
        return;
    if (!is_active(true))
        return;
    if (!is_visible(true))
        return;
    if (!is_started())
        return;

    // Once there are variants, only they are drawn from; m_sample is heard again only if it is
    // also one of them.
    const ResHandle<Sample>* chosen = &m_sample;
    if (!m_variants.empty()) {
        // (n * r) >> 15 with r in 0..32767: every variant equally likely, never past the end.
        const u64 n = m_variants.size();
        // With 3 variants, a random value of 10922 gives 32766 >> 15 = 0, 10923 gives 1, and the
        // largest, 32767, gives 98301 >> 15 = 2.
        chosen = &m_variants[static_cast<std::size_t>((n * static_cast<u64>(crt_rand())) >> 15)];
    }
    const Sample* sample = chosen->get();
    if (!sample)
        return;

    // Set before the play call so that it already applies to this sound.
    m_sound.set_priority(m_priority);
    const float pan = m_panoramic ? position_pan() : 0.0f;
    m_sound.play(m_loop, sample, pan, m_volume, m_random_start ? -1 : 0);
}

void SoundSprite::stop_sound()
{
    // A perpetual sound thus plays on when the sprite is hidden or deactivated.
    if (!m_perpetual)
        m_sound.stop();
}

float SoundSprite::position_pan() { return pan_of_x(world_matrix().m[6]); }

float SoundSprite::pan_of_x(float x)
{
    if (const Audio* audio = Audio::instance())
        return audio->pan_of_x(x);
    // Without an audio instance the default width is used. Were it 800, x = 0 would give -1, 400
    // the centre 0 and 600 a pan of 0.5; positions beyond the edges are clamped to -1 and 1.
    const float half = Audio::default_pan_width / 2.0f;
    return std::clamp((x - half) / half, -1.0f, 1.0f);
}

void SoundSprite::set_sample(const ResHandle<Sample>& sample)
{
    if (!(sample == m_sample))
        m_sample = sample;
}

void SoundSprite::set_volume(float volume)
{
    // Kept for the next play, and passed on below so that the current sound follows too.
    m_volume = volume;
    m_sound.set_volume(volume);
}

// ---------------------------------------------------------------------------------------------
// Registration

void register_sound_sprite_types() { rtti::register_class<SoundSprite, Sprite>(); }

} // namespace tev
