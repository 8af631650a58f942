#pragma once

// The cell-area tools: each applies one per-cell action to every cell of the brush (rows outer,
// columns inner) and previews the brush as translucent squares in its colour, over missing cells
// too. The left button (key 1) sets, the right button (key 2) clears; other keys do nothing.
// CreateCellTool also grows the board to take in the brush before it creates cells, and crops it
// to the cells left after it removes some, scrolling the view so that the old cells stay put.
//
// The road tool's left button works only in trail levels and the plate tool's only outside fight
// levels; elsewhere one press (one apply) shows the talk "editor_invalid_mode" once and changes
// nothing, however many cells the brush covers.
//
// Every tool here is owned through SharedPtr<Tool> made from its own class (tool.h).

#include "engine/base/geometry.h"
#include "game/editor/tool.h"

namespace tev {

class Field;

class CrateTool : public Tool {
public:
    // apply_cell for every brush cell, with the same key.
    void apply(Key key) override;
    // 50 x 50 squares at (52x - 25, 52y - 25) in cell_color at alpha 64/255.
    void draw(Artist& artist) override;
    bool is_continuous() const override { return true; }

    virtual void apply_cell(const Vector2<int>& at, Key key) = 0;
    virtual Color cell_color(const Vector2<int>& at) const = 0;

protected:
    ~CrateTool() = default;
    // The frame's field; null without a frame or a field.
    Field* field() const;
    // Once per apply: the invalid-mode talk, whatever number of cells ask for it.
    void refuse();

private:
    bool m_refused = false;
};

class CreateCellTool final : public CrateTool {
public:
    // Key 1 grows the board over the brush first, key 2 crops it to the cells left afterwards;
    // the border is rebuilt quietly when a cell came or went.
    void apply(Key key) override;
    void apply_cell(const Vector2<int>& at, Key key) override;
    Color cell_color(const Vector2<int>&) const override { return Color(1, 0, 0, 1); }

    bool m_border_dirty = false;
};

class RoadTool final : public CrateTool {
public:
    void apply_cell(const Vector2<int>& at, Key key) override;
    Color cell_color(const Vector2<int>&) const override { return Color(0, 1, 1, 1); }
};

class GloomTool final : public CrateTool {
public:
    void apply_cell(const Vector2<int>& at, Key key) override;
    Color cell_color(const Vector2<int>&) const override { return Color(1, 0, 1, 1); }
};

class CleanTool final : public CrateTool {
public:
    void apply_cell(const Vector2<int>& at, Key key) override;
    Color cell_color(const Vector2<int>&) const override { return Color(1, 0, 0, 1); }
};

class IceTool final : public CrateTool {
public:
    explicit IceTool(int ice) : m_ice(ice) {}
    void apply_cell(const Vector2<int>& at, Key key) override;
    Color cell_color(const Vector2<int>&) const override { return Color(0, 0, 1, 1); }

    int m_ice = 0;
};

class PlateTool final : public CrateTool {
public:
    explicit PlateTool(int plate) : m_plate(plate) {}
    void apply_cell(const Vector2<int>& at, Key key) override;
    Color cell_color(const Vector2<int>&) const override { return Color(0, 0, 0, 1); }

    int m_plate = 0;
};

} // namespace tev
