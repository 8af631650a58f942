/*
 * Turns authored documents into sprite files in three stages: a document is merged into the live
 * skin, each tagged node is built into a sprite tree, and the finished trees are serialised and
 * written. A document must be attached before its nodes are built, because a node is looked up by
 * its path in the skin. Bad input is reported by throwing, with the file, node or name at fault in
 * the message.
 */
#include "tools/spritefiles.h"

#include <set>
#include <sstream>
#include <stdexcept>

#include "engine/base/buffer.h"
#include "engine/base/files.h"
#include "engine/base/rtti.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinnode.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/spritelogic.h"

namespace tev::tools {

namespace {

const StrCache& sprite_file_tag()
{
    static const StrCache k("sprite_file");
    return k;
}

// A state field of the "logic" node: width and shift keep inside the 32-bit word, and no more
// value names than the width can hold.
SpriteLogic::EventEntry read_state_field(SkinPath& path, StrCache name)
{
    static const StrCache k_width("width");
    static const StrCache k_shift("shift");
    static const StrCache k_values("values");
    // Extends the path by the field's name for this scope, so the reads below and the error texts
    // refer to the field itself.
    SkinKey key(path, name);
    SpriteLogic::EventEntry field;
    field.name = name;
    read_skin_child(path, k_width, field.width);
    read_skin_child(path, k_shift, field.shift);
    // Width 1 at shift 31 just fits; width 8 at shift 25 would end at bit 33 and is refused.
    if (field.width < 1 || field.shift < 0 || field.width + field.shift > 32)
        throw std::runtime_error(path.str() + ": the field lies outside the 32-bit state word");
    if (skin_node_exists(path + k_values, true)) {
        std::string text;
        read_skin_child(path, k_values, text);
        std::istringstream words(text);
        for (std::string word; words >> word;)
            field.value_names.emplace_back(word);
        // A field of width 3 holds 0 to 7, so eight names pass and a ninth fails. From width 31 up
        // the limit is beyond any real list, and the shift is not evaluated.
        if (field.width < 31 && field.value_names.size() > (std::size_t(1) << field.width))
            throw std::runtime_error(path.str() + ": more value names than the field's values");
    }
    return field;
}

} // namespace

std::vector<SkinPath> attach_tools_document(const std::filesystem::path& file)
{
    Skin* skin = Skin::instance();
    if (!skin)
        throw std::runtime_error("no skin service");
    SkinDocument document;
    {
        FileBuffer buffer(file.string(), BM_READ);
        if (buffer.size() > k_max_file_size)
            throw std::runtime_error(file.string() + ": the file is too large");
        TStream s(&buffer);
        document.read_text(s);
    }
    document.load_references();
    std::vector<SkinPath> paths;
    // Every top-level node is checked, tagged or not, before the merge below, so a clash stops the
    // document before any of it is merged. Nodes from a document attached earlier count as the
    // skin's own by then.
    for (const auto& [id, node] : document.root()->children()) {
        if (skin->root().find_child(id) != skin->root().children().end())
            throw std::runtime_error(file.string() + ": \"" + id.str() + "\" is already a node of the skin");
        // Untagged nodes yield no path but are still merged, so other nodes can derive from them.
        if (node->tags().count(sprite_file_tag())) {
            SkinPath path;
            path.push_back(id);
            paths.push_back(path);
        }
    }
    skin->root().merge(*document.root());
    return paths;
}

SpriteFile sprite_file_from_node(const SkinPath& path)
{
    static const StrCache k_file("file");
    static const StrCache k_logic("logic");
    // A working copy that the reads and SkinKey can change, while the original path stays as it is
    // for the messages.
    SkinPath p(path);
    SpriteFile out;
    read_skin_child(p, k_file, out.name);
    const FilePath name(out.name);
    // The name later becomes a path to write to, so "data/field/head.spr" passes while
    // "../head.spr" is refused.
    if (name.empty() || name.is_absolute() || name.has_parent_reference() || name.extension() != "spr")
        throw std::runtime_error(path.str() + ": \"" + out.name +
                                 "\" is no sprite file name (.spr) inside the program folder");
    // Keeps FilePath's spelling of the name, which is what write_sprite_files compares for
    // duplicates.
    out.name = name.str();
    out.sprite = SharedPtr<Sprite>(create_sprite<Sprite>(path));
    if (!out.sprite)
        throw std::runtime_error(path.str() + ": the node makes no sprite");
    // The sprites picked by themselves (pick mode 2), such as a location's zones: a braced list of
    // names, each found in the tree.
    static const StrCache k_picked("picked");
    if (skin_node_exists(p + k_picked)) {
        std::string list;
        read_skin_child(p, k_picked, list);
        std::istringstream names(list);
        for (std::string n; names >> n;) {
            // The list is split at white space, so braces must stand apart: "{ door lamp }" gives
            // door and lamp, but "{door" would be looked up as a name.
            if (n == "{" || n == "}")
                continue;
            Sprite* picked = out.sprite->find(StrCache(n), false);
            if (!picked)
                throw std::runtime_error(path.str() + ": no sprite \"" + n + "\" to pick");
            picked->set_pick_mode(2);
        }
    }
    if (skin_node_exists(p + k_logic)) {
        // From here to the end of the block p is the logic node, so its child ids are the field
        // names.
        SkinKey key(p, k_logic);
        std::vector<StrCache> ids;
        skin_child_ids(p, ids);
        // A reference to the sprite's own table, so the fields land in the sprite directly, in the
        // order the ids are listed.
        std::vector<SpriteLogic::EventEntry>& fields = out.sprite->logic_for_edit()->events();
        for (const StrCache& id : ids)
            fields.push_back(read_state_field(p, id));
    }
    return out;
}

std::vector<u8> sprite_bytes(const SharedPtr<Sprite>& sprite)
{
    MemBuffer buffer;
    {
        BStream s(&buffer);
        write_shared(s, sprite);
    }
    return buffer.data();
}

void write_sprite_files(const std::vector<SpriteFile>& files)
{
    // First pass: every sprite is serialised in memory, so a repeated name or a sprite that fails
    // to serialise stops the run before any file is created.
    std::set<std::string> names;
    std::vector<std::vector<u8>> images;
    for (const SpriteFile& f : files) {
        if (!names.insert(f.name).second)
            throw std::runtime_error("\"" + f.name + "\" is made by two nodes");
        images.push_back(sprite_bytes(f.sprite));
    }
    // Second pass: files are committed one by one, so a failure here leaves the earlier ones
    // already replaced.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::filesystem::path target(files[i].name);
        std::filesystem::create_directories(target.parent_path());
        FileBuffer buffer(files[i].name, BM_CREATE | BM_WRITE);
        const std::vector<u8>& bytes = images[i];
        // A short write throws before the commit, so the target keeps its old contents.
        if (!bytes.empty() && buffer.write(bytes.data(), u32(bytes.size())) != bytes.size())
            throw std::runtime_error("Stream " + buffer.name() + ": unable to write.");
        buffer.commit();
    }
}

} // namespace tev::tools
