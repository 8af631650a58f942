#pragma once

// Bulges its sprite like a magnifying lens, or pinches it: vertices inside a circle of radius
// around the sprite's world position are pushed toward the rim by the fraction warp of their
// remaining distance (pulled in for a negative warp); vertices outside stay. Sprites made of many
// quads show a smoother lens; a single quad only moves its corners.

#include "engine/base/typedesc.h"
#include "engine/sprites/controller.h"

namespace tev {

class LensDeformer : public SpriteDeformer {
public:
    enum : int {
        SP_LENS_RADIUS = 22000,
        SP_LENS_WARP = 22001,
    };

    LensDeformer() = default;
    LensDeformer(const LensDeformer& other) = default;
    ~LensDeformer() override = default;

    // Version 0: the SpriteDeformer record, radius, warp.
    void write(BStream& s) const override;
    void read(BStream& s) override;

    // A vertex at distance r <= radius from the centre moves to r + warp (radius - r).
    void deform(Vertex& vertex) override;

    // 22000 "Lens Radius", 22001 "Lens Warp"; setting either prepares the sprite again.
    void property(int op, int id, void* data) override;

    float radius() const { return m_radius; }
    void set_radius(float r) { m_radius = r; }
    float warp() const { return m_warp; }
    void set_warp(float w) { m_warp = w; }

private:
    float m_radius = 100.0f;
    float m_warp = 0.5f;
};

} // namespace tev

TEV_TYPE_NAME(tev::LensDeformer, "class tev::LensDeformer");
