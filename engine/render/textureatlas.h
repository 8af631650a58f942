#pragma once

// Texture atlases: pages of sprite rectangles on shared textures, in a text form (.res, one page)
// and a binary form (.ta, every page), their loader, and the atlas index ("default.tah") that
// names the atlas holding a texture by regular-expression filters.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/texture.h"
#include "engine/res/reshandle.h"
#include "engine/res/resloader.h"

namespace tev {

struct AtlasRect {
    i32 x = 0;
    i32 y = 0;
    i32 width = 0;
    i32 height = 0;
};

struct AtlasPage {
    ResHandle<Texture> texture;
    std::map<std::string, AtlasRect> sprites;
};

class TextureAtlas : public Resource {
public:
    // The text form; appends one page. False when the text does not start with "Texture"; a
    // malformed text throws the text stream's error.
    bool parse(Buffer& buffer);
    // The binary form; replaces every page. A cut or oversized file throws "unexpected end of
    // buffer.".
    bool read(Buffer& buffer);
    // The binary form of every page, as read takes it back; the content tools write atlases so.
    void write(Buffer& buffer) const;
    void add_page(AtlasPage page) { m_pages.push_back(std::move(page)); }
    // The first page holding the name wins; the outputs are untouched when none does.
    bool find(const std::string& name, ResHandle<Texture>& texture, AtlasRect& rect) const;

    void load_references() override;
    void enum_resources(const EnumCallback& callback) override;

    const std::vector<AtlasPage>& pages() const { return m_pages; }

private:
    std::vector<AtlasPage> m_pages;
};

// Loads atlases by extension: "res" text, "ta" binary.
class TextureAtlasLoader : public SimpleResLoader {
public:
    SharedPtr<Resource> load_from_file(const ResKey& key, const SharedPtr<ResFile>& file) override;
};

class AtlasIndex {
public:
    struct Entry {
        FilePath atlas;
        std::string filter;
    };

    AtlasIndex();
    ~AtlasIndex();

    // "ATLAS" <path> "FILTER" <expression> pairs up to the end token; the stream's errors pass on.
    bool read(Buffer& buffer);
    // The atlas of the first entry whose filter matches the whole name; a path without a folder
    // gets the given one. Filters are compiled when first reached and kept, so an invalid one throws
    // only for names no earlier entry matches.
    bool find(const FilePath& folder, const std::string& name, FilePath& atlas) const;

    const std::vector<Entry>& entries() const { return m_entries; }

private:
    struct Compiled;
    std::vector<Entry> m_entries;
    mutable std::vector<std::unique_ptr<Compiled>> m_compiled;
};

} // namespace tev

TEV_TYPE_NAME(tev::TextureAtlas, "class tev::TextureAtlas");
