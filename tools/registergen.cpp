// tev_registergen <program folder> <register file>: writes the program folder's resource register,
// run by the build after every generator. It lists, by resource type and in ResID order, every
// texture (outside atlas and font pages, which the atlases and fonts load themselves), sample,
// font and sprite file the folder holds that the game may load (the start-up logos, the halves of
// split pairs and the engine's test pictures aside), in the text the resource manager reads; music
// and ambience under the number that streams them.
// The root names the file without MANAGE, so the game only reads it.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/files.h"
#include "engine/base/registerall.h"
#include "engine/base/tstream.h"
#include "engine/render/font.h"
#include "engine/render/textureatlas.h"
#include "engine/res/registerfile.h"
#include "engine/res/res.h"
#include "engine/res/reshandledesc.h"
#include "engine/skin/skinatom.h"
#include "engine/sound/sound.h"
#include "engine/sprites/sprite.h"
#include "tools/genutil.h"

namespace {

namespace fs = std::filesystem;

// The registered type of a file, by its lower-case extension; empty for files not registered.
tev::StrCache type_of(const std::string& extension)
{
    using tev::rtti::TypeName;
    static const std::map<std::string, tev::StrCache> types = {
        {".png", TypeName<tev::Texture>::get()}, {".jpg", TypeName<tev::Texture>::get()},
        {".tga", TypeName<tev::Texture>::get()}, {".dds", TypeName<tev::Texture>::get()},
        {".ogg", TypeName<tev::Sample>::get()},  {".wav", TypeName<tev::Sample>::get()},
        {".fnt", TypeName<tev::Font>::get()},    {".spr", TypeName<tev::Sprite>::get()},
    };
    const auto it = types.find(extension);
    return it == types.end() ? tev::StrCache() : it->second;
}

// The resource names of the folder's files, sorted, with '/' separators.
std::vector<std::string> files_of(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            names.push_back(fs::relative(e.path(), folder).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

// The page textures the folder's atlases name, in both forms.
std::set<std::string> atlas_pages(const std::vector<std::string>& names)
{
    std::set<std::string> pages;
    for (const std::string& name : names) {
        const std::string extension = tev::FilePath(name).extension();
        if (extension != "res" && extension != "ta")
            continue;
        tev::TextureAtlas atlas;
        tev::FileBuffer buffer(name, tev::BM_READ);
        if (!(extension == "res" ? atlas.parse(buffer) : atlas.read(buffer)))
            throw std::runtime_error(name + ": not an atlas");
        for (const tev::AtlasPage& page : atlas.pages())
            pages.insert(page.texture.name().str());
    }
    return pages;
}

// The page textures the folder's fonts name: a font loads its page itself when it loads, so the
// page needs no preload (and no progress report) of its own.
std::set<std::string> font_pages(const std::vector<std::string>& names)
{
    std::set<std::string> pages;
    for (const std::string& name : names) {
        if (tev::FilePath(name).extension() != "fnt")
            continue;
        tev::Font font;
        tev::FileBuffer buffer(name, tev::BM_READ);
        tev::TStream s(&buffer);
        if (!font.parse(s))
            throw std::runtime_error(name + ": not a font");
        pages.insert(font.texture_handle().name().str());
    }
    return pages;
}

// The game plays music and ambience only streamed (number 1): a preload of them as whole samples
// would decode every loop in full for nothing.
int number_of(const tev::FilePath& path, const tev::StrCache& type)
{
    if (type != tev::rtti::TypeName<tev::Sample>::get())
        return 0;
    const std::string folder = "/" + path.str().substr(0, path.str().rfind('/') + 1);
    for (const char* streamed : {"/music/", "/ambience/", "/ambient/"})
        if (folder.find(streamed) != std::string::npos)
            return 1;
    return 0;
}

// Files the build writes that the game never loads: the bitmap readers' test pictures, a size of
// the font set no skin uses and a talk picture no talk shows. Each would cost the start-up a
// preload and a progress report; the tests read them as files.
bool unused_by_the_game(const std::string& name)
{
    for (const char* prefix : {"data/bitmaps/", "data/fonts/sans_28.", "talks/elder.spr"})
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// The colour and alpha halves of a split pair ("x_rgb.jpg" beside "x_a.png"): the texture loader
// reads them itself, under its own numbers, when "x.png" is asked for. Registered alone they
// would be preloaded as two textures nothing uses.
bool split_pair_part(const std::string& name, const std::set<std::string>& names)
{
    const auto ends = [&name](const std::string& tail) {
        return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (ends("_rgb.jpg"))
        return names.count(name.substr(0, name.size() - 8) + "_a.png") != 0;
    if (ends("_a.png"))
        return names.count(name.substr(0, name.size() - 6) + "_rgb.jpg") != 0;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    return tev::tools::run_main("tev_registergen", [&] {
        if (argc != 3)
            throw std::runtime_error("usage: tev_registergen <program folder> <register file>");
        using B = tev::RegistrationBlock;
        static const tev::BlockEntry blocks[] = {
            {B::skin, &tev::register_skin_types},
            {B::resources, &tev::register_resource_types},
            {B::render, &tev::register_render_types},
        };
        tev::run_blocks(blocks);
        fs::current_path(argv[1]);
        const std::vector<std::string> names = files_of(".");
        std::set<std::string> pages = atlas_pages(names);
        pages.merge(font_pages(names));
        const std::set<std::string> all(names.begin(), names.end());
        tev::Res::Registry registry;
        for (const std::string& name : names) {
            const tev::FilePath path(name);
            const tev::StrCache type = type_of("." + path.extension());
            // The logos are shown once at start and dropped: no group preloads them.
            if (!type.empty() && !pages.count(path.str()) && path.str().rfind("iface/logo/", 0) != 0 &&
                !unused_by_the_game(path.str()) && !split_pair_part(path.str(), all))
                registry[type].insert(tev::ResID(path, number_of(path, type)));
        }
        tev::FileBuffer buffer(tev::FilePath(argv[2]).str(), tev::BM_CREATE | tev::BM_WRITE);
        {
            tev::TStream s(&buffer);
            tev::write_register(s, registry);
        }
        buffer.commit();
    });
}
