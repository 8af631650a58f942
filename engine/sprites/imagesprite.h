#pragma once

// The sprite kind that shows a texture over its rectangle: a primary and a secondary texture, each
// laid over the rectangle by its own placement (texel, full, stretch, tile, projective), optionally
// tessellated into a grid of quads, and a hit test that can follow the primary texture's alpha.
//
// The secondary texture either multiplies the first (render-state bit 9 clear) or is blended in by
// the alpha of the secondary colour, which the sprite hands to the Artist as its texture factor.

#include "engine/base/geometry.h"
#include "engine/base/prefetch.h"
#include "engine/base/typedesc.h"
#include "engine/base/types.h"
#include "engine/render/texture.h"
#include "engine/res/reshandle.h"
#include "engine/sprites/sprite.h"

namespace tev {

// Alignment of content in a box (skin names "begin", "center", "end"; "left" and "top" are begin,
// "right" and "bottom" end).
enum ArtAlign : i32 {
    aa_begin = 0,
    aa_center = 1,
    aa_end = 2,
};

// Property ids of the image sprite (PropertyOwner).
enum ImageSpritePropertyId : int {
    SP_TEXTURE = 2000,
    SP_TBEGIN = 2010,
    SP_TSIZE = 2011,
    SP_SEC_TEXTURE = 2100,
    SP_SEC_TBEGIN = 2110,
    SP_SEC_TSIZE = 2111,
    SP_SEC_ALPHA = 2120,
    SP_SEC_BLEND = 2121,
};

class ImageSprite : public Sprite {
public:
    // Grids whose quad count exceeds this build no quads: a damaged record must not ask for gigabytes.
    static constexpr i64 max_grid_quads = 1 << 16;

    ImageSprite();
    // Inside a clone scope (Sprite's copy); the handles share their loaded records.
    ImageSprite(const ImageSprite& other);
    ImageSprite& operator=(const ImageSprite&) = delete;
    ~ImageSprite() override;

    // Version 3: the Sprite record, texture, secondary texture, placement, tbegin, tsize, grid (from
    // 1), secondary placement, tbegin and tsize (from 2), secondary colour (from 3). Fields an
    // older record lacks keep their values.
    void write(BStream& s) const override;
    void read(BStream& s) override;
    // The Sprite keys, then "texture", "placement", "tbegin", "tsize", "secondary_texture",
    // "secondary_placement", "secondary_tbegin", "secondary_tsize" (all mandatory).
    void load(const SkinPath& path) override;

    // The Sprite's resources, then the texture and the secondary texture.
    void enum_resources(const ResourceVisitor& visitor) override;
    // Texture rectangles from the placements, then the quads of the grid in local coordinates.
    void build_quads() override;
    // The Sprite's prepare, then the coordinates of projective placements from world positions.
    void prepare() override;
    // Texture factor (in second-texture mode), render state, both textures, the quads.
    void draw_self(Artist& artist) override;
    // The Sprite's shapes; with the "visible" shape, a point inside the box also hits where opaque_at
    // says so.
    bool hit_test(const Vector2<float>& point) const override;

    // Ids 2000 to 2121, then the Sprite's.
    void property(int op, int id, void* data) override;

    // ---- fields -----------------------------------------------------------------------------
    const ResHandle<Texture>& texture() const { return m_texture; }
    // When the handle differs: releases the old one, takes the new one, invalidates.
    void set_texture(const ResHandle<Texture>& texture);
    const ResHandle<Texture>& secondary_texture() const { return m_secondary_texture; }
    void set_secondary_texture(const ResHandle<Texture>& texture);
    // The loaded textures (loading on first use; a load failure passes on); null without one.
    Texture* primary() const { return m_texture.get(); }
    Texture* secondary() const { return m_secondary_texture.get(); }

    ArtTexturePlacement placement() const { return m_placement; }
    void set_placement(ArtTexturePlacement p);
    ArtTexturePlacement secondary_placement() const { return m_secondary_placement; }
    void set_secondary_placement(ArtTexturePlacement p);
    const Vector2<int>& tbegin() const { return m_tbegin; }
    void set_tbegin(Vector2<int> v);
    const Vector2<int>& tsize() const { return m_tsize; }
    void set_tsize(Vector2<int> v);
    const Vector2<int>& secondary_tbegin() const { return m_secondary_tbegin; }
    void set_secondary_tbegin(Vector2<int> v);
    const Vector2<int>& secondary_tsize() const { return m_secondary_tsize; }
    void set_secondary_tsize(Vector2<int> v);
    const Color& secondary_color() const { return m_secondary_color; }
    // Stored when it differs beyond the colour tolerance; nothing is rebuilt.
    void set_secondary_color(const Color& c);
    // Columns and rows; (1, 1) is one quad, an empty or oversized grid none.
    const Vector2<int>& grid() const { return m_grid; }
    void set_grid(Vector2<int> g);

    // The texture rectangles (u, v, du, dv) of the last build; zero until a texture loaded.
    const Rect<float>& primary_rect() const { return m_rect; }
    const Rect<float>& secondary_rect() const { return m_secondary_rect; }

protected:
    bool plain_update() const override;
    // The "visible" shape's test once the point is known to fall in the box: the alpha of the
    // primary texture under (x, y), measured from the box's top-left.
    virtual bool opaque_at(Texture& t, float x, float y) const;

    ResHandle<Texture> m_texture;
    ArtTexturePlacement m_placement = atp_texel;
    Vector2<int> m_tbegin{0, 0};
    Vector2<int> m_tsize{1, 1};
    ResHandle<Texture> m_secondary_texture;
    ArtTexturePlacement m_secondary_placement = atp_texel;
    Vector2<int> m_secondary_tbegin{0, 0};
    Vector2<int> m_secondary_tsize{1, 1};
    Color m_secondary_color{1.0f, 1.0f, 1.0f, 1.0f};
    Vector2<int> m_grid{1, 1};
    Rect<float> m_rect{0.0f, 0.0f, 0.0f, 0.0f};
    Rect<float> m_secondary_rect{0.0f, 0.0f, 0.0f, 0.0f};
};

// Registration of the image sprite and the art enumerations (part of register_sprite_types).
void register_image_sprite_types();

// Asks the memory for what drawing a sprite reads, ahead of the draw: most drawn sprites are images,
// so the span of one whole. A hint only; null asks for nothing.
inline void prefetch_sprite(const Sprite* sprite)
{
    if (sprite)
        prefetch_lines(sprite, sizeof(ImageSprite));
}

} // namespace tev

TEV_TYPE_NAME(tev::ImageSprite, "class tev::ImageSprite");
TEV_TYPE_NAME(tev::ArtAlign, "enum tev::ArtAlign");
