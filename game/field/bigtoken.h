#pragma once

// Tokens that cover a rectangle of cells. A BigToken stands in every covered cell at once, falls
// only as a whole (when its shadow one step along gravity is free), never swaps or slides, and is
// never destroyed by runs; its sprite is drawn at the rectangle's centre, and it leaves its
// explosion sprite on the field when something destroys it. A Lock is a big token that never
// falls and opens (destroys itself) once no cell of the ring around it carries a plate.
//
// The anchor is the token's cell, the covered cell with the smallest x and y. Covered cells that
// do not exist are skipped when entering and leaving, and a shadow on a missing cell stops a fall.
//
// Records: BigToken is version 0 then the token record; Lock is version 0 then the BigToken
// record, so two zero bytes come first. The dims and the explosion come back from the skin. A
// later version fails with "unsupported version.", a short record with "unexpected end of
// buffer.".

#include "game/field/token.h"

namespace tev {

class BigToken : public Token {
public:
    BigToken() = default;
    // Shares the explosion sprite.
    BigToken(const BigToken&) = default;

    void write(BStream& s) const override;
    void read(BStream& s) override;
    // The centre of the covered rectangle.
    Vector2<float> sprite_position() const override;
    // The token's keys, then "dims" and "explosion"; both are required.
    void load(const SkinPath& path) override;

    Vector2<int> dims() const override { return m_dims; }
    bool can_fall() const override;
    bool is_fixed() const override { return !can_fall() && !m_moving; }
    bool can_slide() const override { return false; }
    bool can_swap() const override { return false; }
    void leave_cell() override;
    void enter_cell() override;
    // The explosion at the anchor's centre on effect layer 0, then the token's destroy.
    void destroy(int group) override;

    Vector2<int> m_dims{1, 1};
    SharedPtr<Sprite> m_explosion;

protected:
    // Calls f for every existing covered cell other than the anchor.
    template <class F>
    void for_each_other_cell(F&& f) const;
};

class Lock : public BigToken {
public:
    Lock() = default;
    Lock(const Lock&) = default;

    void write(BStream& s) const override;
    void read(BStream& s) override;
    bool can_fall() const override { return false; }
    // The token's update, then the opening rule.
    void update(int dt) override;

    // Some existing cell of the ring around the rectangle carries a plate.
    bool held_closed() const;
};

} // namespace tev

TEV_TYPE_NAME(tev::BigToken, "class tev::BigToken");
TEV_TYPE_NAME(tev::Lock, "class tev::Lock");
