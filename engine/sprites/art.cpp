/*
 * Makes bitmaps, fonts and sprites loadable through the resource manager, and at the end unloads
 * the fonts, textures and sprites. Both functions work on the single Res instance, which must
 * exist before the start and still exist at the stop for anything to be unloaded.
 */
#include "engine/sprites/art.h"

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/render/bitmap.h"
#include "engine/render/font.h"
#include "engine/render/texture.h"
#include "engine/res/res.h"
#include "engine/sprites/sprite.h"

namespace tev::Art {

void start_service()
{
    if (!Mainframe::instance())
        TEV_THROW(Exception, "Unable to start service [art]. Mainframe not initialized correctly.");
    Res* res = Res::instance();
    if (!res)
        TEV_THROW(Exception, "Unable to start service [art]. [res] not initialized.");
    // Both checks come before the first registration, so a failed start leaves no loader behind.
    res->add_loader(rtti::TypeName<Bitmap>::get(), SharedPtr<ResLoader>(new BitmapLoader));
    res->add_loader(rtti::TypeName<Font>::get(), SharedPtr<ResLoader>(new FontLoader));
    res->add_loader(rtti::TypeName<Sprite>::get(), SharedPtr<ResLoader>(new SpriteLoader));
}

void stop_service()
{
    Res* res = Res::instance();
    if (!res)
        return;
    res->unload(make_type_filter(rtti::TypeName<Font>::get()));
    res->unload(make_type_filter(rtti::TypeName<Texture>::get()));
    res->unload(make_type_filter(rtti::TypeName<Sprite>::get()));
}

} // namespace tev::Art
