#include "engine/skin/skinnode.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "engine/base/class.h"
#include "engine/base/exception.h"
#include "engine/base/files.h"
#include "engine/base/rtti.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinatom.h"
#include "engine/skin/skinio.h"

namespace tev {

namespace {

// Depth of the node whose text is being read, below the node the reading started at.
u32 g_text_depth = 0;
// Set when a node's block is closed by the end of the text instead of its "}".
bool g_closed_by_end = false;
// Nodes whose binary records are being read, outermost first: a child reference to one of them
// would make the tree hold itself.
std::vector<const SkinNode*> g_reading;
// Inheritance steps and search steps under way: a cycle of parent paths would never end.
u32 g_inherit_depth = 0;
u32 g_visit_depth = 0;
u64 g_parents_not_found = 0;
constexpr u32 max_visit_depth = 4096;
// States finished by the lookups an inheritance step makes for its parents, by need_value, kept
// until the outermost search ends (the tree does not change meanwhile). A parent that is missing
// is otherwise searched for again at every route that reaches the step.
SearchStateSet g_nested_finished[2];
// The finished states of the outermost search, emptied when the next one starts.
SearchStateSet g_outer_finished;

// The states open in all searches under way, innermost last: the words of each in one array.
struct OpenStates {
    struct Entry {
        u64 hash;
        std::size_t begin;
        u32 size;
    };
    std::vector<std::uintptr_t> words;
    std::vector<Entry> entries;
};
OpenStates g_open;

class DepthGuard {
public:
    DepthGuard(u32& depth, u32 step) : m_depth(depth), m_step(step) { m_depth += step; }
    ~DepthGuard() { m_depth -= m_step; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    u32& m_depth;
    u32 m_step;
};

// The skin service's report, or a plain one when the tree is used without the service.
[[noreturn]] void skin_fail(const std::string& text)
{
    if (Skin* skin = Skin::instance())
        skin->fail(text);
    log_error(text, __FILE__, __LINE__);
    throw Exception(text);
}

void write_node(BStream& s, const SharedPtr<SkinNode>& node) { write_shared(s, node); }

void read_node(BStream& s, SharedPtr<SkinNode>& node)
{
    detail::read_skin_handle<SkinNode, SkinNode>(s, node, g_reading, "node holds itself.");
}

} // namespace

void register_skin_types()
{
    // The skin's start-up actions are queued with its types, so that register_all sets up both.
    queue_standard_skin_actions();
    detail::registered_desc<SkinNode>() = rtti::register_class<SkinNode>();
    detail::registered_desc<ConstantAtom>() = rtti::register_class<ConstantAtom>();
    detail::registered_desc<VariableAtom>() = rtti::register_class<VariableAtom>();
    detail::registered_desc<RefAtom>() = rtti::register_class<RefAtom>();
    detail::registered_desc<FuncAtom>() = rtti::register_class<FuncAtom>();
    detail::registered_desc<DefAtom>() = rtti::register_class<DefAtom>();
}

void* SkinNode::operator new(std::size_t) { return detail::pool_of<SkinNode>().allocate(); }

void SkinNode::operator delete(void* p) noexcept
{
    if (p)
        detail::pool_of<SkinNode>().release(p);
}

// NodeValue --------------------------------------------------------------------------------------

std::string NodeValue::evaluate(const SkinPath& context)
{
    if (!m_atom)
        return std::string();
    return fold_and_evaluate(m_atom, context);
}

void NodeValue::write(BStream& s) const
{
    write_version(s, 0);
    write_atom(s, m_atom);
}

void NodeValue::read(BStream& s)
{
    detail::skip_version(s);
    SharedPtr<ValueAtom> atom;
    read_atom(s, atom);
    m_atom = std::move(atom);
}

void NodeValue::write(TStream& s) const
{
    if (m_atom)
        m_atom->write_text(s);
}

void NodeValue::read(TStream& s) { m_atom = ValueAtom::parse(s); }

// Functors ---------------------------------------------------------------------------------------

bool FindNodeFunctor::apply(SkinNode& node)
{
    if (m_need_value && !node.value().has_value())
        return false;
    m_result = &node;
    return true;
}

bool EnumIDsFunctor::apply(SkinNode& node)
{
    for (const SkinNode::Child& child : node.children()) {
        if (m_use_filter && !std::as_const(*child.node).tags().count(m_filter))
            continue;
        if (m_seen.insert(child.name).second)
            m_out.push_back(child.name);
    }
    return false;
}

// Search -----------------------------------------------------------------------------------------

// SearchStateSet ---------------------------------------------------------------------------------

namespace {

// Below this many states a scan is as quick as a table.
constexpr std::size_t max_scanned_states = 16;
// A table larger than this is let go on reset rather than wiped.
constexpr std::size_t max_kept_table = 1024;

u64 mix_word(u64 h, u64 w)
{
    h ^= w + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h * 0xff51afd7ed558ccdull;
}

} // namespace

bool SearchStateSet::contains(const std::uintptr_t* words, u32 size, u64 hash) const
{
    if (m_table.empty()) {
        for (const Entry& e : m_entries)
            if (equal(e, words, size, hash))
                return true;
        return false;
    }
    const std::size_t mask = m_table.size() - 1;
    for (std::size_t slot = static_cast<std::size_t>(hash) & mask; m_table[slot]; slot = (slot + 1) & mask)
        if (equal(m_entries[m_table[slot] - 1], words, size, hash))
            return true;
    return false;
}

void SearchStateSet::add_to_table(u32 entry)
{
    const std::size_t mask = m_table.size() - 1;
    std::size_t slot = static_cast<std::size_t>(m_entries[entry].hash) & mask;
    while (m_table[slot])
        slot = (slot + 1) & mask;
    m_table[slot] = entry + 1;
}

void SearchStateSet::insert(const std::uintptr_t* words, u32 size, u64 hash)
{
    m_entries.push_back(Entry{hash, static_cast<u32>(m_words.size()), size});
    m_words.insert(m_words.end(), words, words + size);
    const std::size_t n = m_entries.size();
    if (n <= max_scanned_states)
        return;
    // Kept at most half full.
    if (n * 2 > m_table.size()) {
        std::vector<u32>(std::max<std::size_t>(64, m_table.size() * 2), 0).swap(m_table);
        for (u32 i = 0; i < n; ++i)
            add_to_table(i);
    } else {
        add_to_table(static_cast<u32>(n - 1));
    }
}

void SearchStateSet::reset()
{
    if (m_table.size() > max_kept_table) {
        *this = SearchStateSet();
        return;
    }
    m_words.clear();
    m_entries.clear();
    if (!m_table.empty())
        std::fill(m_table.begin(), m_table.end(), 0u);
}

SkinNodeFunctor::SkinNodeFunctor() : m_open_base(g_open.entries.size()) {}

// Search -----------------------------------------------------------------------------------------

bool SkinNode::visit(const SkinPath& path, SkinNodeFunctor& functor, u32 index)
{
    DepthGuard guard(g_visit_depth, 1);
    struct EndOfSearch {
        ~EndOfSearch()
        {
            if (g_visit_depth == 1)
                for (auto& finished : g_nested_finished)
                    if (!finished.empty())
                        finished.reset();
        }
    } end_of_search;
    const auto circular = [&] {
        skin_fail("circular or too deep inheritance at node [" + path.sub_path(0, index).str() + "]");
    };
    if (g_visit_depth > max_visit_depth)
        circular();
    // Before any inheritance step a search walks one chain of own children, which meets no state
    // twice; only past one are states worth remembering.
    const bool open = g_inherit_depth > 0;
    if (open) {
        // The state's words: node, index, then the path's ids, pushed onto the open stack.
        const std::size_t begin = g_open.words.size();
        const u32 size = path.size() + 2;
        g_open.words.push_back(reinterpret_cast<std::uintptr_t>(this));
        g_open.words.push_back(index);
        u64 hash = mix_word(mix_word(0, reinterpret_cast<std::uintptr_t>(this)), index);
        for (const StrCache& id : path) {
            g_open.words.push_back(id.value());
            hash = mix_word(hash, id.value());
        }
        const std::uintptr_t* words = g_open.words.data() + begin;
        if (functor.m_finished->contains(words, size, hash)) {
            g_open.words.resize(begin);
            return false;
        }
        // A state met again while still open would be searched round the same cycle until the
        // depth limit; it is reported at once.
        for (std::size_t i = functor.m_open_base; i < g_open.entries.size(); ++i) {
            const OpenStates::Entry& e = g_open.entries[i];
            if (e.hash == hash && e.size == size &&
                std::equal(words, words + size, g_open.words.begin() + static_cast<std::ptrdiff_t>(e.begin))) {
                g_open.words.resize(begin);
                circular();
            }
        }
        g_open.entries.push_back(OpenStates::Entry{hash, begin, size});
    }
    struct Close {
        bool open;
        ~Close()
        {
            if (open) {
                g_open.words.resize(g_open.entries.back().begin);
                g_open.entries.pop_back();
            }
        }
    } close{open};
    bool ended;
    if (functor.parents_first())
        ended = visit_parents(path, functor, index) || visit_own(path, functor, index);
    else
        ended = visit_own(path, functor, index) || visit_parents(path, functor, index);
    if (!ended && open) {
        const OpenStates::Entry& e = g_open.entries.back();
        functor.m_finished->insert(g_open.words.data() + e.begin, e.size, e.hash);
    }
    return ended;
}

bool SkinNode::visit_own(const SkinPath& path, SkinNodeFunctor& functor, u32 index)
{
    if (index == path.size())
        return functor.apply(*this);
    auto it = find_child(path[index]);
    if (it == m_children.end())
        return false;
    return it->node->visit(path, functor, index + 1);
}

bool SkinNode::visit_parents(const SkinPath& path, SkinNodeFunctor& functor, u32 index)
{
    if (extras_or_none().parents.empty())
        return false;
    Skin* skin = Skin::instance();
    if (!skin)
        return false;
    DepthGuard guard(g_inherit_depth, 1);
    if (g_inherit_depth > max_skin_depth)
        skin_fail("circular or too deep inheritance at node [" + path.sub_path(0, index).str() + "]");
    const SkinPath base = path.sub_path(0, index ? index - 1 : 0);
    const std::vector<SkinPath>& parents = m_extras->parents;
    for (std::size_t i = 0; i < parents.size(); ++i) {
        const SkinPath& parent = parents[i];
        SkinPath resolved(base);
        resolved.resolve(parent);
        SkinNode* node = skin->find_node(resolved, false);
        if (!node) {
            ++g_parents_not_found;
            log_error("Invalid inheritance.\r\nNode path: " + path.sub_path(0, index).str() +
                          "\r\nParent path: " + parent.str() + "\r\nResult path: " + resolved.str() + "\r\n",
                      __FILE__, __LINE__);
            continue;
        }
        const u32 depth = resolved.size();
        // In one step: a path past the inline ids takes a new block at every single growth.
        resolved.append(path.sub_path(index, path.size() - index));
        if (node->visit(resolved, functor, depth))
            return true;
    }
    return false;
}

u64 skin_parents_not_found() { return g_parents_not_found; }

SkinNode* SkinNode::find(const SkinPath& path, bool need_value, u32 index)
{
    FindNodeFunctor functor(need_value);
    if (g_visit_depth > 0) {
        functor.m_finished = &g_nested_finished[need_value ? 1 : 0];
    } else {
        g_outer_finished.reset();
        functor.m_finished = &g_outer_finished;
    }
    visit(path, functor, index);
    return functor.m_result;
}

void SkinNode::enum_ids(const SkinPath& path, std::vector<StrCache>& out, const std::string& filter)
{
    EnumIDsFunctor functor(out, StrCache::intern(filter));
    if (g_visit_depth == 0) {
        g_outer_finished.reset();
        functor.m_finished = &g_outer_finished;
    }
    visit(path, functor, 0);
}

// Tree -------------------------------------------------------------------------------------------

SkinNode::SkinNode(const SkinNode& other)
    : SharedObject(other),
      TextIO(other),
      m_value(other.m_value),
      m_children(other.m_children),
      m_extras(other.m_extras ? std::make_unique<Extras>(*other.m_extras) : nullptr)
{}

SkinNode& SkinNode::operator=(const SkinNode& other)
{
    std::unique_ptr<Extras> extras = other.m_extras ? std::make_unique<Extras>(*other.m_extras) : nullptr;
    m_value = other.m_value;
    m_children = other.m_children;
    m_extras = std::move(extras);
    return *this;
}

const SkinNode::Extras& SkinNode::extras_or_none() const
{
    static const Extras none;
    return m_extras ? *m_extras : none;
}

namespace {

// Below this many children a walk is as quick as a hash lookup.
constexpr std::size_t min_indexed_children = 32;

} // namespace

std::size_t SkinNode::child_position(StrCache name) const
{
    const std::size_t n = m_children.size();
    const auto walk = [&] {
        std::size_t i = 0;
        while (i < n && m_children[i].name != name)
            ++i;
        return i;
    };
    if (n < min_indexed_children)
        return walk();
    if (!m_extras)
        m_extras = std::make_unique<Extras>();
    std::unordered_map<StrCache, u32>& index = m_extras->child_index;
    if (index.empty())
        for (std::size_t i = 0; i < n; ++i)
            index.emplace(m_children[i].name, static_cast<u32>(i));
    const auto it = index.find(name);
    if (it == index.end())
        return n;
    // Every change of the children goes through add_child or drops the index; should a position
    // ever not hold its name, the index is made again rather than trusted.
    if (it->second < n && m_children[it->second].name == name)
        return it->second;
    index.clear();
    return walk();
}

SkinNode::Children::iterator SkinNode::find_child(StrCache name) { return m_children.begin() + child_position(name); }

SkinNode::Children::const_iterator SkinNode::find_child(StrCache name) const
{
    return m_children.begin() + child_position(name);
}

void SkinNode::add_child(StrCache name, SharedPtr<SkinNode> node)
{
    m_children.push_back({name, std::move(node)});
    if (m_extras && !m_extras->child_index.empty())
        m_extras->child_index.emplace(name, static_cast<u32>(m_children.size() - 1));
}

void SkinNode::merge(const SkinNode& source)
{
    if (&source == this)
        return;
    if (source.m_value.has_value()) {
        if (m_value.has_value())
            skin_fail("double value in node " + node_path(this).str());
        m_value = source.m_value;
    }
    if (source.m_extras) {
        const Extras& from = *source.m_extras;
        Extras& to = extras();
        // The same node merged twice (a document used by two others) keeps one copy of each parent.
        for (const SkinPath& parent : from.parents)
            if (std::find(to.parents.begin(), to.parents.end(), parent) == to.parents.end())
                to.parents.push_back(parent);
        to.tags.insert(from.tags.begin(), from.tags.end());
    }
    for (const Child& child : source.m_children) {
        auto it = find_child(child.name);
        if (it != m_children.end())
            it->node->merge(*child.node);
        else
            add_child(child.name, child.node);
    }
}

void SkinNode::apply_directives()
{
    if (m_extras)
        for (const std::string& text : m_extras->directives)
            apply_directive(text);
    for (const Child& child : m_children)
        child.node->apply_directives();
}

bool SkinNode::path_to(const SkinNode* target, SkinPath& path) const
{
    if (this == target)
        return true;
    for (const Child& child : m_children) {
        path.push_back(child.name);
        if (child.node->path_to(target, path))
            return true;
        path.pop_back();
    }
    return false;
}

void SkinNode::clear()
{
    m_value.clear();
    m_children.clear();
    m_extras.reset();
}

SkinPath node_path(const SkinNode* node)
{
    SkinPath path;
    Skin* skin = Skin::instance();
    if (skin && std::as_const(*skin).root().path_to(node, path))
        return path;
    path.resize(0);
    path.push_back(StrCache("unattached node"));
    return path;
}

// Directives -------------------------------------------------------------------------------------

void SkinNode::apply_directive(const std::string& text)
{
    StringStream ss(text);
    TStream& s = ss.stream();
    const std::string keyword = s.read_token();
    Skin* skin = Skin::instance();
    if (keyword == "uses" && skin) {
        FilePath name;
        s >> name;
        skin->uses(name);
        return;
    }
    if (keyword == "define" && skin) {
        StrCache name;
        s >> name;
        const std::string value = s.read_token();
        skin->define(name, value);
        return;
    }
    skin_fail("unknown directive " + quote_text(text));
}

// Text form --------------------------------------------------------------------------------------

void SkinNode::read_children(TStream& s)
{
    auto present = [](SkinNode* node, StrCache id) { return node->find_child(id) != node->m_children.end(); };

    while (!s.eof() && !s.is("}")) {
        if (s.is("#")) {
            s.next_token();
            s.check_eof();
            directives().push_back(s.read_token());
            continue;
        }
        // The name token stays current until the nodes are made, so that a failure names its line.
        SkinPath name;
        const bool anonymous = s.is("<");
        if (anonymous) {
            name.push_back(StrCache::unique());
        } else {
            s.check_eof();
            try {
                name.parse(s.token());
            } catch (const Exception& e) {
                s.error(e.what());
            }
        }
        // An empty id (".a", "a..b") would make a child that no path can reach and no text can
        // name when the tree is written back.
        if (name.empty() || std::find(name.begin(), name.end(), StrCache()) != name.end())
            s.error("invalid node name.");
        if (g_text_depth + name.size() > max_skin_depth)
            s.error("nodes nested deeper than 256 levels.");
        SkinNode* current = this;
        for (const StrCache& id : name) {
            if (!id.is_unique_address() && present(current, id))
                s.error("node " + quote_text(id.c_str()) + " already present.");
            SharedPtr<SkinNode> child(new SkinNode);
            SkinNode* next = child.get();
            current->add_child(id, std::move(child));
            current = next;
        }
        if (!anonymous)
            s.next_token();
        DepthGuard guard(g_text_depth, name.size());
        current->read_text(s);
    }
}

void SkinNode::read_text(TStream& s)
{
    clear();
    if (s.is("<")) {
        s.next_token();
        while (!s.is(">")) {
            s.check_eof();
            tags().insert(StrCache::intern(s.token()));
            s.next_token();
        }
        s.next_token();
    }
    m_value.read(s);
    while (s.is(":")) {
        s.next_token();
        SkinPath parent;
        s >> parent;
        parents().push_back(std::move(parent));
    }
    if (s.is("{")) {
        s.next_token();
        read_children(s);
        // A block still open at the end of the text is closed by the end.
        if (!s.eof())
            s.next_token();
        else
            g_closed_by_end = true;
    }
}

namespace {

// A directive is the one token after "#": its whole text in brackets, or quoted where brackets
// cannot spell it.
void write_directive(TStream& s, const std::string& text)
{
    s << "#";
    if (!fits_brackets(text)) {
        s << text;
        return;
    }
    s << "[";
    if (!text.empty())
        s.write(text.data(), static_cast<u32>(text.size()));
    s << "]";
}

} // namespace

void SkinNode::write_body(TStream& s) const
{
    const std::vector<std::string>& own = directives();
    for (const std::string& d : own) {
        write_directive(s, d);
        s << t_io::endl;
    }
    if (!own.empty())
        s << t_io::endl;
    for (const Child& child : m_children) {
        if (!child.name.is_unique_address())
            s << child.name.c_str() << " ";
        else if (child.node->extras_or_none().tags.empty())
            s << "<>"; // an anonymous child is known only by its tag list
        child.node->write_text(s);
        s << t_io::endl;
    }
}

void SkinNode::write_text(TStream& s) const
{
    const Extras& extra = extras_or_none();
    if (!extra.tags.empty()) {
        s << "<";
        bool first = true;
        for (const StrCache& tag : extra.tags) {
            if (!first)
                s << " ";
            write_word(s, tag.str());
            first = false;
        }
        s << ">";
    }
    m_value.write(s);
    for (const SkinPath& parent : extra.parents)
        s << ": " << parent;
    if (!m_children.empty() || !extra.directives.empty()) {
        s << t_io::endl << "{" << t_io::endl << t_io::push_tab;
        write_body(s);
        s << t_io::pop_tab << "}";
    } else if (!m_value.has_value()) {
        s << t_io::endl << "{" << t_io::endl << "}";
    }
}

std::string skin_tree_text(const SkinNode& root)
{
    MemBuffer buffer;
    TStream s(&buffer);
    root.write_body(s);
    return std::string(buffer.data().begin(), buffer.data().end());
}

// Binary form ------------------------------------------------------------------------------------

void SkinNode::write(BStream& s) const
{
    write_version(s, 0);
    SharedObject::write(s);
    m_value.write(s);
    s << static_cast<u32>(m_children.size());
    for (const Child& child : m_children) {
        s << child.name;
        write_node(s, child.node);
    }
    const Extras& extra = extras_or_none();
    s << static_cast<u32>(extra.parents.size());
    for (const SkinPath& parent : extra.parents)
        s << parent;
    s << static_cast<u32>(extra.directives.size());
    for (const std::string& d : extra.directives)
        s << d;
    s << static_cast<u32>(extra.tags.size());
    for (const StrCache& tag : extra.tags)
        s << tag;
}

void SkinNode::read(BStream& s)
{
    if (g_reading.size() >= max_skin_depth)
        s.error("nodes nested deeper than 256 levels.");
    g_reading.push_back(this);
    struct Pop {
        ~Pop() { g_reading.pop_back(); }
    } pop;

    detail::skip_version(s);
    // A node's own count block appears first in its own record; one named before belongs to
    // another object, and sharing it would let one object's handles destroy the other.
    detail::read_identity(s, *this);
    m_value.read(s);

    // A child takes at least its name id and its reference id.
    u32 count = detail::read_skin_count(s, 8);
    if (m_extras)
        m_extras->child_index.clear();
    m_children.clear();
    m_children.reserve(count);
    for (u32 i = 0; i < count; ++i) {
        StrCache name;
        read_strcache(s, name);
        SharedPtr<SkinNode> node;
        read_node(s, node);
        if (!node)
            s.error("Invalid child node.");
        m_children.push_back(Child{name, std::move(node)});
    }

    // Paths and texts are made as they are read: a count is only checked against 4 bytes a
    // record, and a path or a text takes many times that in memory.
    m_extras.reset();
    count = detail::read_skin_count(s, 4);
    for (u32 i = 0; i < count; ++i)
        s >> extras().parents.emplace_back();

    count = detail::read_skin_count(s, 4);
    for (u32 i = 0; i < count; ++i)
        s >> extras().directives.emplace_back();

    count = detail::read_skin_count(s, 4);
    for (u32 i = 0; i < count; ++i) {
        StrCache tag;
        read_strcache(s, tag);
        // Written in the set's order, so each one goes at the end.
        std::set<StrCache>& tags = extras().tags;
        tags.insert(tags.end(), tag);
    }
}

} // namespace tev

namespace tev {

// Documents --------------------------------------------------------------------------------------

void SkinDocument::load_references()
{
    if (m_root)
        m_root->apply_directives();
}

void SkinDocument::read_text(TStream& s)
{
    SharedPtr<SkinNode> root(new SkinNode);
    g_closed_by_end = false;
    root->read_children(s);
    if (!s.eof())
        s.error("spare data in skin document.");
    // Kept as read, but a document cut short is told with its file: its missing nodes are only
    // found missing later, by their paths.
    if (g_closed_by_end)
        log_error("Text stream " + s.buffer()->name() + " at line " + std::to_string(s.line()) +
                      ": the text ends inside a node; the end closes its block.",
                  __FILE__, __LINE__);
    m_root = std::move(root);
}

void SkinDocument::write_text(TStream& s) const
{
    if (m_root)
        m_root->write_body(s);
}

void SkinDocument::write(BStream& s) const { write_node(s, m_root); }

void SkinDocument::read(BStream& s)
{
    SharedPtr<SkinNode> root;
    read_node(s, root);
    if (!root)
        s.error("Invalid child node.");
    if (!s.eof())
        s.error("spare data in skin document.");
    m_root = std::move(root);
}

} // namespace tev
