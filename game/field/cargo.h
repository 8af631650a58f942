#pragma once

// A token that carries a reward (gold, powerup charge, an attack, healing, mana, or none). When
// the field destroys it, it shows its amount as a floating text, hands it to the field
// (Field::give_cargo), keeps its cell for a short while and then tumbles off the board.
//
// The record (version 0): the token record, then the leave delay. The type and count come back
// from the skin ("type" by its enumeration name, "count"). A short record fails with "unexpected
// end of buffer.", a later version with "unsupported version.".

#include "game/data/gameenums.h"
#include "game/field/token.h"

namespace tev {

class Cargo : public Token {
public:
    Cargo() = default;
    Cargo(const Cargo&) = default;

    void write(BStream& s) const override;
    void read(BStream& s) override;
    // The token's update, then the tumble while dying.
    void update(int dt) override;
    // Not under gloom, not dying, not removed.
    bool can_destroy() const override;
    // Gives the reward and starts the tumble; the field calls it once, after marking it dying.
    void destroy(int group) override;
    const Cargo* as_cargo() const override { return this; }
    void load(const SkinPath& path) override;

    // What a group of that size yields, before the clock bonus and the plate.
    int amount(int group) const;

    CargoType m_type = ct_none;
    int m_count = 0;
    // Milliseconds until the dying cargo leaves its cell; -1 when not running.
    int m_leave_delay = -1;
};

} // namespace tev

TEV_TYPE_NAME(tev::Cargo, "class tev::Cargo");
