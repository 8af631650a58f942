/*
 * Redirects sprite vertices by matching them against a list of source and target pairs. Each
 * incoming world vertex is normalised to the sprite's rectangle, compared with the sources, and on
 * a match replaced by the target taken back to world coordinates. Because the pairs are
 * normalised, they follow the sprite when it moves, turns or changes size. A restart with an empty
 * list builds pairs that change nothing, which gives the property targets to work on.
 */
#include "engine/anim/morphdeformer.h"

#include <cmath>
#include <set>
#include <utility>

#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/sprites/sprite.h"

namespace tev {

void MorphDeformer::write(BStream& s) const
{
    AutoStream& out = s;
    write_version(s, 0);
    SpriteDeformer::write(s);
    write_count(s, m_vertexes.size());
    for (const Pair& p : m_vertexes)
        out << p.source << p.target;
}

void MorphDeformer::read(BStream& s)
{
    AutoStream& in = s;
    read_version(s, 0);
    SpriteDeformer::read(s);
    const u32 count = read_count(s, 16);
    m_vertexes.assign(count, Pair());
    for (Pair& p : m_vertexes)
        in >> p.source >> p.target;
}

Vector2<float> MorphDeformer::to_world(Sprite& sprite, Vector2<float> n)
{
    // For size (200, 100) and pivot (100, 50), n = (1, 0) gives the local point (100, -50).
    const Vector2<float> local = n * sprite.size() - sprite.pivot();
    return sprite.world_matrix().transform_point(local);
}

Vector2<float> MorphDeformer::to_normalised(Sprite& sprite, Vector2<float> world)
{
    // Undoes to_world in reverse order: matrix first, then pivot, then size.
    Matrix3 inverse;
    sprite.world_matrix().inverse(inverse);
    return (inverse.transform_point(world) + sprite.pivot()) / sprite.size();
}

void MorphDeformer::deform(Vertex& v)
{
    Sprite* s = sprite();
    if (!s || m_vertexes.empty())
        return;
    const Vector2<float> q = to_normalised(*s, Vector2<float>(v.x, v.y));
    const Pair* match = nullptr;
    for (const Pair& p : m_vertexes) {
        const float dx = p.source.x - q.x;
        const float dy = p.source.y - q.y;
        // The limit is the square of 0.001, which saves a root. Some tolerance is needed because
        // the trip through the inverse matrix rounds; on a sprite 200 wide it allows 0.2 local
        // units in x.
        if (dx * dx + dy * dy < 1.0000001e-06f)
            match = &p;
    }
    if (!match)
        return;
    const Vector2<float> w = to_world(*s, match->target);
    v.x = w.x;
    v.y = w.y;
}

void MorphDeformer::restart()
{
    SpriteDeformer::restart();
    // Pairs that were read or set earlier are kept; only an empty list is filled.
    if (m_vertexes.empty())
        fill_from_sprite();
}

void MorphDeformer::fill_from_sprite()
{
    Sprite* s = sprite();
    if (!s)
        return;
    // The quads must be built before their corners are read. As the list is still empty here,
    // deform has left them in place.
    s->ensure_prepared();
    // Row by row: y first, then x; exact duplicates merge.
    auto by_row = [](const Vector2<float>& a, const Vector2<float>& b) {
        return a.y < b.y || (a.y == b.y && a.x < b.x);
    };
    // Two adjoining quads with exactly equal shared corners give 6 pairs instead of 8. The sorting
    // uses world coordinates, before normalising.
    std::set<Vector2<float>, decltype(by_row)> corners(by_row);
    for (u32 i = 0; i < s->quad_count(); ++i) {
        for (const Vertex& v : s->quads()[i].v) {
            // A NaN would break the set's ordering.
            if (std::isfinite(v.x) && std::isfinite(v.y))
                corners.insert(Vector2<float>(v.x, v.y));
        }
    }
    for (const Vector2<float>& c : corners) {
        const Vector2<float> n = to_normalised(*s, c);
        m_vertexes.push_back(Pair{n, n});
    }
}

void MorphDeformer::property(int op, int id, void* data)
{
    // Two floats per pair, so 4 pairs make 8 components; the count follows the current list.
    const int count = static_cast<int>(m_vertexes.size() * 2);
    if (answer<float>(
            op, id, data, SP_MORPH_VERTEXES, "Morph Vertexes", count,
            [this](float* out) {
                for (const Pair& p : m_vertexes) {
                    *out++ = p.target.x;
                    *out++ = p.target.y;
                }
            },
            [this](const float* in) {
                // Takes x and y in the same pair order the getter writes, and leaves the sources
                // alone, so matching does not change.
                for (Pair& p : m_vertexes) {
                    p.target.x = *in++;
                    p.target.y = *in++;
                }
                if (Sprite* s = sprite())
                    s->invalidate();
            }))
        return;
    SpriteDeformer::property(op, id, data);
}

} // namespace tev
