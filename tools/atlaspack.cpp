// tev_atlaspack <program folder> <keep folder> <page list>: packs the generated pictures named by
// the page list into atlas pages, so sprites drawn together share one texture and one batch.
//
// The page list (tools/atlas/pages.txt) is lines of "page <name>" followed by picture patterns: a
// folder of the program folder and a file name with * and ?, so a picture a generator adds to a
// listed folder joins its page without a change here. Each picture is moved out of the program
// folder into the keep folder (the texture loader takes a file of the asked name before any
// atlas), packed with a 2-pixel rim that repeats what the picture's own texture would sample
// beyond its edge, and found again by its own name through the atlas index ("default.tah") that
// is written into its folder. The pages' images are data/pages/<name>.png; the one atlas is
// data/pages/pages.ta, written by the engine's own atlas writer. Pages follow the list's order;
// pictures within a page are sorted by name, so the same inputs give the same bytes.
#include <stb/stb_image.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/render/textureatlas.h"
#include "tools/genutil.h"

namespace {

namespace fs = std::filesystem;
using namespace tev;
using namespace tev::tools;

constexpr int kRim = 2;
constexpr int kMaxSide = 2048;
const std::string kPageFolder = "data/pages/";

struct Pattern {
    std::string folder; // relative, ends in '/'
    std::string name; // with * and ?
};

struct PageSpec {
    std::string name;
    std::vector<Pattern> patterns;
};

bool glob_match(const char* p, const char* s)
{
    if (*p == '\0')
        return *s == '\0';
    if (*p == '*')
        return glob_match(p + 1, s) || (*s != '\0' && glob_match(p, s + 1));
    return *s != '\0' && (*p == '?' || *p == *s) && glob_match(p + 1, s + 1);
}

std::vector<PageSpec> read_list(const fs::path& file)
{
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::vector<PageSpec> pages;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first.rfind("//", 0) == 0)
            continue;
        const std::string where = file.filename().string() + ":" + std::to_string(number) + ": ";
        if (first == "page") {
            std::string name;
            if (!(words >> name) || name.find_first_of("/\\.") != std::string::npos)
                throw std::runtime_error(where + "a page needs a plain name");
            pages.push_back({name, {}});
            continue;
        }
        const std::size_t slash = first.rfind('/');
        if (pages.empty() || slash == std::string::npos || first.find("..") != std::string::npos || first[0] == '/' ||
            first.find_first_of("*?") < slash)
            throw std::runtime_error(where + "expected a page or a picture pattern folder/name, got \"" + first + "\"");
        if (first.rfind("data/atlas/", 0) == 0 || first.rfind(kPageFolder, 0) == 0)
            throw std::runtime_error(where + "pictures of the atlas folders are packed already");
        pages.back().patterns.push_back({first.substr(0, slash + 1), first.substr(slash + 1)});
    }
    return pages;
}

struct Picture {
    std::string name; // the resource name the game asks for
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

Picture load_picture(const fs::path& file, const std::string& name)
{
    int w = 0, h = 0, n = 0;
    stbi_uc* data = stbi_load(file.string().c_str(), &w, &h, &n, 4);
    if (!data)
        throw std::runtime_error("cannot decode " + file.string());
    Picture p{name, w, h, std::vector<std::uint8_t>(data, data + std::size_t(w) * h * 4)};
    stbi_image_free(data);
    if (w > kMaxSide - 2 * kRim || h > kMaxSide - 2 * kRim)
        throw std::runtime_error(name + " is too big for a page");
    return p;
}

// The pictures of a page: new ones in the program folder move to the keep folder first; what
// the keep folder holds for the patterns is the page.
std::vector<Picture> gather(const fs::path& root, const fs::path& keep, const PageSpec& page,
                            std::map<std::string, std::vector<std::string>>& by_folder)
{
    std::map<std::string, fs::path> found;
    for (const Pattern& pat : page.patterns) {
        const fs::path from = root / pat.folder;
        const fs::path to = keep / pat.folder;
        if (fs::is_directory(from)) {
            for (const fs::directory_entry& e : fs::directory_iterator(from)) {
                const std::string file = e.path().filename().string();
                if (e.is_regular_file() && file != "default.tah" && glob_match(pat.name.c_str(), file.c_str())) {
                    fs::create_directories(to);
                    fs::rename(e.path(), to / file);
                }
            }
        }
        if (!fs::is_directory(to))
            continue;
        for (const fs::directory_entry& e : fs::directory_iterator(to)) {
            const std::string file = e.path().filename().string();
            if (e.is_regular_file() && glob_match(pat.name.c_str(), file.c_str()))
                found.emplace(pat.folder + file, e.path());
        }
    }
    std::vector<Picture> pictures;
    for (const auto& [name, file] : found) {
        pictures.push_back(load_picture(file, name));
        const std::size_t slash = name.rfind('/');
        by_folder[name.substr(0, slash + 1)].push_back(name.substr(slash + 1));
    }
    return pictures;
}

// The picture at (x, y) inside its rim. Where the picture's own texture would clamp (a side at a
// power of two) the rim repeats the edge; beyond a padded side it holds the padding (clear, or
// opaque black for an opaque picture), as the picture's own texture does.
void place(Canvas& page, const Picture& p, int x, int y)
{
    const auto pow2 = [](int v) { return v > 0 && (v & (v - 1)) == 0; };
    bool opaque = true;
    for (std::size_t i = 3; i < p.rgba.size(); i += 4)
        opaque = opaque && p.rgba[i] == 255;
    const Rgba pad = opaque ? Rgba{0, 0, 0, 255} : Rgba{};
    const bool clamp_right = pow2(p.width);
    const bool clamp_bottom = pow2(p.height);
    for (int j = -kRim; j < p.height + kRim; ++j) {
        for (int i = -kRim; i < p.width + kRim; ++i) {
            if ((i >= p.width && !clamp_right) || (j >= p.height && !clamp_bottom)) {
                page.set(x + i, y + j, pad);
                continue;
            }
            const std::size_t at =
                (std::size_t(std::clamp(j, 0, p.height - 1)) * p.width + std::clamp(i, 0, p.width - 1)) * 4;
            page.set(x + i, y + j, Rgba{p.rgba[at], p.rgba[at + 1], p.rgba[at + 2], p.rgba[at + 3]});
        }
    }
}

// A name as a regular expression that matches only itself; the index's quoted text takes no
// backslashes, so other characters stand in brackets.
std::string escaped(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '/' || c == '-')
            out += c;
        else if (c == '"' || c == '\\' || c == ']' || c == '^')
            throw std::runtime_error("a picture name holds '" + std::string(1, c) + "': " + s);
        else
            out += std::string("[") + c + "]";
    }
    return out;
}

// Kept pictures that the list no longer names go back to the program folder as files.
void return_unlisted(const fs::path& root, const fs::path& keep, const std::vector<PageSpec>& specs)
{
    if (!fs::is_directory(keep))
        return;
    std::vector<fs::path> back;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(keep)) {
        if (!e.is_regular_file())
            continue;
        const std::string name = fs::relative(e.path(), keep).generic_string();
        const std::size_t slash = name.rfind('/');
        const std::string folder = name.substr(0, slash + 1);
        const std::string file = name.substr(slash + 1);
        bool listed = false;
        for (const PageSpec& spec : specs)
            for (const Pattern& pat : spec.patterns)
                listed = listed || (pat.folder == folder && glob_match(pat.name.c_str(), file.c_str()));
        if (!listed)
            back.push_back(e.path());
    }
    for (const fs::path& file : back) {
        const fs::path to = root / fs::relative(file, keep);
        fs::create_directories(to.parent_path());
        fs::rename(file, to);
    }
}

void run(const fs::path& root, const fs::path& keep, const fs::path& list)
{
    const std::vector<PageSpec> specs = read_list(list);
    return_unlisted(root, keep, specs);
    std::map<std::string, std::vector<std::string>> by_folder;
    TextureAtlas atlas;
    for (const PageSpec& spec : specs) {
        std::vector<Picture> pictures = gather(root, keep, spec, by_folder);
        if (pictures.empty())
            continue;
        std::vector<PackBox> boxes;
        for (const Picture& p : pictures)
            boxes.push_back({p.width + 2 * kRim, p.height + 2 * kRim, 0, 0});
        int w = 0, h = 0;
        if (!pack(boxes, 0, kMaxSide, w, h))
            throw std::runtime_error("the pictures of page " + spec.name + " do not fit a page");
        Canvas canvas(w, h);
        AtlasPage page;
        const std::string image = kPageFolder + spec.name + ".png";
        page.texture.set_id(ResID(FilePath::raw(image), 16));
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const int x = boxes[i].x + kRim;
            const int y = boxes[i].y + kRim;
            place(canvas, pictures[i], x, y);
            page.sprites[pictures[i].name] = AtlasRect{x, y, pictures[i].width, pictures[i].height};
        }
        write_file(root, image, encode_png(canvas));
        atlas.add_page(std::move(page));
    }
    // Pages of an earlier list go.
    if (fs::is_directory(root / kPageFolder)) {
        for (const fs::directory_entry& e : fs::directory_iterator(root / kPageFolder)) {
            const std::string name = kPageFolder + e.path().filename().string();
            bool current = e.path().extension() != ".png";
            for (const AtlasPage& page : atlas.pages())
                current = current || page.texture.id().name.str() == name;
            if (!current)
                fs::remove(e.path());
        }
    }
    MemBuffer bytes;
    atlas.write(bytes);
    write_file(root, kPageFolder + "pages.ta", Bytes(bytes.data().begin(), bytes.data().end()));
    // One index per folder: its packed pictures by their exact names.
    for (auto& [folder, files] : by_folder) {
        std::string filter;
        for (const std::string& f : files)
            filter += (filter.empty() ? "" : "|") + escaped(f);
        write_file(root, folder + "default.tah",
                   crlf({"ATLAS \"" + kPageFolder + "pages.ta\"", "FILTER \"" + escaped(folder) + "(" + filter + ")\"",
                         "#EOF#"}));
    }
}

} // namespace

int main(int argc, char** argv)
{
    return run_main("tev_atlaspack", [&] {
        if (argc != 4)
            throw std::runtime_error("usage: tev_atlaspack <program folder> <keep folder> <page list>");
        run(argv[1], argv[2], argv[3]);
    });
}
