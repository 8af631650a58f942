#pragma once

// Registration of the effect, event and map-keyed controllers, the shake, splash, beam, status and
// three-key alpha controllers and the morph, lens and trail deformers (part of the animation
// folder's registration block).

namespace tev {

void register_effects_and_deformers();

} // namespace tev
