/*
 * Enters the effect controllers and deformers into the run-time type registry, pairing each class
 * with the base it is registered under: KeyController, SpriteController, SCProperty or
 * SpriteDeformer.
 */
#include "engine/anim/effecttypes.h"

#include "engine/anim/beamcontroller.h"
#include "engine/anim/effectcontroller.h"
#include "engine/anim/eventcontroller.h"
#include "engine/anim/lensdeformer.h"
#include "engine/anim/morphdeformer.h"
#include "engine/anim/sckmap.h"
#include "engine/anim/shakecontroller.h"
#include "engine/anim/traildeformer.h"
#include "engine/base/class.h"
#include "engine/base/enumdesc.h"

namespace tev {

void register_effects_and_deformers()
{
    rtti::register_class<EffectController, KeyController>();
    // Ties the texts child, merge and copy to the numbers 0, 1 and 2, so this list has to stay in
    // step with the enumerators of ApplyManner.
    rtti::register_enum<EffectController::ApplyManner>({{"child", 0}, {"merge", 1}, {"copy", 2}});
    rtti::register_class<EventController, KeyController>();
    rtti::register_class<SCKMap, SCProperty>();
    rtti::register_class<ShakeController, SpriteController>();
    rtti::register_class<SplashController, SpriteController>();
    rtti::register_class<BeamController, SpriteController>();
    rtti::register_class<StatusController, SpriteController>();
    rtti::register_class<AlphaKey3Controller, SpriteController>();
    rtti::register_class<MorphDeformer, SpriteDeformer>();
    rtti::register_class<LensDeformer, SpriteDeformer>();
    rtti::register_class<TrailDeformer, SpriteDeformer>();
}

} // namespace tev
