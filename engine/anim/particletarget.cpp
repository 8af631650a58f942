#include "engine/anim/particletarget.h"

namespace tev {

ParticleTarget::ParticleTarget() : m_handle(new Cell{this}) {}

ParticleTarget::ParticleTarget(const ParticleTarget& other) : m_handle(new Cell{this}) { (void)other; }

ParticleTarget::~ParticleTarget()
{
    // The only strong holder: the cell dies here and weak holders find nothing.
    m_handle.reset();
}

} // namespace tev
