#pragma once

// A rectangle in the sprite colour: filled when solid, otherwise a one-pixel outline on the
// outermost pixel rows and columns.

#include "engine/sprites/sprite.h"

namespace tev {

class FrameSprite : public Sprite {
public:
    FrameSprite() = default;
    FrameSprite(const FrameSprite& other) : Sprite(other), m_solid(other.m_solid) {}

    // The Sprite keys, then "solid". The record is the plain Sprite record: solid is not stored.
    void load(const SkinPath& path) override;
    // One quad; an outline's corners stop one unit short on the right and bottom, so that the
    // Artist's half-pixel line offset puts it on the rectangle's last pixels.
    void build_quads() override;
    // Untextured: the quad filled, or its four edges as lines.
    void draw_self(Artist& artist) override;

    bool solid() const { return m_solid; }
    void set_solid(bool solid = true);

private:
    bool m_solid = false;
};

void register_frame_sprite_types();

} // namespace tev

TEV_TYPE_NAME(tev::FrameSprite, "class tev::FrameSprite");
