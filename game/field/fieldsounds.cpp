// The frame's event sounds: the rules only note what happened, and each kind of event sounds once
// per frame, so a big cascade is one explosion, not a hundred.
#include <algorithm>

#include "engine/base/crtrand.h"
#include "game/field/field.h"

namespace tev {

namespace {

const ResHandle<Sample>& pick(const SampleVariants& variants)
{
    return variants[static_cast<std::size_t>(rand_below(static_cast<int>(variants.size())))];
}

} // namespace

void Field::play_event_sounds()
{
    std::array<std::set<int>, 3>& keys = m_sounds.keys;
    const std::set<int>& cargo = keys[0];
    // Plain tokens, gold, powerup heal or mana, attack.
    const std::array<bool, 4> flags{cargo.count(ct_none) > 0, cargo.count(ct_gold) > 0,
                                    cargo.count(ct_powerup) + cargo.count(ct_heal) + cargo.count(ct_mana) > 0,
                                    cargo.count(ct_attack) > 0};
    bool exploded = false;
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (flags[i] && !m_explode_token_samples[i].empty()) {
            play_once(pick(m_explode_token_samples[i]), 50);
            exploded = true;
        }
    // The tones rise with the cascade's steps.
    if (exploded && !m_explode_tones.empty()) {
        const int last = static_cast<int>(m_explode_tones.size()) - 1;
        play_once(m_explode_tones[static_cast<std::size_t>(std::clamp(m_sounds.m_combo, 0, last))], 40);
    }
    const bool any = !keys[0].empty() || !keys[1].empty() || !keys[2].empty();
    if (any && !m_explode_samples.empty())
        play_once(pick(m_explode_samples), 60);
    if (!keys[1].empty())
        play_once(m_plate_sample, 60);
    if (keys[2].count(1) + keys[2].count(2) > 0)
        play_once(m_chain_sample, 60);
    if (keys[2].count(3) > 0)
        play_once(m_liana_sample, 60);
    if (m_sounds.gloom_cleared)
        play_once(m_gloom_sample, 60);
    for (std::set<int>& k : keys)
        k.clear();
    m_sounds.gloom_cleared = false;
}

} // namespace tev
