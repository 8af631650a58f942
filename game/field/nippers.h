#pragma once

// The item the nippers powerup puts on an iced or liana cell: it cuts the cell it stands on with
// one hit, then walks on along the chain of iced and liana cells, one cell per step time, turning
// where the chain turns and never going back. It goes away when no ice lies ahead, at a hole, or
// when a turn would pass the number of directions the player's nippers level allows (the level
// record's param2); param3 is the step time in ms, and one of 0 or less steps at once.
//
// The record (version 0): the item record, the walk position, the angle, the step start, the cell,
// the direction and the turns. A later version fails with "unsupported version.", a short record
// with "unexpected end of buffer.".

#include "game/field/item.h"

namespace tev {

class Nippers : public Item {
public:
    Nippers() = default;
    Nippers(const Nippers&) = default;

    void write(BStream& s) const override;
    void read(BStream& s) override;
    Vector2<float> position() const override { return m_walk_position; }
    float angle() const override { return m_angle; }
    int layer() const override { return 10; }
    // The item's update, then the running step's progress; at its end the next decision.
    void update(int dt) override;

    // On the field, at that cell: no direction yet, no step running; then the first decision.
    void start(const Vector2<int>& cell);
    // Cuts the current cell and chooses the next step, or removes the item.
    void step();

    Vector2<float> m_walk_position{0.0f, 0.0f};
    float m_angle = 0.0f;
    // The field time the running step began at; -1 none.
    i32 m_step_start = -1;
    Vector2<int> m_cell{0, 0};
    // 0..3, -1 none chosen yet.
    i32 m_direction = -1;
    // Directions chosen so far, the first one included.
    i32 m_turns = 0;
};

} // namespace tev

TEV_TYPE_NAME(tev::Nippers, "class tev::Nippers");
