#include "tools/services.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/app/mainframe.h"
#include "engine/render/texture.h"
#include "engine/res/res.h"
#include "engine/res/resloader.h"
#include "engine/res/resource.h"
#include "engine/skin/skin.h"
#include "engine/sprites/art.h"
#include "platform/gfx/image.h"
#include "platform/os/os.h"

namespace tev::tools {

namespace {

// The tools make sprites only to write their records: a texture a sprite names loads as an empty
// stand-in, and only its name is stored.
class UndrawnTexture : public Texture {
public:
    gfx::Texture* native_handle() const override { return nullptr; }
    void mix(Texture*) override {}
    u32 pixel(Vector2<int>) override { return 0; }
    u32 pixel_at(Vector2<float>) override { return 0; }
};

class UndrawnTextureLoader : public ResLoader {
public:
    SharedPtr<ResRecord> load(ResKey&) override
    {
        return make_record(SharedPtr<Resource>(new UndrawnTexture), 0, WeakPtr<ResSource>());
    }
};

// A picture's pixels held in memory, without a device: what a sprite's shape covers can be asked,
// nothing can be drawn. A file that cannot be read or decoded is an empty picture.
class PixelTexture : public UndrawnTexture {
public:
    explicit PixelTexture(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!bytes.empty() && gfx::decode_image(bytes.data(), bytes.size(), m_image)) {
            m_width = m_image_width = i32(m_image.width);
            m_height = m_image_height = i32(m_image.height);
        }
    }
    u32 pixel(Vector2<int> t) override
    {
        if (t.x < 0 || t.y < 0 || t.x >= m_width || t.y >= m_height)
            return 0;
        return m_image.pixels[std::size_t(t.y) * m_image.width + std::size_t(t.x)];
    }
    u32 pixel_at(Vector2<float> uv) override
    {
        // Outside the picture (or not a number) is clear, never an out-of-range conversion.
        const auto texel = [](float f, int side) { return std::isfinite(f) && f >= 0.0f && f < float(side) ? int(f) : -1; };
        return pixel({texel(uv.x * float(m_width), m_width), texel(uv.y * float(m_height), m_height)});
    }

private:
    gfx::Image m_image;
};

class PixelTextureLoader : public ResLoader {
public:
    SharedPtr<ResRecord> load(ResKey& key) override
    {
        return make_record(SharedPtr<Resource>(new PixelTexture(key.id.name.str())), 0, WeakPtr<ResSource>());
    }
};

} // namespace

void add_pixel_texture_loader()
{
    Res::instance()->add_loader(rtti::TypeName<Texture>::get(), SharedPtr<ResLoader>(new PixelTextureLoader));
}

void add_undrawn_texture_loader()
{
    Res::instance()->add_loader(rtti::TypeName<Texture>::get(), SharedPtr<ResLoader>(new UndrawnTextureLoader));
}

Services::Services(const std::filesystem::path& folder)
{
    os::set_program_dir_override(std::filesystem::absolute(folder).string() + "/");
    try {
        std::filesystem::current_path(folder);
        Mainframe::create();
        Res::start_service();
        // Sprite files, fonts and bitmaps load through the art loaders.
        Art::start_service();
        add_undrawn_texture_loader();
        Skin::start_service();
    } catch (...) {
        stop();
        throw;
    }
}

Services::~Services() { stop(); }

void Services::stop()
{
    if (Skin::instance())
        Skin::stop_service();
    Art::stop_service();
    if (Res::instance())
        Res::stop_service();
    if (Mainframe::instance())
        Mainframe::destroy();
    os::set_program_dir_override("");
}

} // namespace tev::tools
