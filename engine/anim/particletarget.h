#pragma once

// Something particles are drawn toward and accelerated around. A particle's move controller keeps
// a weak handle on the target's self cell and the index it was given at launch, and asks for the
// world position of that index on every update. Once the target is destroyed the cell goes with
// it, and every weak holder sees a dead target.

#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "engine/base/types.h"

namespace tev {

class ParticleTarget {
public:
    // The heap cell a target's self handle holds: its own address.
    struct Cell {
        ParticleTarget* target;
    };
    using Handle = WeakPtr<Cell>;

    ParticleTarget();
    // A copy gets a cell of its own: holders of the source's handle never reach the copy.
    ParticleTarget(const ParticleTarget& other);
    ParticleTarget& operator=(const ParticleTarget&) { return *this; }
    virtual ~ParticleTarget();

    // The target index for a new particle.
    virtual i32 pick_point() = 0;
    // The world position of an index.
    virtual Vector2<float> point(i32 index) = 0;

    // A weak handle on the own cell.
    Handle handle() const { return Handle(m_handle); }
    // The target a handle reaches; null when it is empty or the target has gone.
    static ParticleTarget* resolve(const Handle& handle)
    {
        const Cell* cell = handle.get();
        return cell ? cell->target : nullptr;
    }

private:
    SharedPtr<Cell> m_handle;
};

} // namespace tev
