#pragma once

// Plays a prepared effect on its sprite at one moment of the timer's run: when the coefficient
// passes effect_time, a fresh clone of the effect sprite (a sprite file) is put onto the sprite as
// a transient child, merged into it, or merged into a transient copy of the sprite placed beside
// it. A key controller with exactly one key.

#include "engine/anim/keycontroller.h"
#include "engine/base/typedesc.h"
#include "engine/res/reshandle.h"
#include "engine/sprites/sprite.h"

namespace tev {

class TStream;

class EffectController : public KeyController {
public:
    // The value 3 has no name: a copy whose own content is dropped before the effect goes in.
    enum ApplyManner : i32 {
        child = 0,
        merge = 1,
        copy = 2,
    };

    EffectController() = default;
    // The SpriteController part, the effect, its time, manner and recursion; the pass tracker
    // starts afresh.
    EffectController(const EffectController& other);
    ~EffectController() override = default;

    // Version 1: the KeyController record, the effect handle, effect_time, manner, recursive (from
    // 1).
    void write(BStream& s) const override;
    void read(BStream& s) override;
    // The SpriteController keys, then "effect_time", "effect" (a sprite file name, loaded on first
    // use) and "manner".
    void load(const SkinPath& path) override;

    // Resets the pass tracker, then starts and applies once.
    void start() override;
    // Applies the effect to the sprite when the coefficient passed effect_time.
    void apply() override;
    // The SpriteBase walk, then the effect handle.
    void enum_resources(const ResourceVisitor& visitor) override;

    // effect_time becomes the time; the record is not looked at.
    void set_key(float time, const KeyRecord& key) override;
    // The one key stays.
    void remove_key(float time) override { (void)time; }
    void clear_keys() override {}
    // effect_time becomes to, whatever from is.
    void move_key(float from, float to) override;
    void key_times(std::set<float>& out) const override { out.insert(m_effect_time); }
    // Adds a "float" 0 record under effect_time; the map is not cleared.
    void get_keys(KeyMap& out) const override;
    bool has_keys() const override { return true; }
    void key_value(float time, ValueArray& out) const override
    {
        (void)time;
        (void)out;
    }
    float nearest_key(float time) const override
    {
        (void)time;
        return m_effect_time;
    }

    // Applies the effect once to the target (and, when recursive, to everything below it that was
    // there before). Nothing when the effect cannot be resolved.
    void apply_effect(Sprite* target);

    const ResHandle<Sprite>& effect() const { return m_effect; }
    void set_effect(const ResHandle<Sprite>& effect) { m_effect = effect; }
    float effect_time() const { return m_effect_time; }
    void set_effect_time(float time) { m_effect_time = time; }
    ApplyManner manner() const { return m_manner; }
    void set_manner(ApplyManner manner) { m_manner = manner; }
    bool recursive() const { return m_recursive; }
    void set_recursive(bool on) { m_recursive = on; }
    const KeyPass& pass() const { return m_pass; }

private:
    // The effect's sprite; null when it cannot be had (a load failure is logged by the manager).
    SharedPtr<Sprite> resolve_effect() const;
    void apply_to(Sprite* target, const Sprite& effect);
    void copy_beside(Sprite* target, const SharedPtr<Sprite>& x);

    ResHandle<Sprite> m_effect;
    float m_effect_time = 0.0f;
    ApplyManner m_manner = child;
    bool m_recursive = false;
    KeyPass m_pass;
};

TStream& operator<<(TStream& s, EffectController::ApplyManner v);
TStream& operator>>(TStream& s, EffectController::ApplyManner& v);

} // namespace tev

TEV_TYPE_NAME(tev::EffectController, "class tev::EffectController");
TEV_TYPE_NAME(tev::EffectController::ApplyManner, "enum tev::EffectController::ApplyManner");
