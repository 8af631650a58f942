#pragma once

// The skin tree: nodes with an optional value, ordered named children, parent paths (inheritance),
// directives run when their document is loaded, and tags that select children. Lookups walk a path
// through own children and parents; the text and binary forms of nodes are here too.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/base/sharedptr.h"
#include "engine/base/storage.h"
#include "engine/base/strcache.h"
#include "engine/res/resource.h"
#include "engine/skin/skinatom.h"
#include "engine/skin/skinpath.h"

namespace tev {

class TStream;
class SkinNode;

// A node's value: one shared atom, or none. Copies share the atom.
class NodeValue : public BinaryIO, public TextIO {
public:
    NodeValue() = default;
    explicit NodeValue(SharedPtr<ValueAtom> atom) : m_atom(std::move(atom)) {}

    bool has_value() const { return static_cast<bool>(m_atom); }
    void clear() { m_atom = nullptr; }
    // Through fold_and_evaluate: a definition or constant call becomes a constant in this holder.
    // Fails (as the skin service reports) when there is no value.
    std::string evaluate(const SkinPath& context);

    const SharedPtr<ValueAtom>& atom() const { return m_atom; }
    void set_atom(SharedPtr<ValueAtom> atom) { m_atom = std::move(atom); }

    // Version 0, then the atom reference (-1 for none).
    void write(BStream& s) const override;
    void read(BStream& s) override;
    // The atom's text form; nothing without an atom.
    void write(TStream& s) const override;
    // ValueAtom::parse.
    void read(TStream& s) override;

private:
    SharedPtr<ValueAtom> m_atom;
};

// A set of search states (node, path, index), each kept as the words of its node, index and path
// ids. Its storage is kept over resets, so a search that meets a few states allocates nothing.
class SearchStateSet {
public:
    bool contains(const std::uintptr_t* words, u32 size, u64 hash) const;
    void insert(const std::uintptr_t* words, u32 size, u64 hash);
    bool empty() const { return m_entries.empty(); }
    // Empties the set; storage a large search grew is let go, so later resets stay cheap.
    void reset();

private:
    struct Entry {
        u64 hash;
        u32 begin;
        u32 size;
    };
    bool equal(const Entry& e, const std::uintptr_t* words, u32 size, u64 hash) const
    {
        return e.hash == hash && e.size == size &&
               std::equal(words, words + size, m_words.begin() + e.begin);
    }
    void add_to_table(u32 entry);

    std::vector<std::uintptr_t> m_words;
    std::vector<Entry> m_entries;
    // Entry positions + 1 by hash (0 for a free slot), made once the set outgrows a short scan.
    std::vector<u32> m_table;
};

// Applied by a search to the nodes reached at the end of the path.
class SkinNodeFunctor {
public:
    SkinNodeFunctor();

    // True ends the whole search.
    virtual bool apply(SkinNode& node) = 0;
    // At every node, search the inherited part before the own children.
    virtual bool parents_first() = 0;

    // Search states met after an inheritance step and searched to the end without ending the
    // search. Inheritance can reach one state by many routes (a diamond at each of n levels makes
    // 2^n), and searching it again could only repeat what it gave. A state still open is not here,
    // so a cycle is still searched into and reported. Lookups made inside another search share one
    // set (see SkinNode::find).
    SearchStateSet m_own_finished;
    SearchStateSet* m_finished = &m_own_finished;
    // This search's states still open lie on one stack shared by all searches (searches nest, so
    // they open and close as a stack) from this position on.
    std::size_t m_open_base;

protected:
    ~SkinNodeFunctor() = default;
};

class FindNodeFunctor : public SkinNodeFunctor {
public:
    explicit FindNodeFunctor(bool need_value) : m_need_value(need_value) {}
    bool apply(SkinNode& node) override;
    bool parents_first() override { return false; }

    SkinNode* m_result = nullptr;
    bool m_need_value;
};

// Collects the child names of every node reached, each once, inherited ones first.
class EnumIDsFunctor : public SkinNodeFunctor {
public:
    EnumIDsFunctor(std::vector<StrCache>& out, StrCache filter)
        : m_out(out), m_filter(filter), m_use_filter(!filter.empty())
    {
    }
    bool apply(SkinNode& node) override;
    bool parents_first() override { return true; }

    std::set<StrCache> m_seen;
    std::vector<StrCache>& m_out;
    StrCache m_filter;
    bool m_use_filter;
};

// Final, because nodes come from a chunk pool sized for exactly this class.
class SkinNode final : public SharedObject, public TextIO {
public:
    // From the skin's chunk pool.
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    struct Child {
        StrCache name;
        SharedPtr<SkinNode> node;
    };
    using Children = std::vector<Child>;

    SkinNode() = default;
    // Shares the value's atom and the children; parent paths, directives and tags are copied.
    SkinNode(const SkinNode& other);
    SkinNode& operator=(const SkinNode& other);
    ~SkinNode() override = default;

    // Binary record (version 0, identity, value, children, parents, directives, tags).
    void write(BStream& s) const override;
    void read(BStream& s) override;
    // Runs one directive text ("uses <document>", "define <name> <text>").
    virtual void apply_directive(const std::string& text);
    // The text writers step back over indentation before a closing brace, so they need a buffer
    // that writes at its position (a memory or file buffer, not an appending string buffer).
    // The node body (tags, value, parent paths, block) / after clearing the node.
    void write(TStream& s) const override { write_text(s); }
    void read(TStream& s) override { read_text(s); }
    void write_text(TStream& s) const;
    void read_text(TStream& s);
    // The entries of a block: directives, then the children.
    void write_body(TStream& s) const;
    // Entries until "}" (not taken) or the end of the text.
    void read_children(TStream& s);

    // One search step: index ids of the path lead to this node.
    bool visit(const SkinPath& path, SkinNodeFunctor& functor, u32 index);
    bool visit_own(const SkinPath& path, SkinNodeFunctor& functor, u32 index);
    bool visit_parents(const SkinPath& path, SkinNodeFunctor& functor, u32 index);
    // The search from this node as the first index ids of the path reach it.
    SkinNode* find(const SkinPath& path, bool need_value, u32 index = 0);
    // Appends to out (not cleared) the child ids reachable at the path; a non-empty filter keeps
    // only children carrying that tag.
    void enum_ids(const SkinPath& path, std::vector<StrCache>& out, const std::string& filter);

    Children::iterator find_child(StrCache name);
    Children::const_iterator find_child(StrCache name) const;
    // Appends without checking for an existing name.
    void add_child(StrCache name, SharedPtr<SkinNode> node);
    // Merges the source into this node; a value given by both fails with "double value in node ".
    void merge(const SkinNode& source);
    // This node's directives, then its children's, depth first.
    void apply_directives();
    // Depth-first search for the target below this node; path receives the ids on the way.
    bool path_to(const SkinNode* target, SkinPath& path) const;

    std::string value_text(const SkinPath& context) { return m_value.evaluate(context); }
    // Clears value, children, parent paths, directives and tags.
    void clear();

    NodeValue& value() { return m_value; }
    const NodeValue& value() const { return m_value; }
    const Children& children() const { return m_children; }
    // The changeable forms make the node's room for parent paths, directives and tags; a reader
    // uses the const ones.
    const std::vector<SkinPath>& parents() const { return extras_or_none().parents; }
    std::vector<SkinPath>& parents() { return extras().parents; }
    const std::vector<std::string>& directives() const { return extras_or_none().directives; }
    std::vector<std::string>& directives() { return extras().directives; }
    const std::set<StrCache>& tags() const { return extras_or_none().tags; }
    std::set<StrCache>& tags() { return extras().tags; }

private:
    // Few nodes have any of these, and a document holds hundreds of thousands of nodes: kept
    // apart, they leave a node half the size, and a large tree is made through half the memory.
    struct Extras {
        std::vector<SkinPath> parents;
        std::vector<std::string> directives;
        std::set<StrCache> tags;
        // A large node's child positions by name (the first child of each name), made on its first
        // lookup: every lookup below a table of hundreds of children would otherwise walk it.
        std::unordered_map<StrCache, u32> child_index;
    };
    Extras& extras()
    {
        if (!m_extras)
            m_extras = std::make_unique<Extras>();
        return *m_extras;
    }
    const Extras& extras_or_none() const;
    // The position of the first child of the name, or m_children.size().
    std::size_t child_position(StrCache name) const;

    NodeValue m_value;
    Children m_children;
    // Mutable for the child index a lookup makes.
    mutable std::unique_ptr<Extras> m_extras;
};

// A skin document as a resource: the root of its tree. Its directives run when the resource
// manager loads its references, so the documents it uses are attached before it.
class SkinDocument : public Resource {
public:
    void load_references() override;

    // A new root read from the entries of the text; "spare data in skin document." when the text
    // does not end there.
    void read_text(TStream& s);
    // The root's entries.
    void write_text(TStream& s) const;
    // The root's object reference.
    void write(BStream& s) const;
    void read(BStream& s);

    const SharedPtr<SkinNode>& root() const { return m_root; }
    void set_root(SharedPtr<SkinNode> root) { m_root = std::move(root); }

private:
    SharedPtr<SkinNode> m_root;
};

// The path of the node below the skin root; the single id "unattached node" when it is not there.
SkinPath node_path(const SkinNode* node);

// Deepest nesting of nodes a document may hold, and of inheritance steps and variable references
// followed by one lookup.
constexpr u32 max_skin_depth = 256;

// Counts the inheritance steps whose parent path led nowhere (each is logged as it happens).
u64 skin_parents_not_found();

// The text form of a whole tree (the root's entries), as a document is stored.
std::string skin_tree_text(const SkinNode& root);

} // namespace tev

TEV_TYPE_NAME(tev::SkinNode, "class tev::SkinNode");
TEV_TYPE_NAME(tev::SkinDocument, "class tev::SkinDocument");
