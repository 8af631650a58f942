#pragma once

// Moves chosen vertices of its sprite's quads to new places. The pairs are in coordinates
// normalised to the sprite's rectangle ((0, 0) the corner at minus the pivot, (1, 1) the opposite
// one): a vertex lying on a pair's source is drawn at the pair's target. The targets are the
// property "Morph Vertexes", so a property controller on the deformer can morph the sprite.

#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/typedesc.h"
#include "engine/sprites/controller.h"

namespace tev {

class Sprite;

class MorphDeformer : public SpriteDeformer {
public:
    enum : int { SP_MORPH_VERTEXES = 21000 };

    struct Pair {
        Vector2<float> source;
        Vector2<float> target;
    };

    MorphDeformer() = default;
    MorphDeformer(const MorphDeformer& other) = default;
    ~MorphDeformer() override = default;

    // Version 0: the SpriteDeformer record, the pair count, then source and target of each.
    void write(BStream& s) const override;
    void read(BStream& s) override;

    // The SpriteBase restart; then, when there are no pairs, one identity pair per distinct corner
    // of the sprite's quads, row by row.
    void restart() override;
    // A vertex within 0.001 of a source (normalised) goes to that pair's target; the last match
    // wins.
    void deform(Vertex& vertex) override;

    // 21000 "Morph Vertexes": the targets as float pairs (2 x pairs components).
    void property(int op, int id, void* data) override;

    const std::vector<Pair>& vertexes() const { return m_vertexes; }
    void set_vertexes(std::vector<Pair> pairs) { m_vertexes = std::move(pairs); }

    // Normalised sprite coordinates to world ones and back, through the sprite's world matrix.
    static Vector2<float> to_world(Sprite& sprite, Vector2<float> n);
    static Vector2<float> to_normalised(Sprite& sprite, Vector2<float> world);

private:
    void fill_from_sprite();

    std::vector<Pair> m_vertexes;
};

} // namespace tev

TEV_TYPE_NAME(tev::MorphDeformer, "class tev::MorphDeformer");
