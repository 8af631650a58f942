#pragma once

// A purely visual item the level designer places freely on the board: drawn under everything (a
// "bottom" decoration, layer 0) or with the items (layer 7), turned by its angle. It is shown only
// from the border's coming in to its going, growing in over 400 ms while the border comes in and
// shrinking away while it goes. It takes no part in the rules.
//
// The record (version 0): the item record, then the angle as a float. "bottom" comes back from the
// skin when the item reloads. A later version fails with "unsupported version.", a short record
// with "unexpected end of buffer.".

#include "game/field/item.h"

namespace tev {

class Decor : public Item {
public:
    Decor() = default;
    Decor(const Decor&) = default;

    void write(BStream& s) const override;
    void read(BStream& s) override;
    // By whole cells of 52 pixels.
    void shift(const Vector2<int>& cells) override;
    float angle() const override { return m_angle; }
    int layer() const override { return m_bottom ? 0 : 7; }
    // Grows from 0 while the border comes in and shrinks to 0 while it goes, over 400 ms from the mark.
    Vector2<float> scale() const override;
    bool is_drawn() const override;
    // The item's update, then the mark of the border animation.
    void update(int dt) override;
    // The item's keys, then "bottom". A decoration without a size takes its sprite's, with the
    // sprite's pivot centred.
    void load(const SkinPath& path) override;

    // The field time the current border animation was first seen at; -1 none.
    i32 m_mark = -1;
    float m_angle = 0.0f;
    bool m_bottom = false;
};

} // namespace tev

TEV_TYPE_NAME(tev::Decor, "class tev::Decor");
