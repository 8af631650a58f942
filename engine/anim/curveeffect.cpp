#include "engine/anim/curveeffect.h"

#include "engine/anim/emitter.h"
#include "engine/base/class.h"
#include "engine/base/strcache.h"
#include "engine/sprites/spritetimer.h"

namespace tev {

void CurveParticleEffect::load(const SkinPath& path)
{
    Sprite::load(path);
    static const StrCache k_target("target");
    m_curve_target.load(path + k_target);
}

void CurveParticleEffect::start()
{
    Sprite::start();
    // Direct children only: an emitter deeper down keeps its own target.
    for (const SharedPtr<Sprite>& child : children())
        if (auto* emitter = dynamic_cast<EmitterSprite*>(child.get()))
            emitter->set_target(m_curve_target.handle());
}

void CurveParticleEffect::on_kill()
{
    Sprite::on_kill();
    finished();
}

Matrix3 PowerupAddEffect::placement(float k)
{
    constexpr float two_pi = 6.2831855f;
    float s = 0.0f;
    float a = 0.0f;
    float y = 384.0f;
    // A k on a boundary belongs to the earlier row.
    if (k >= 0.0f && k <= 0.1f) {
        s = 24.0f;
        a = two_pi;
    } else if (k >= 0.1f && k <= 0.6f) {
        const float u = (k - 0.1f) * 1.9999999f;
        s = 24.0f - 9.0f * u;
        a = (1.0f - u) * two_pi;
    } else if (k >= 0.6f && k <= 0.61f) {
        s = 15.0f;
    } else {
        // 14.99 rather than 15 leaves the final scale at 0.01.
        const float u = (k - 0.61f) * 2.5641026f;
        s = 15.0f - 14.99f * u;
        y = 384.0f - 384.0f * u;
    }
    return Matrix3::from_transform(Vector2<float>(s, s), -a, Vector2<float>(512.0f, y));
}

void PowerupAddEffect::update(const int& time)
{
    if (const SpriteTimer* timer = effective_timer())
        curve_target().set_transform(placement(timer->coefficient()));
    CurveParticleEffect::update(time);
}

// Registered without a base, as the game's effects are: creation and cloning go by the class's own
// descriptor, which needs none.
void register_curve_effect_types()
{
    rtti::register_class<CurveParticleEffect>();
    rtti::register_class<PowerupAddEffect>();
}

} // namespace tev
