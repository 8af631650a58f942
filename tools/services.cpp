#include "tools/services.h"

#include "engine/app/mainframe.h"
#include "engine/render/texture.h"
#include "engine/res/res.h"
#include "engine/res/resloader.h"
#include "engine/res/resource.h"
#include "engine/skin/skin.h"
#include "engine/sprites/art.h"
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

} // namespace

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
