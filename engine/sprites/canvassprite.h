#pragma once

// A texture drawn as nine pieces: the corners keep their texel size while the edges and the
// middle stretch. The source block starts at tbegin and is tsize texels large, including one last
// column and one last row that no piece shows. Children are drawn shifted into the inner area;
// fit_content sizes the canvas around content that may reach into the borders by their insets.

#include "engine/sprites/imagesprite.h"

namespace tev {

class CanvasSprite : public ImageSprite {
public:
    CanvasSprite() = default;
    CanvasSprite(const CanvasSprite& other);

    // The ImageSprite keys, then "left", "right", "top", "bottom", "left_def", "right_def",
    // "top_def", "bottom_def". The record is the ImageSprite one: borders, insets and shift are
    // not stored.
    void load(const SkinPath& path) override;
    // The nine pieces: top-left, top, top-right, right, bottom-right, bottom, bottom-left, left,
    // middle.
    void build_quads() override;
    // The ImageSprite drawing, then a transform pushed that moves the children by
    // (left - shift x, top - shift y).
    void draw_self(Artist& artist) override;
    void draw_post(Artist& artist) override;

    // Sizes the canvas around content of the given size: content up to the insets overlaps the
    // borders, split between the two sides in proportion to their insets.
    void fit_content(float width, float height);

    // Borders (texels of the source, units on screen) and insets.
    void set_borders(i32 left, i32 right, i32 top, i32 bottom);
    void set_insets(i32 left, i32 right, i32 top, i32 bottom);
    i32 left() const { return m_left; }
    i32 right() const { return m_right; }
    i32 top() const { return m_top; }
    i32 bottom() const { return m_bottom; }
    i32 left_def() const { return m_left_def; }
    i32 right_def() const { return m_right_def; }
    i32 top_def() const { return m_top_def; }
    i32 bottom_def() const { return m_bottom_def; }
    const Vector2<int>& content_shift() const { return m_shift; }
    // Where the children's origin lands from the canvas's top-left: borders less the shift.
    Vector2<int> content_offset() const { return {m_left - m_shift.x, m_top - m_shift.y}; }

protected:
    // The "visible" shape reads the alpha from the piece the point falls in (the image sprite's
    // single rectangle is never computed for a canvas).
    bool opaque_at(Texture& t, float x, float y) const override;

private:
    i32 m_left = 0;
    i32 m_right = 0;
    i32 m_top = 0;
    i32 m_bottom = 0;
    i32 m_left_def = 0;
    i32 m_right_def = 0;
    i32 m_top_def = 0;
    i32 m_bottom_def = 0;
    Vector2<int> m_shift{0, 0};
};

void register_canvas_sprite_types();

} // namespace tev

TEV_TYPE_NAME(tev::CanvasSprite, "class tev::CanvasSprite");
