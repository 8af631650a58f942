#pragma once

// Objects configured from the skin (services, windows, sprites, controllers, controls, frames,
// field items, game tables) read themselves from one skin node: SkinIO::load gets the node's path,
// reads each key as a typed value from the child node named after it, and may walk the node's
// children. Every key read must exist, directly or through node inheritance: the readers keep no
// defaults, the skin documents' base nodes do. Optional keys are tested with skin_node_exists
// first.
//
// The loading pattern:
//
//     void Panel::load(const SkinPath& path)
//     {
//         Control::load(path);                 // the base's keys first
//         SkinPath p(path);                    // one copy; keys are pushed and popped on it
//         static const StrCache k_size("size");
//         read_skin_child(p, k_size, m_size);  // "node not found [<path>.size]" when missing
//         static const StrCache k_tip("tip");
//         if (skin_node_exists(p + k_tip, true))
//             read_skin_child(p, k_tip, m_tip);
//     }

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/base/enumdesc.h"
#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "engine/base/storage.h"
#include "engine/base/strcache.h"
#include "engine/base/tstream.h"
#include "engine/res/reshandle.h"
#include "engine/skin/skinatom.h"
#include "engine/skin/skinobject.h"
#include "engine/skin/skinpath.h"

namespace tev {

// Pushes a key onto a path for its own life, so the path holds the same ids again afterwards,
// also when a read between fails.
class SkinKey {
public:
    SkinKey(SkinPath& path, StrCache key) : m_path(path) { m_path.push_back(key); }
    ~SkinKey() { m_path.pop_back(); }
    SkinKey(const SkinKey&) = delete;
    SkinKey& operator=(const SkinKey&) = delete;

private:
    SkinPath& m_path;
};

// The value text of the node at the path, evaluated, not tokenized. Fails with the skin service's
// "node not found [<path>]" (and without a skin service); out is then unchanged.
void read_skin_text(const SkinPath& path, std::string& out);

// As read_skin_text, except that a node whose value is a plain constant hands out its atom (out is
// then untouched); null when the text was read into out.
const ConstantAtom* read_skin_constant(const SkinPath& path, std::string& out);

// True when the skin has a node at the path; with need_value only a node with a value (its own or
// inherited) counts. False without a skin service.
bool skin_node_exists(const SkinPath& path, bool need_value = false);

// Appends the child ids of the node at the path, inherited ones included, each once, in the
// skin's enumeration order; with a tag, only children carrying it. Nothing without a skin service.
void skin_child_ids(const SkinPath& path, std::vector<StrCache>& out, const std::string& tag = std::string());

// How an object held by SharedPtr<T> is made from a skin node that gives it no text: a library
// whose objects skin values describe that way specialises it with
//     static T* make(const SkinPath& path); // a new object owned by the caller, or null
// (the sprite tree does, in engine/sprites/sprite.h). Reading a SharedPtr of any other type fails
// to compile.
template <class T>
struct SkinValueMaker;

namespace skin_detail {

template <class T>
struct is_shared_ptr : std::false_type {};
template <class U>
struct is_shared_ptr<SharedPtr<U>> : std::true_type {};

template <class T>
struct is_handle_list : std::false_type {};
template <class H>
struct is_handle_list<std::vector<H>> : std::is_base_of<ResHandleBase, H> {};

template <class T>
void read_text_value(TStream& s, T& out)
{
    if constexpr (std::is_array_v<T>) {
        read_text_array(s, out);
    } else if constexpr (std::is_base_of_v<TextIO, T>) {
        static_cast<TextIO&>(out).read(s);
    } else if constexpr (requires { s >> out; }) {
        s >> out;
    } else if constexpr (std::is_enum_v<T>) {
        rtti::read_enum(s, out);
    } else {
        static_assert(std::is_enum_v<T>, "the type has no text reader");
    }
}

// Value types whose text readers use nothing but the text and set the whole value, so that what a
// constant parses to can be kept with it and handed out again.
template <class T>
inline constexpr bool parse_is_kept =
    std::is_trivially_copyable_v<T> && sizeof(T) <= ConstantAtom::max_parsed_size &&
    (std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, Vector2<int>> ||
     std::is_same_v<T, Vector2<float>> || std::is_same_v<T, Color> || std::is_same_v<T, Color3> ||
     std::is_same_v<T, Rect<int>> || std::is_same_v<T, Rect<float>>);

// One address per kept type.
template <class T>
inline constexpr char parse_tag = 0;

template <class T>
void read_kept_value(const SkinPath& path, T& out)
{
    std::string text;
    const ConstantAtom* constant = read_skin_constant(path, text);
    if (const void* kept = constant ? constant->parsed(&parse_tag<T>) : nullptr) {
        std::memcpy(&out, kept, sizeof(T));
        return;
    }
    StringStream s(constant ? constant->text() : text);
    read_text_value(s.stream(), out);
    if (constant)
        constant->keep_parsed(&parse_tag<T>, &out, sizeof(T));
}

} // namespace skin_detail

// Reads the value of the node at the path into out:
// - std::string: the whole text; StrCache: the whole text interned (not tokenized);
// - a resource handle: the whole text as a file name; a name other than the handle's releases
//   the handle and takes the name (the resource loads when the handle is used);
// - a std::vector of resource handles: the node's children, each a file name, in order;
// - SharedPtr<T> (a Sprite, a TextSprite): no text: SkinValueMaker<T>::make of the node, taken when
//   it differs from the object held;
// - anything else through a text stream over the text: a fixed-size array in its fixed-array form,
//   a TextIO object through its read, otherwise the type's operator>> (int, float, bool, Color,
//   Color3, Vector2, lists ...) or, for a registered enumeration without one, its names. Tokens
//   after those the reader takes are ignored.
// A missing key fails with "node not found [<path>]"; a text the reader cannot parse fails as that
// reader fails (mostly the text stream's error).
template <class T>
void read_skin_value(const SkinPath& path, T& out)
{
    if constexpr (std::is_same_v<T, std::string>) {
        read_skin_text(path, out);
    } else if constexpr (std::is_same_v<T, StrCache>) {
        std::string text;
        read_skin_text(path, text);
        out = StrCache(text);
    } else if constexpr (std::is_base_of_v<ResHandleBase, T>) {
        std::string text;
        read_skin_text(path, text);
        static_cast<ResHandleBase&>(out).set_name(FilePath(text));
    } else if constexpr (skin_detail::is_handle_list<T>::value) {
        // The node's children, each a file name, in the skin's order.
        if (!skin_node_exists(path)) {
            std::string missing;
            read_skin_text(path, missing);
        }
        std::vector<StrCache> ids;
        skin_child_ids(path, ids);
        T list;
        list.reserve(ids.size());
        for (const StrCache& id : ids) {
            typename T::value_type handle{""};
            read_skin_value(path + id, handle);
            list.push_back(std::move(handle));
        }
        out = std::move(list);
    } else if constexpr (skin_detail::is_shared_ptr<T>::value) {
        using U = typename T::element_type;
        U* made = SkinValueMaker<U>::make(path);
        if (made != out.get())
            out = T(made);
    } else if constexpr (skin_detail::parse_is_kept<T>) {
        skin_detail::read_kept_value(path, out);
    } else {
        std::string text;
        read_skin_text(path, text);
        StringStream s(text);
        skin_detail::read_text_value(s.stream(), out);
    }
}

// Reads the key's child of the path: pushes the key, reads, pops it again (also on failure).
template <class T>
void read_skin_child(SkinPath& path, StrCache key, T& out)
{
    SkinKey guard(path, key);
    read_skin_value(path, out);
}

template <class T>
void read_skin_child(const SkinPath& path, StrCache key, T& out)
{
    read_skin_value(path + key, out);
}

// Walks the child ids of a node as skin_child_ids lists them, all taken when it is made. While
// valid, its path is the parent path followed by the current id: the loop body reads the child's
// keys on it (SkinKey) or hands it to a child object's load. At the end, and for a node without
// (matching) children or no node at all, the path is the parent path.
class SkinChildIterator {
public:
    explicit SkinChildIterator(const SkinPath& path, const std::string& tag = std::string());
    SkinChildIterator(const SkinPath& path, const char* tag) : SkinChildIterator(path, std::string(tag ? tag : "")) {}
    SkinChildIterator(const SkinPath& path, StrCache tag) : SkinChildIterator(path, tag.str()) {}

    bool valid() const { return m_index < m_ids.size(); }
    // The current id; the empty id when not valid.
    StrCache id() const { return valid() ? m_ids[m_index] : StrCache(); }
    void next();

    const SkinPath& path() const { return m_path; }
    SkinPath& path() { return m_path; }
    const std::vector<StrCache>& ids() const { return m_ids; }

private:
    SkinPath m_path;
    std::vector<StrCache> m_ids;
    std::size_t m_index = 0;
};

} // namespace tev
