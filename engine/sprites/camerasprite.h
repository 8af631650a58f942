#pragma once

// A sprite whose rectangle is a viewport: its children are drawn through the inverse of the
// transform that maps the 1024 x 768 design screen onto the camera's rectangle in world space,
// tinted by the camera's colour. Moving, turning or resizing the camera pans, turns or zooms the
// view of the children that do not inherit its transformation.

#include "engine/sprites/sprite.h"

namespace tev {

class CameraSprite : public Sprite {
public:
    static constexpr float design_width = 1024.0f;
    static constexpr float design_height = 768.0f;

    CameraSprite() = default;
    CameraSprite(const CameraSprite& other) : Sprite(other) {}

    // Version 0, then the Sprite record.
    void write(BStream& s) const override;
    void read(BStream& s) override;
    // Pushes the view transform and the colour (and, for a camera that maps onto no area, an
    // empty clip rectangle, so that nothing below it is drawn).
    void draw_self(Artist& artist) override;
    // Pops what draw_self pushed.
    void draw_post(Artist& artist) override;

    // The transform from design coordinates to world coordinates: the world matrix applied after
    // (q - pivot) scaled by (width / 1024, height / 768).
    Matrix3 view_matrix();
    // False when the camera maps the screen onto no area (a zero or non-finite extent), where
    // the view has no inverse.
    bool has_view();

private:
    // draw_self found no view and pushed the empty clip rectangle.
    bool m_blind = false;
};

void register_camera_sprite_types();

} // namespace tev

TEV_TYPE_NAME(tev::CameraSprite, "class tev::CameraSprite");
