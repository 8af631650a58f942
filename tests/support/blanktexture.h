#pragma once

// A texture of a given size with no device texture behind it: for layout and texture-window
// tests that need a size but draw nothing.

#include <set>
#include <string>

#include "engine/render/texture.h"
#include "engine/res/resource.h"

namespace tev::test {

class BlankTexture : public Texture {
public:
    BlankTexture(int w, int h)
    {
        m_width = m_image_width = w;
        m_height = m_image_height = h;
    }
    gfx::Texture* native_handle() const override { return nullptr; }
    void mix(Texture*) override {}
    u32 pixel(Vector2<int>) override { return 0; }
    u32 pixel_at(Vector2<float>) override { return 0; }
};

// Makes every texture asked for a blank 64 x 64 one, for whole levels played on the program's
// content without a draw service: add it to the resource manager for the type Texture. The names
// in `missing` are pictures whose file is not there: it makes nothing for them.
class BlankTextureLoader : public ResLoader {
public:
    SharedPtr<ResRecord> load(ResKey& key) override
    {
        if (missing.count(key.id.name.str()) != 0)
            return {};
        return make_record(SharedPtr<Resource>(new BlankTexture(64, 64)), 0, WeakPtr<ResSource>());
    }

    std::set<std::string> missing;
};

} // namespace tev::test
