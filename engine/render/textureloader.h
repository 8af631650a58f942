#pragma once

// The loader of the Texture type. A texture name resolves, in order, to an image file of that
// name, a rectangle of an atlas named by the folder's "default.tah" index, a rectangle of the
// folder's numbered atlases (atlas1.res, atlas2.res, ...) and last a colour/alpha pair of images
// (<stem>_rgb.jpg and <stem>_a.png) merged into one texture.
//
// The key's number: bits 0-3 are the format request handed to the texture (any request turns
// every fallback off, so the pair's own loads never recurse); bit 4 skips the atlases.

#include "engine/render/texture.h"
#include "engine/res/reshandle.h"
#include "engine/res/resource.h"

namespace tev {
struct AtlasRect;
}

namespace tev {

class TextureLoader : public ResLoader {
public:
    static constexpr i32 request_mask = 0xF;
    static constexpr i32 no_atlas = 0x10;

    bool keep_loaded() override { return true; }
    // Textures are never written back (ResLoader's store), and are out of date when their file is
    // newer (ResLoader's up_to_date).
    SharedPtr<ResRecord> load(ResKey& key) override;

    // The texture of an opened image file; empty when none can be made.
    virtual SharedPtr<Texture> create(const ResKey& key, const SharedPtr<ResFile>& file) = 0;

private:
    // why gets what kept the folder's atlas index from naming the texture, for the error channel
    // when no other way finds it either; named, whether the index named an atlas for it.
    SharedPtr<ResRecord> load_from_atlases(const ResKey& key, std::string& why, bool& named);
    // The name in the atlas as a sub-texture record; missing when the atlas itself gave nothing.
    SharedPtr<ResRecord> find_in_atlas(const FilePath& atlas_name, const std::string& name, bool& missing);
    SharedPtr<ResRecord> sub_texture_record(const SharedPtr<ResRecord>& atlas_record, const ResHandle<Texture>& page,
                                            const AtlasRect& rect);
    SharedPtr<ResRecord> load_split_pair(const ResKey& key);
};

// Makes DXTextures on the draw service's device.
class DXTextureLoader : public TextureLoader {
public:
    SharedPtr<Texture> create(const ResKey& key, const SharedPtr<ResFile>& file) override;
};

} // namespace tev
