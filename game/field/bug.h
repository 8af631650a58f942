#pragma once

// A token that crawls: every 500 ms of the field's play time it tries to swap itself with the
// token of a random neighbouring cell, through the field's ordinary swap on behalf of no player,
// so its moves can make runs. It never falls, and neither the player nor another bug can swap it.
// A move that finds no swappable neighbour stays due and tries a new direction next update.
//
// The record (version 0): the token record, then the heading and the play time of the next move
// (-1: not scheduled). A short record fails with "unexpected end of buffer.", a later version
// with "unsupported version.".

#include "game/field/token.h"

namespace tev {

class Bug : public Token {
public:
    Bug() = default;
    Bug(const Bug&) = default;

    void write(BStream& s) const override;
    void read(BStream& s) override;
    // A quarter turn per heading step.
    float angle() const override;
    void update(int dt) override;
    bool can_fall() const override { return false; }
    bool is_fixed() const override { return true; }
    bool can_swap() const override { return false; }

    // 0..3 in the field's direction order; it only turns the sprite.
    i32 m_direction = 0;
    i32 m_next_move = -1;
};

} // namespace tev

TEV_TYPE_NAME(tev::Bug, "class tev::Bug");
