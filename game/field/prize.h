#pragma once

// A closed mission prize placed on the board by the level map: a token that never falls, swaps or
// goes by matches, and on which tokens slide past. While it is on the board (closed, or opening)
// no win stands: a computed win keeps the state the field is in. At the level's start it goes
// when the quest has it already (trail and fight rules; normal rules clear the tags first), and
// on a road it gives its cell and prize index to a token made from "items.prize_box". At half-way
// it opens: through the field's owner, which answers the cargo record of type 6 with open, or at
// once when nothing is connected. Opening gives its cell and prize to a block made from
// "items.prize_block", plays the opening and is removed on the sprite logic's "open".
//
// The skin nodes must name the right classes: "items.prize_box" a Token other than a Prize (one
// would replace itself on the road for ever) and "items.prize_block" a Block. Anything else fails
// with "is not a kind of ..." before the prize changes.
//
// The record is version 0 then the token record; a later version fails with "unsupported
// version.", a short record with "unexpected end of buffer.".

#include "game/field/token.h"

namespace tev {

class Prize : public Token {
public:
    Prize() = default;
    Prize(const Prize&) = default;

    void write(BStream& s) const override;
    void read(BStream& s) override;
    int layer() const override { return 8; }
    void on_level_start() override;
    void on_game_state(GameState state, GameState* result) override;
    void on_halfway() override;
    // The token's handling; "open" removes the prize (the field purges it with the others).
    void on_logic_event(const SpriteLogic::Event& event) override;
    bool can_fall() const override { return false; }
    bool is_fixed() const override { return true; }
    bool can_swap() const override { return false; }
    bool can_destroy() const override { return false; }
    bool blocks_slide() const override { return true; }
    bool shows_prize_mark() const override { return false; }

    // The block takes the cell, the opening plays, and "open" is awaited. Nothing for a prize that
    // is off the board, removed or opening already (a late or second answer of the owner).
    void open();
    // Between open and "open".
    bool is_opening() const;
};

} // namespace tev

TEV_TYPE_NAME(tev::Prize, "class tev::Prize");
