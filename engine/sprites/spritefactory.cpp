// Sprites and controllers made from skin values, and sprite files read by the resource manager.
//
// A node whose value is "class <type name>" describes an object of that class configured by the
// node's children: the object is read once per skin path into a prototype (never started or
// attached) and every request gets a fresh clone. Any other value names a sprite file; the
// resource manager keeps the loaded sprite and every request gets a clone of it.

#include <map>
#include <memory>
#include <string>

#include "engine/base/exception.h"
#include "engine/base/rtticlone.h"
#include "engine/base/stream.h"
#include "engine/res/res.h"
#include "engine/skin/createfromskin.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/textsprite.h"

namespace tev {

namespace {

// Prototypes made while another one is being read (children, controllers); a skin whose
// inheritance makes a node its own descendant would otherwise nest without end.
constexpr int max_prototype_depth = 256;
int g_prototype_depth = 0;

struct PrototypeDepth {
    PrototypeDepth()
    {
        if (g_prototype_depth >= max_prototype_depth)
            TEV_THROW(CoreException, "sprite tree nested too deeply.");
        ++g_prototype_depth;
    }
    ~PrototypeDepth() { --g_prototype_depth; }
    PrototypeDepth(const PrototypeDepth&) = delete;
    PrototypeDepth& operator=(const PrototypeDepth&) = delete;
};

template <class T>
using Prototypes = std::map<SkinPath, SharedPtr<T>>;

Prototypes<Sprite>& sprite_prototypes()
{
    static Prototypes<Sprite> cache;
    return cache;
}

Prototypes<SpriteBase>& controller_prototypes()
{
    static Prototypes<SpriteBase> cache;
    return cache;
}

// The path's prototype, made first when there is none yet. A failed or empty making leaves a
// null entry, and the next request tries again.
template <class T>
SharedPtr<T> find_prototype(Prototypes<T>& cache, const SkinPath& path)
{
    auto it = cache.find(path);
    if (it == cache.end())
        it = cache.emplace(path, SharedPtr<T>()).first;
    if (!it->second) {
        PrototypeDepth depth;
        SharedPtr<T> made(rtti::create_from_skin<T>(path));
        // The map may have grown meanwhile; its nodes stay where they are.
        it->second = made;
    }
    return it->second;
}

template <class T>
T* clone_prototype(Prototypes<T>& cache, const SkinPath& path)
{
    const SharedPtr<T> prototype = find_prototype(cache, path);
    return prototype ? rtti::clone(prototype.get()) : nullptr;
}

// The sprite the node's value names, owned by the caller.
Sprite* make_sprite(const SkinPath& path)
{
    std::string text;
    read_skin_text(path, text);
    if (text.empty())
        return nullptr;
    if (text.compare(0, 6, "class ") == 0)
        return clone_prototype(sprite_prototypes(), path);

    Res* res = Res::instance();
    if (!res)
        return nullptr;
    ResKey key(rtti::TypeName<Sprite>::get(), ResID(FilePath(text), 0));
    SharedPtr<ResRecord> record = res->load(key);
    Sprite* loaded = record && record->resource ? dynamic_cast<Sprite*>(record->resource.get()) : nullptr;
    return loaded ? rtti::clone(loaded) : nullptr;
}

} // namespace

// The one definition; each sprite class that is made from skin values has its instantiation
// below.
template <class T>
T* create_sprite(const SkinPath& path)
{
    std::unique_ptr<Sprite> made(make_sprite(path));
    T* result = dynamic_cast<T*>(made.get());
    if (result)
        made.release();
    return result;
}

template Sprite* create_sprite<Sprite>(const SkinPath& path);
template TextSprite* create_sprite<TextSprite>(const SkinPath& path);

SharedPtr<Sprite> create_sprite_from_class(const SkinPath& path)
{
    return SharedPtr<Sprite>(clone_prototype(sprite_prototypes(), path));
}

SharedPtr<Sprite> sprite_prototype(const SkinPath& path)
{
    std::string text;
    read_skin_text(path, text);
    if (text.compare(0, 6, "class ") != 0)
        return {};
    return find_prototype(sprite_prototypes(), path);
}

SharedPtr<SpriteBase> create_controller(const SkinPath& path)
{
    return SharedPtr<SpriteBase>(clone_prototype(controller_prototypes(), path));
}

void drop_sprite_prototypes()
{
    sprite_prototypes().clear();
    controller_prototypes().clear();
}

SharedPtr<Resource> SpriteLoader::load_from_file(const ResKey& key, const SharedPtr<ResFile>& file)
{
    if (!file || !file->buffer)
        return {};
    // Declared first, so it frees the parents nothing else holds once the handle below is gone.
    SpriteParentKeeper keeper;
    BStream s(file->buffer.get());
    SharedPtr<Sprite> sprite;
    try {
        read_shared(s, sprite);
        // A file's tree starts at its top: a top with a parent would drag the tree above into
        // every clone. That tree came from the file, and the keeper frees it.
        if (sprite && sprite->parent())
            s.error("bad object reference.");
    } catch (const std::exception& e) {
        // Callers that go on without the picture say nothing more: the file is named here.
        log_error("Sprite file " + quote_text(key.id.name.str()) + " cannot be read: " + e.what(), __FILE__, __LINE__);
        throw;
    }
    return sprite;
}

} // namespace tev
