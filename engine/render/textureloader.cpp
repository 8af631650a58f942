#include "engine/render/textureloader.h"

#include <algorithm>
#include <exception>

#include "engine/base/exception.h"
#include "engine/base/files.h"
#include "engine/base/log.h"
#include "engine/base/tstream.h"
#include "engine/base/typedesc.h"
#include "engine/render/subtexture.h"
#include "engine/render/textureatlas.h"
#include "engine/res/res.h"
#include "engine/res/reshandle.h"

namespace tev {

namespace {

// The name with its stem extended by suffix and its extension replaced.
FilePath part_name(const FilePath& name, const char* suffix, const char* extension)
{
    FilePath out = name;
    out.replace_name(name.stem() + suffix);
    out.replace_extension(extension);
    return out;
}

// An empty entry on the manager's chain for the fallbacks' own loads, taken off however they end:
// left behind by a damaged atlas index, it would keep every later top-level load out of a managed
// registry.
class ChainEntry {
public:
    explicit ChainEntry(Res& res) : m_res(res) { m_res.push_chain(); }
    ~ChainEntry() { m_res.pop_chain(); }
    ChainEntry(const ChainEntry&) = delete;
    ChainEntry& operator=(const ChainEntry&) = delete;

private:
    Res& m_res;
};

FilePath index_path(const FilePath& name) { return FilePath(name.directory() + "default.tah"); }

// What is wrong with an atlas that did not load: its file missing, or why it failed.
std::string atlas_fault(const FilePath& atlas_name, const std::string& error)
{
    FilePath found = atlas_name;
    if (!Res::instance()->find_file(found))
        return "is missing";
    return error.empty() ? "cannot be loaded" : "cannot be loaded: " + error;
}

} // namespace

SharedPtr<ResRecord> TextureLoader::load(ResKey& key)
{
    Res* res = Res::instance();
    if (!res)
        return {};

    const SharedPtr<ResFile> own = res->open_read(key.id.name);
    if (SharedPtr<ResFile> file = own) {
        // Oversized files are left to the fallbacks like undecodable ones.
        if (file->buffer && file->buffer->size() > k_max_file_size) {
            error_log() << key.id.name.c_str() << ": file of " << file->buffer->size()
                        << " bytes, past the image file limit of " << k_max_file_size << " bytes" << t_io::endl;
        } else if (file->buffer) {
            if (SharedPtr<Texture> texture = create(key, file))
                return make_record(texture, file->time, WeakPtr<ResSource>(file->source));
        }
    }
    if ((key.id.number & request_mask) != 0)
        return {};

    // The atlases and split images loaded below are this texture's parts, not loads of their own.
    const ChainEntry entry(*res);
    // An empty failure handler on top while the fallbacks run: a failed component load throws to
    // us instead of being answered by an outer handler.
    const Res::ScopedFallback guard(*res, Res::Fallback());
    std::string why;
    bool named = false;
    if ((key.id.number & no_atlas) == 0) {
        if (SharedPtr<ResRecord> found = load_from_atlases(key, why, named))
            return found;
    }
    SharedPtr<ResRecord> pair = load_split_pair(key);
    if (pair || why.empty())
        return pair;
    // The failed load names the file at fault: the atlas that the index names for it, else the
    // picture itself with what the index and the numbered atlases said. The error line says the
    // same, as a load that is answered quietly (a preload) names nothing else; a file that is
    // there but cannot be read has been named above.
    const std::string cause = named || own ? why : "no file " + quote_text(key.id.name.str()) + ", and " + why;
    error_log() << cause.c_str() << t_io::endl;
    if (!own)
        res->note_cause(cause);
    return pair;
}

SharedPtr<ResRecord> TextureLoader::sub_texture_record(const SharedPtr<ResRecord>& atlas_record,
                                                       const ResHandle<Texture>& page, const AtlasRect& r)
{
    SharedPtr<SubTexture> sub(new SubTexture);
    sub->set(page, Rect<int>(r.x, r.y, r.width, r.height));
    return make_record(sub, atlas_record->time, atlas_record->source);
}

SharedPtr<ResRecord> TextureLoader::find_in_atlas(const FilePath& atlas_name, const std::string& name, bool& missing)
{
    missing = false;
    ResHandle<TextureAtlas> handle(atlas_name, 0);
    SharedPtr<ResRecord> record = handle.resolve();
    TextureAtlas* atlas = record ? dynamic_cast<TextureAtlas*>(record->resource.get()) : nullptr;
    if (!atlas) {
        missing = true;
        return {};
    }
    ResHandle<Texture> page;
    AtlasRect rect;
    if (!atlas->find(name, page, rect))
        return {};
    return sub_texture_record(record, page, rect);
}

SharedPtr<ResRecord> TextureLoader::load_from_atlases(const ResKey& key, std::string& why, bool& named)
{
    Res& res = *Res::instance();
    const FilePath& name = key.id.name;

    // The folder's index names the atlas; a damaged index fails the load.
    const FilePath index_name = index_path(name);
    const SharedPtr<ResFile> index_file = res.open_read(index_name);
    if (SharedPtr<ResFile> file = index_file) {
        const FilePath folder(index_name.directory());
        const FilePath texture_name(index_name.directory() + name.file_name());
        AtlasIndex index;
        FilePath atlas_name;
        bool read = false;
        try {
            read = file->buffer && index.read(*file->buffer);
        } catch (const std::exception& e) {
            error_log() << index_name.c_str() << ": the atlas index cannot be read: " << e.what() << t_io::endl;
            throw;
        }
        if (!read)
            why = index_name.str() + ": the atlas index cannot be read";
        else if (index.entries().empty())
            why = index_name.str() + ": the atlas index lists no atlas";
        else if (!index.find(folder, texture_name.str(), atlas_name))
            why = index_name.str() + ": no filter of the atlas index matches \"" + texture_name.str() + "\"";
        else {
            named = true;
            try {
                bool missing = false;
                if (SharedPtr<ResRecord> found = find_in_atlas(atlas_name, texture_name.str(), missing))
                    return found;
                why = index_name.str() + ": the atlas \"" + atlas_name.str() + "\" it names " +
                    (missing ? atlas_fault(atlas_name, std::string()) : "does not hold \"" + texture_name.str() + "\"");
            } catch (const std::exception& e) {
                // Logged by the manager; the numbered atlases may still hold it.
                why = index_name.str() + ": the atlas \"" + atlas_name.str() + "\" it names " +
                    atlas_fault(atlas_name, e.what());
            }
        }
    } else {
        why = index_name.str() + ": no atlas index in the folder";
    }

    // atlas1.res, atlas2.res, ... up to the first one missing.
    for (int i = 1;; ++i) {
        FilePath atlas_name = name;
        atlas_name.replace_name("atlas" + std::to_string(i));
        atlas_name.replace_extension("res");
        try {
            bool missing = false;
            SharedPtr<ResRecord> found = find_in_atlas(atlas_name, name.str(), missing);
            if (found)
                return found;
            if (missing)
                break;
        } catch (const std::exception& e) {
            // The first of them missing beside an index that did not serve, or one that is there
            // and fails (its page), may be what is at fault.
            FilePath found = atlas_name;
            if (res.find_file(found))
                why += ", and the atlas \"" + atlas_name.str() + "\" cannot be loaded: " + e.what();
            else if (i == 1 && index_file && !named)
                why += ", and there is no atlas \"" + atlas_name.str() + "\"";
            break;
        }
    }
    return {};
}

SharedPtr<ResRecord> TextureLoader::load_split_pair(const ResKey& key)
{
    Res& res = *Res::instance();
    try {
        ResKey colour_key(key.type, ResID(part_name(key.id.name, "_rgb", "jpg"), DXTexture::request_a8r8g8b8));
        SharedPtr<ResRecord> colour = res.load(colour_key);
        ResKey alpha_key(key.type, ResID(part_name(key.id.name, "_a", "png"), DXTexture::request_x8r8g8b8));
        SharedPtr<ResRecord> alpha = res.load(alpha_key);

        SharedPtr<Texture> colour_texture = colour ? dynamic_pointer_cast<Texture>(colour->resource) : nullptr;
        SharedPtr<Texture> alpha_texture = alpha ? dynamic_pointer_cast<Texture>(alpha->resource) : nullptr;
        SharedPtr<ResRecord> result;
        if (colour_texture && alpha_texture) {
            colour_texture->mix(alpha_texture.get());
            result = make_record(colour_texture, std::max(colour->time, alpha->time), colour->source);
        }
        // The merged texture lives on under the requested name only.
        if (colour)
            res.unload(make_record_filter(colour));
        if (alpha)
            res.unload(make_record_filter(alpha));
        return result;
    } catch (const std::exception&) {
        // Already logged where it was thrown; the components loaded so far stay registered.
        return {};
    }
}

SharedPtr<Texture> DXTextureLoader::create(const ResKey& key, const SharedPtr<ResFile>& file)
{
    if (!file || !file->buffer)
        return {};
    SharedPtr<DXTexture> texture(new DXTexture(static_cast<u32>(key.id.number)));
    std::string error;
    if (!texture->create_from_file(*file->buffer, &error)) {
        // The manager's own message says only that no loader could open the file: say why.
        error_log() << key.id.name.c_str() << ": " << error.c_str() << t_io::endl;
        return {};
    }
    return texture;
}

} // namespace tev
