// Fight levels: hits and heals on the two fighters, the shield that reflects hits, and the shield
// picture each fighter's sprite shows.
#include "engine/sprites/sprite.h"
#include "game/data/gamehost.h"
#include "game/field/field.h"

namespace tev {

namespace {

// Applies hits and heals to a fighter and keeps its shield picture in step with its charges. A
// positive amount against a fighter with charges leaves its current value alone and goes on
// through give_cargo; anything else changes the value directly. Both methods steer the picture
// through the sprite's "shield" state, and neither changes the charges itself.
const StrCache& shield_field()
{
    static const StrCache k_shield("shield");
    return k_shield;
}

} // namespace

void Field::hit_fighter(int who, int amount, const Vector2<float>& position)
{
    if (m_state >= gs_fail || who < 0 || who > 1)
        return;
    Fighter& f = fighter(who);
    if (amount > 0 && f.charges > 0) {
        static const StrCache k_reflect_sound("shield_reflect");
        static const StrCache k_idle("idle");
        static const StrCache k_reflect("reflect");
        GameHost::play_sound(k_reflect_sound);
        if (f.sprite) {
            const StrCache shown = f.sprite->state_name(shield_field());
            // A reflection already showing is put back to idle first, so that a second hit enters
            // the reflect state anew. A shield in any other state, such as appearing, is not
            // interrupted.
            if (shown == k_reflect)
                f.sprite->set_state(shield_field(), k_idle);
            if (shown == k_idle || shown == k_reflect)
                f.sprite->set_state(shield_field(), k_reflect);
        }
        // Back at the attacker, or lost when the attacker is shielded too.
        const int side = fighter(1 - who).charges > 0 ? -1 : who;
        give_cargo(ct_attack, amount, position, side);
        return;
    }
    static const SkinPath k_hit("effects.rival_hit");
    static const SkinPath k_heal("effects.rival_heal");
    if (f.sprite) {
        SharedPtr<Sprite> effect(create_sprite<Sprite>(amount > 0 ? k_hit : k_heal));
        if (effect) {
            effect->set_transient(true);
            f.sprite->merge(effect);
        }
    }
    // A negative amount heals: 10 with -3 becomes 13, with no upper limit here. A hit of 15 on 10
    // gives -5, which is raised to 0.
    f.current -= amount;
    if (f.current < 0)
        f.current = 0;
}

void Field::update_shields()
{
    static const StrCache k_idle("idle");
    static const StrCache k_off("off");
    static const StrCache k_appear("appear");
    static const StrCache k_disappear("disappear");
    static const StrCache k_appear_sound("shield_appear");
    for (Fighter& f : m_fighters) {
        if (!f.sprite)
            continue;
        const StrCache shown = f.sprite->state_name(shield_field());
        // Only the resting states idle and off start a change. If the charges run out during a
        // reflection, the shield disappears on a later call, once it shows idle again.
        if (shown == k_idle && f.charges <= 0) {
            f.sprite->set_state(shield_field(), k_disappear);
        } else if (shown == k_off && f.charges > 0) {
            GameHost::play_sound(k_appear_sound);
            f.sprite->set_state(shield_field(), k_appear);
        }
    }
}

} // namespace tev
