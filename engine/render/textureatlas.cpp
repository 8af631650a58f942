/*
 * Fills a list of atlas pages from text or binary data, writes them back as binary and looks
 * sprite names up in them; a second class picks an atlas path for a name by regular expressions.
 * The loader chooses the reader by the key's extension and returns an atlas whose page handles
 * carry only identities, which load_references resolves afterwards. Both readers key sprites by
 * normalised path text, so lookups need names in that form. The index keeps a cache of compiled
 * filters parallel to its entries: reading clears it and lookups fill it.
 */
#include "engine/render/textureatlas.h"

#include <boost/regex.hpp>

#include "engine/base/stream.h"
#include "engine/base/tstream.h"

namespace tev {

namespace {

// Page textures are asked with bit 4 set, so loading one never searches the atlases again.
constexpr i32 k_page_number = 16;

u32 bytes_left(Buffer& b)
{
    const u32 size = b.size();
    const u32 pos = b.seek(0, SO_CURRENT);
    // A position at or past the end gives 0, as the unsigned subtraction would otherwise wrap to a
    // huge count.
    return pos < size ? size - pos : 0;
}

// A count is refused before anything is sized by it when its smallest items cannot fit.
void check_count(BStream& s, u32 count, u32 min_item)
{
    // The product is taken in 64 bits: 0x40000000 items of 20 bytes would wrap to 0 in 32 bits and
    // pass.
    if (u64(count) * min_item > bytes_left(*s.buffer()))
        s.error("unexpected end of buffer.");
}

} // namespace

bool TextureAtlas::parse(Buffer& buffer)
{
    TStream s(&buffer);
    s.check_eof();
    if (!s.is("Texture"))
        return false;
    s.next_token();
    s.read_token(); // the texture's own name
    s.expect("{");
    s.expect("filename");
    s.expect("=");
    FilePath file;
    s >> file;
    s.expect("resgroup");
    s.expect("=");
    s.read_token();
    s.expect("}");

    AtlasPage page;
    page.texture.set_id(ResID(file, k_page_number));
    while (!s.at_end_marker()) {
        s.expect("Sprite");
        FilePath name;
        s >> name;
        s.expect("{");
        s.expect("texture");
        s.expect("=");
        s.read_token();
        s.expect("rect");
        s.expect("=");
        AtlasRect r;
        s >> r.x;
        s.expect(",");
        s >> r.y;
        s.expect(",");
        s >> r.width;
        s.expect(",");
        s >> r.height;
        s.expect("resgroup");
        s.expect("=");
        s.read_token();
        s.expect("}");
        // A sprite name given twice keeps its last rectangle.
        page.sprites[name.str()] = r;
    }
    // The page joins the atlas only here, so a text that throws halfway leaves the pages as they
    // were.
    m_pages.push_back(std::move(page));
    return true;
}

bool TextureAtlas::read(Buffer& buffer)
{
    BStream s(&buffer);
    u32 page_count = 0;
    s >> page_count;
    // The smallest page is 14 bytes: two version bytes, the length of an empty texture name, the
    // number and the entry count. With 30 bytes left, a count of 2 passes and 3 is refused.
    check_count(s, page_count, 2 + 4 + 4 + 4);
    std::vector<AtlasPage> pages(page_count);
    for (AtlasPage& page : pages) {
        u8 handle_version = 0;
        u8 id_version = 0;
        s >> handle_version >> id_version;
        std::string texture;
        i32 number = 0;
        s >> texture >> number;
        page.texture.set_id(ResID(FilePath::raw(texture), number));
        u32 entries = 0;
        s >> entries;
        // An entry takes at least 20 bytes: the length of an empty name and four 4-byte rectangle
        // fields.
        check_count(s, entries, 4 + 16);
        for (u32 i = 0; i < entries; ++i) {
            std::string name;
            s >> name;
            AtlasRect r;
            s >> r.x >> r.y >> r.width >> r.height;
            // Names are normalised as the text form's are, so one lookup serves both forms.
            page.sprites[FilePath(name).str()] = r;
        }
    }
    // The pages were built aside, so a throw above leaves the atlas with its old ones.
    m_pages = std::move(pages);
    return true;
}

void TextureAtlas::write(Buffer& buffer) const
{
    BStream s(&buffer);
    s << u32(m_pages.size());
    for (const AtlasPage& page : m_pages) {
        // The two zeros fill the version bytes, which read takes in and does not use.
        s << u8(0) << u8(0) << page.texture.id().name.str() << page.texture.id().number;
        s << u32(page.sprites.size());
        for (const auto& [name, r] : page.sprites)
            s << name << r.x << r.y << r.width << r.height;
    }
}

bool TextureAtlas::find(const std::string& name, ResHandle<Texture>& texture, AtlasRect& rect) const
{
    for (const AtlasPage& page : m_pages) {
        auto it = page.sprites.find(name);
        if (it != page.sprites.end()) {
            texture = page.texture;
            rect = it->second;
            return true;
        }
    }
    return false;
}

void TextureAtlas::load_references()
{
    for (AtlasPage& page : m_pages)
        page.texture.resolve();
}

void TextureAtlas::enum_resources(const EnumCallback& callback)
{
    for (AtlasPage& page : m_pages)
        callback(page.texture);
}

SharedPtr<Resource> TextureAtlasLoader::load_from_file(const ResKey& key, const SharedPtr<ResFile>& file)
{
    if (!file || !file->buffer)
        return {};
    const std::string ext = key_extension(key);
    SharedPtr<TextureAtlas> atlas(new TextureAtlas);
    if (ext == "ta") {
        if (!atlas->read(*file->buffer))
            return {};
    } else if (ext == "res") {
        if (!atlas->parse(*file->buffer))
            return {};
    } else {
        return {};
    }
    return atlas;
}

struct AtlasIndex::Compiled {
    boost::regex expression;
};

AtlasIndex::AtlasIndex() = default;
AtlasIndex::~AtlasIndex() = default;

bool AtlasIndex::read(Buffer& buffer)
{
    TStream s(&buffer);
    m_entries.clear();
    m_compiled.clear();
    while (!s.at_end_marker()) {
        Entry e;
        s.expect("ATLAS");
        s >> e.atlas;
        s.expect("FILTER");
        e.filter = s.read_token();
        m_entries.push_back(std::move(e));
    }
    return true;
}

bool AtlasIndex::find(const FilePath& folder, const std::string& name, FilePath& atlas) const
{
    // Gives each entry a slot, empty until its filter is compiled; slots filled by earlier calls
    // stay.
    m_compiled.resize(m_entries.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (!m_compiled[i]) {
            // Compiled once, when first reached; a bad filter throws boost's error from here.
            auto c = std::make_unique<Compiled>();
            c->expression.assign(m_entries[i].filter, boost::regex::perl);
            m_compiled[i] = std::move(c);
        }
        bool matched;
        try {
            // The filter must cover the whole name: "ui/.*" matches "ui/ok.png", while "ui/" alone
            // does not.
            matched = boost::regex_match(name, m_compiled[i]->expression);
        } catch (const boost::regex_error&) {
            // regex_error is itself a runtime_error, so it is passed on here before the next
            // handler could wrap it again.
            throw;
        } catch (const std::runtime_error& e) {
            // A filter whose matching runs past boost's bounds (nested quantifiers that backtrack
            // without end) is as unusable as one that does not compile, and fails the same way.
            throw boost::regex_error(e.what(), boost::regex_constants::error_complexity);
        }
        if (matched) {
            atlas = m_entries[i].atlas;
            // The folder is joined as plain text and must bring its own slash: "ui/" and "main.ta"
            // give "ui/main.ta".
            if (atlas.directory().empty())
                atlas = FilePath(folder.str() + atlas.str());
            return true;
        }
    }
    return false;
}

} // namespace tev
