#include "engine/skin/skin.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "engine/app/mainframe.h"
#include "engine/base/crtrand.h"
#include "engine/base/exception.h"
#include "engine/base/files.h"
#include "engine/base/log.h"
#include "engine/base/stream.h"
#include "engine/base/textutil.h"
#include "engine/base/tstream.h"
#include "engine/res/res.h"
#include "engine/skin/dictionary.h"

namespace tev {

Skin* Skin::s_instance = nullptr;

namespace {

Skin& skin_service()
{
    Skin* skin = Skin::instance();
    if (!skin) {
        const std::string text = "Skin value read without a skin service.";
        log_error(text, __FILE__, __LINE__);
        throw Exception(text);
    }
    return *skin;
}

// Pops the path of a finished evaluation, however it ended.
class EvaluationGuard {
public:
    explicit EvaluationGuard(std::vector<const SkinPath*>& stack, const SkinPath* path) : m_stack(stack)
    {
        m_stack.push_back(path);
    }
    ~EvaluationGuard() { m_stack.pop_back(); }
    EvaluationGuard(const EvaluationGuard&) = delete;
    EvaluationGuard& operator=(const EvaluationGuard&) = delete;

private:
    std::vector<const SkinPath*>& m_stack;
};

// The node at the path through the tree's own children, without inheritance; null when absent.
const SkinNode* plain_node(const SkinNode& root, const SkinPath& path)
{
    const SkinNode* node = &root;
    for (const StrCache& id : path) {
        const auto it = node->find_child(id);
        if (it == node->children().end())
            return nullptr;
        node = it->node.get();
    }
    return node;
}

// For an error about the path: " (in <files>)", the attached documents that hold its deepest
// existing node or a node that node inherits from; empty when no document holds any.
std::string documents_text(const SkinNode& root, const std::vector<ResHandle<SkinDocument>>& attached,
                           const SkinPath& path)
{
    SkinPath deepest;
    for (const StrCache& id : path) {
        SkinPath next = deepest;
        next.push_back(id);
        if (!plain_node(root, next))
            break;
        deepest = next;
    }
    if (deepest.empty())
        return {};
    // Bounded: an error text needs only the first few steps of a chain.
    std::vector<SkinPath> nodes{deepest};
    for (std::size_t i = 0; i < nodes.size() && nodes.size() < 16; ++i) {
        const SkinNode* node = plain_node(root, nodes[i]);
        if (!node)
            continue;
        for (const SkinPath& parent : node->parents()) {
            SkinPath resolved = nodes[i].sub_path(0, nodes[i].size() - 1);
            resolved.resolve(parent);
            if (plain_node(root, resolved) && std::find(nodes.begin(), nodes.end(), resolved) == nodes.end())
                nodes.push_back(resolved);
        }
    }
    std::vector<std::string> files;
    for (const SkinPath& node : nodes)
        for (const ResHandle<SkinDocument>& handle : attached) {
            const SharedPtr<ResRecord> record = handle.loaded();
            const auto* doc = record ? dynamic_cast<const SkinDocument*>(record->resource.get()) : nullptr;
            const std::string file = handle.name().str();
            if (doc && doc->root() && plain_node(*doc->root(), node) &&
                std::find(files.begin(), files.end(), file) == files.end())
                files.push_back(file);
        }
    std::string text;
    for (const std::string& file : files)
        text += (text.empty() ? " (in " : ", ") + file;
    return text.empty() ? text : text + ")";
}

} // namespace

// Service ----------------------------------------------------------------------------------------

u64 Skin::s_changes = 0;

Skin::Skin()
{
    s_instance = this;
    ++s_changes;
}

Skin::~Skin()
{
    ++s_changes;
    if (s_instance == this)
        s_instance = nullptr;
}

void Skin::start_service()
{
    if (!Mainframe::instance())
        TEV_THROW(Exception, std::string("Unable to start service [skin]. Mainframe not initialized correctly."));
    if (!Res::instance())
        TEV_THROW(Exception, std::string("Unable to start service [skin]. [res] not initialized."));
    SharedPtr<Service> service(new Skin);
    Mainframe::instance()->register_service(service);
}

void Skin::stop_service()
{
    if (!s_instance || !Mainframe::instance())
        return;
    SharedPtr<Service> service(static_cast<Service*>(s_instance));
    Mainframe::instance()->unregister_service(service);
}

void Skin::initialize()
{
    Res* res = Res::instance();
    if (!res)
        fail("resource manager missing.");
    res->add_loader(rtti::TypeName<SkinDocument>::get(), SharedPtr<ResLoader>(new SkinDocumentLoader));
    res->add_loader(rtti::TypeName<Dictionary>::get(), SharedPtr<ResLoader>(new DictionaryLoader));
    res->add_path("data/skin/");
    // By index: an action may queue further actions.
    std::vector<Action>& actions = startup_actions();
    for (std::size_t i = 0; i < actions.size(); ++i) {
        Action action = actions[i];
        action();
    }
}

void Skin::shutdown()
{
    if (Res* res = Res::instance()) {
        res->unload(make_type_filter(rtti::TypeName<Dictionary>::get()));
        res->unload(make_type_filter(rtti::TypeName<SkinDocument>::get()));
    }
}

void Skin::fail(const std::string& text) const { TEV_THROW(ServiceException, *this, text); }

// Lookup -----------------------------------------------------------------------------------------

SkinNode* Skin::find_node(const SkinPath& path, bool need_value) { return lookup(path, need_value).node; }

Skin::Found Skin::lookup(const SkinPath& path, bool need_value)
{
    if (m_cached_changes != s_changes) {
        m_cache.clear();
        m_value_cache.clear();
        for (auto& table : m_inherited)
            table.clear();
        m_cached_changes = s_changes;
    }
    auto& cache = need_value ? m_value_cache : m_cache;
    const std::size_t hash = hash_skin_path(path);
    if (Found* found = cache.find(path, hash))
        return *found;
    // A key is searched from its parent node, which stays at hand while its siblings are read.
    // Such a search finds what a search from the root finds first, as the parent is the first node
    // the root's search meets on that path. When it finds nothing, another way may still lead
    // there, unless the parent is plain: then the root's search would only go back up through
    // nodes that inherit nothing. Of the values only nodes with children are kept: a table of
    // every key read is too large to stay in the processor's caches, and a miss there costs more
    // than the search.
    if (!path.empty()) {
        const Found parent = find_parent(path);
        if (parent.node) {
            SkinNode& p = *parent.node;
            const auto own = p.find_child(path.back());
            SkinNode* node = own == p.children().end() ? find_inherited(p, path, need_value)
                                                       : p.find(path, need_value, path.size() - 1);
            if (node) {
                const Found result{node, parent.plain && p.parents().empty() && own != p.children().end() &&
                                             own->node.get() == node};
                if (!need_value || !node->children().empty())
                    cache.insert(path, hash, result);
                return result;
            }
            if (parent.plain)
                return Found{};
        }
    }
    // The search looks up the parents' paths through here, so the entry is made afresh.
    const Found result{m_root.find(path, need_value), false};
    if (result.node)
        cache.insert(path, hash, result);
    return result;
}

namespace {

// The key of a search that leaves a node through its parents only: the last id of the path, then
// each parent path after an empty id. Null when the search depends on more than that: a relative
// or empty parent resolves against the path, and an empty id inside a parent path would make two
// lists of parents look alike.
bool inherited_key(const SkinNode& node, const SkinPath& path, SkinPath& key)
{
    const std::vector<SkinPath>& parents = node.parents();
    if (parents.empty())
        return false;
    key.push_back(path.back());
    for (const SkinPath& parent : parents) {
        if (parent.empty() || std::find(parent.begin(), parent.end(), StrCache()) != parent.end())
            return false;
        key.push_back(StrCache());
        key.append(parent);
    }
    return true;
}

} // namespace

SkinNode* Skin::find_inherited(SkinNode& parent, const SkinPath& path, bool need_value)
{
    // The sprites of a large table all name one base node: their keys are found through it, alike
    // for every one of them, so the answer is kept by the parents' paths and the key.
    SkinPath key;
    if (!inherited_key(parent, path, key))
        return parent.find(path, need_value, path.size() - 1);
    SkinPathTable<SkinNode*>& table = m_inherited[need_value ? 1 : 0];
    const std::size_t hash = hash_skin_path(key);
    if (SkinNode** found = table.find(key, hash))
        return *found;
    const u64 missing = skin_parents_not_found();
    SkinNode* node = parent.find(path, need_value, path.size() - 1);
    // A parent that leads nowhere is logged at every search, as it is without the table.
    if (skin_parents_not_found() == missing)
        table.insert(key, hash, node);
    return node;
}

Skin::Found Skin::find_parent(const SkinPath& path)
{
    const u32 n = path.size() - 1;
    // Nothing stands above the root.
    if (n == 0)
        return Found{&m_root, true};
    if (Found* found = m_cache.find(path, n, hash_skin_path(path, n)))
        return *found;
    return lookup(path.sub_path(0, n), false);
}

SkinNode& Skin::value_node(const SkinPath& path)
{
    SkinNode* node = find_node(path, true);
    if (!node)
        fail("node not found [" + path.str() + "]" + documents_text(m_root, m_attached, path));
    for (const SkinPath* open : m_evaluating)
        if (*open == path)
            fail("variable refers to itself at node [" + path.str() + "]");
    if (m_evaluating.size() >= max_skin_depth)
        fail("variables nested deeper than 256 levels at node [" + path.str() + "]");
    return *node;
}

void Skin::value(std::string& out, const SkinPath& path)
{
    SkinNode& node = value_node(path);
    EvaluationGuard guard(m_evaluating, &path);
    out = node.value_text(path);
}

const ConstantAtom* Skin::constant_or_value(std::string& out, const SkinPath& path)
{
    SkinNode& node = value_node(path);
    if (const SharedPtr<ValueAtom>& atom = node.value().atom())
        if (const ConstantAtom* constant = atom->as_constant())
            return constant;
    EvaluationGuard guard(m_evaluating, &path);
    out = node.value_text(path);
    return nullptr;
}

void Skin::enum_ids(const SkinPath& path, std::vector<StrCache>& out, const std::string& filter)
{
    m_root.enum_ids(path, out, filter);
}

// Definitions and functions ----------------------------------------------------------------------

void Skin::define(StrCache name, const std::string& text)
{
    if (!m_definitions.emplace(name, text).second)
        fail("redifinition of name [" + quote_text(name.c_str()) + "]");
}

const std::string& Skin::definition(StrCache name) const
{
    auto it = m_definitions.find(name);
    if (it == m_definitions.end())
        fail("using undefined definition [" + name.str() + "]");
    return it->second;
}

void Skin::register_function(StrCache name, Function function, bool constant)
{
    m_functions[name] = FunctionEntry{std::move(function), constant};
}

bool Skin::is_constant_function(StrCache name) const
{
    auto it = m_functions.find(name);
    if (it == m_functions.end())
        fail("using undefined function [" + name.str() + "]");
    return it->second.constant;
}

std::string Skin::call_function(StrCache name, const std::vector<std::string>& args, const SkinPath& context)
{
    auto it = m_functions.find(name);
    if (it == m_functions.end())
        fail("using undefined function [" + name.str() + "]");
    // A copy: the function may replace its own entry while it runs.
    const Function function = it->second.function;
    return function(args, context);
}

// Documents --------------------------------------------------------------------------------------

void Skin::uses(const ResHandle<SkinDocument>& document)
{
    SkinDocument* doc = document.get();
    if (!doc || is_attached(doc))
        return;
    attach(document);
}

void Skin::attach(const ResHandle<SkinDocument>& document)
{
    const std::string name = quote_text(document.name().str());
    log() << "Attaching " << name.c_str() << t_io::endl << t_io::push_tab;
    m_attached.push_back(document);
    // Even a failed merge may have added nodes.
    ++s_changes;
    SkinDocument* doc = document.get();
    try {
        if (doc && doc->root())
            m_root.merge(*doc->root());
    } catch (...) {
        log() << t_io::pop_tab;
        throw;
    }
    log() << t_io::pop_tab << "End " << name.c_str() << t_io::endl;
}

bool Skin::is_attached(const SkinDocument* document) const
{
    for (const ResHandle<SkinDocument>& handle : m_attached) {
        SharedPtr<ResRecord> record = handle.loaded();
        if (record && record->resource.get() == document)
            return true;
    }
    return false;
}

// Start-up queue ---------------------------------------------------------------------------------

std::vector<Skin::Action>& Skin::startup_actions()
{
    static std::vector<Action>* actions = new std::vector<Action>;
    return *actions;
}

void Skin::queue_action(Action action) { startup_actions().push_back(std::move(action)); }

void Skin::queue_uses(const FilePath& document)
{
    queue_action([document] { skin_service().uses(ResHandle<SkinDocument>(document, 0)); });
}

void Skin::queue_define(const std::string& name, const std::string& text)
{
    queue_action([name, text] { skin_service().define(StrCache::intern(name), text); });
}

void Skin::queue_function(const std::string& name, Function function, bool constant)
{
    queue_action(
        [name, function, constant] { skin_service().register_function(StrCache::intern(name), function, constant); });
}

void queue_standard_skin_actions()
{
    static bool queued = false;
    if (queued)
        return;
    queued = true;

    auto define_all = [](std::initializer_list<std::pair<const char*, int>> entries) {
        for (const auto& [name, value] : entries)
            Skin::queue_define(name, std::to_string(value));
    };

    // Sprites, renderer and sound.
    Skin::queue_uses("dxdraw/dxdraw.sdt");
    Skin::queue_uses("art/art.sdt");
    Skin::queue_uses("art/sprites.sdt");
    define_all({{"SP_TEXTURE", 2000}, {"SP_TBEGIN", 2010}, {"SP_SEC_TBEGIN", 2110}});
    define_all({{"IF_NONE", 0},
                {"IF_TRANSFORMATION", 1},
                {"IF_RECT", 8},
                {"IF_STATE", 32},
                {"IF_DATA", 64},
                {"IF_COLOR", 16},
                {"IF_GLOBALCOLOR", 256},
                {"IF_DEFAULT", 96},
                {"IF_ACCEPTOR", 65536},
                {"IF_ALL", 255}});
    define_all({{"SP_POSITION", 1000},
                {"SP_ROTATION", 1001},
                {"SP_SCALE", 1002},
                {"SP_SIZE", 1010},
                {"SP_PIVOT", 1011},
                {"SP_COLOR", 1020},
                {"SP_ALPHA", 1021},
                {"SP_VISIBLE", 1030}});
    Skin::queue_uses("audio/audio.sdt");
    // Application shell.
    Skin::queue_uses("window/window.sdt");
    // Game data, profile and quest engine.
    for (const char* name :
         {"skin/game/controls.sdt", "skin/game/game.sdt", "skin/game/dialogs.sdt", "skin/game/panels.sdt",
          "skin/game/items.sdt", "skin/game/effects.sdt", "skin/game/talks.sdt", "skin/game/missions.sdt",
          "skin/game/frames.sdt", "skin/game/playframe.sdt", "skin/game/gameframe.sdt", "skin/game/cursors.sdt",
          "skin/game/mapframe.sdt", "skin/game/locationframe.sdt", "skin/game/things.sdt", "skin/game/tasks.sdt",
          "skin/game/sounds.sdt"})
        Skin::queue_uses(name);
    // The story's records that the build generates beside the authored documents: only a program
    // folder the build filled has them.
    Skin::queue_action([] {
        const FilePath story("skin/game/story.sdt");
        if (Res::instance() && Res::instance()->open_read(story))
            skin_service().uses(story);
    });
    // Match-3 field.
    Skin::queue_uses("game/field.sdt");
    // UI toolkit.
    Skin::queue_uses("ui/ui.sdt");
    Skin::queue_uses("ui/controls.sdt");
    define_all({{"VF_NONE", 0},
                {"VF_DISABLED", 1},
                {"VF_POINTED", 2},
                {"VF_PRESSED", 4},
                {"VF_FOCUSED", 8},
                {"IF_CONTROL", 104}});
    Skin::queue_define("SN_COMMON", "common");
    define_all({{"VF_CHECKED", 16}});
    // Skin data.
    Skin::queue_uses("skin/skin.sdt");
    Skin::queue_action([] { register_builtin_functions(skin_service()); });
}

// Built-in functions -----------------------------------------------------------------------------

namespace {

std::string fn_or(const std::vector<std::string>& args, const SkinPath&)
{
    int result = 0;
    for (const std::string& arg : args) {
        StringStream s(arg);
        int v = 0;
        s >> v;
        result |= v;
    }
    return std::to_string(result);
}

std::string fn_cat(const std::vector<std::string>& args, const SkinPath&)
{
    std::string out;
    for (const std::string& arg : args)
        out += arg;
    return out;
}

std::string fn_rand(const std::vector<std::string>& args, const SkinPath&)
{
    if (args.empty())
        return std::string();
    return args[static_cast<std::size_t>(rand_below(static_cast<int>(args.size())))];
}

// The longest text "repeat" makes; a larger count is taken for a mistake, not a request.
constexpr std::size_t max_repeat_text = std::size_t(1) << 24;

std::string fn_repeat(const std::vector<std::string>& args, const SkinPath& context)
{
    if (args.size() != 2)
        return std::string();
    const int count = parse_int(args[1]);
    if (count < 0 || (!args[0].empty() && static_cast<std::size_t>(count) > max_repeat_text / args[0].size()))
        skin_service().fail("repeat count " + std::to_string(count) + " out of range at node [" + context.str() + "]");
    std::string out;
    out.reserve(args[0].size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out += args[0];
    return out;
}

std::string fn_step(const std::vector<std::string>& args, const SkinPath& context)
{
    if (args.size() != 1)
        return std::string();
    const long long i = parse_int(args[0]);
    const long long index = i >= 0 ? i : static_cast<long long>(context.size()) + i;
    if (index < 0 || index >= static_cast<long long>(context.size()))
        skin_service().fail("step index " + std::to_string(i) + " out of range at node [" + context.str() + "]");
    return context[static_cast<u32>(index)].str();
}

} // namespace

void register_builtin_functions(Skin& skin)
{
    skin.register_function(StrCache::intern("or"), fn_or, true);
    skin.register_function(StrCache::intern("cat"), fn_cat, true);
    skin.register_function(StrCache::intern("rand"), fn_rand, false);
    skin.register_function(StrCache::intern("repeat"), fn_repeat, true);
    skin.register_function(StrCache::intern("step"), fn_step, false);
}

// Readers ----------------------------------------------------------------------------------------

std::string skin_value(const SkinPath& path)
{
    std::string out;
    skin_service().value(out, path);
    return out;
}

std::string read_service_name(SkinPath& node)
{
    node.push_back(StrCache::intern("name"));
    std::string name;
    try {
        name = skin_value(node);
    } catch (...) {
        node.pop_back();
        throw;
    }
    node.pop_back();
    return name;
}

// Loader -----------------------------------------------------------------------------------------

namespace {

// A file's contents in memory, named after the file so that errors name it.
class FileImage : public MemBuffer {
public:
    FileImage(std::string name) : MemBuffer(BM_READ), m_name(std::move(name)) {}
    std::string name() override { return m_name; }

private:
    std::string m_name;
};

std::unique_ptr<FileImage> read_whole(ResFile& file)
{
    Buffer& in = *file.buffer;
    auto image = std::make_unique<FileImage>(in.name());
    const u32 size = in.size();
    if (size > k_max_file_size)
        throw Exception("Stream " + in.name() + ": file larger than 256 MiB.");
    std::vector<u8> data(size);
    u32 done = 0;
    while (done < size) {
        const u32 n = in.read(data.data() + done, size - done);
        if (n == 0)
            break;
        done += n;
    }
    data.resize(done);
    image->swap(data);
    return image;
}

// Modification time in nanoseconds: seconds alone would take a text saved within the same second
// as its twin for unchanged.
i64 file_time_ns(const ResFile& file)
{
    if (auto* fb = dynamic_cast<FileBuffer*>(file.buffer.get())) {
        struct stat st;
        if (fb->is_open() && ::fstat(fb->descriptor(), &st) == 0)
            return static_cast<i64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return file.time * 1000000000;
}

void read_binary(SkinDocument& doc, ResFile& file)
{
    std::unique_ptr<FileImage> image = read_whole(file);
    BStream s(image.get());
    doc.read(s);
}

void read_text(SkinDocument& doc, ResFile& file)
{
    std::unique_ptr<FileImage> image = read_whole(file);
    TStream s(image.get());
    doc.read_text(s);
}

void publish(ResFile& file, const std::vector<u8>& data)
{
    if (!data.empty() && file.buffer->write(data.data(), static_cast<u32>(data.size())) != data.size())
        throw Exception("Stream " + file.buffer->name() + ": unable to write.");
    file.commit();
}

// The twin's name as the text was found below its source ("data/skin/ui/ui.sdb" for "ui/ui.sdt"
// found through the search path "data/skin/"), so that it is written beside its text.
FilePath twin_name_for(const ResFile& text, const FilePath& fallback)
{
    auto* fb = dynamic_cast<FileBuffer*>(text.buffer.get());
    if (!fb || !text.source)
        return fallback;
    FilePath found(fb->path());
    if (!text.source->make_relative(found) || found.empty())
        return fallback;
    found.replace_extension("sdb");
    return found;
}

TStream& skin_log()
{
    Skin* skin = Skin::instance();
    return skin ? skin->log() : Log::get("skin");
}

} // namespace

SharedPtr<ResRecord> SkinDocumentLoader::load(ResKey& key)
{
    Res* res = Res::instance();
    if (!res)
        return {};
    SharedPtr<SkinDocument> doc(new SkinDocument);
    SharedPtr<ResRecord> record(new ResRecord);
    record->resource = doc;
    record->loader = WeakPtr<ResLoader>(this);

    FilePath twin_name = key.id.name;
    twin_name.replace_extension("sdb");
    SharedPtr<ResFile> text = res->open_read(key.id.name);
    SharedPtr<ResFile> twin = res->open_read(twin_name);

    if (text) {
        bool done = false;
        if (twin && file_time_ns(*twin) >= file_time_ns(*text)) {
            try {
                read_binary(*doc, *twin);
                done = true;
            } catch (const std::exception& e) {
                skin_log() << "Binary twin " << quote_text(twin_name.str()).c_str()
                           << " unreadable, reading the text instead: " << e.what() << t_io::endl;
            }
        }
        if (!done) {
            read_text(*doc, *text);
            twin = nullptr; // closes it before it is replaced
            if (SharedPtr<ResFile> out = res->open_write(twin_name_for(*text, twin_name))) {
                // The document is loaded either way: a twin that cannot be written is only missed.
                try {
                    MemBuffer image;
                    BStream s(&image);
                    doc->write(s);
                    publish(*out, image.data());
                } catch (const std::exception& e) {
                    skin_log() << "Binary twin " << quote_text(twin_name.str()).c_str() << " not written: " << e.what()
                               << t_io::endl;
                }
            }
        }
        record->source = WeakPtr<ResSource>(text->source);
        record->time = text->time;
        return record;
    }
    if (twin) {
        read_binary(*doc, *twin);
        key.id.name.replace_extension("sdt");
        record->source = WeakPtr<ResSource>(twin->source);
        record->time = twin->time;
        return record;
    }
    return {};
}

bool SkinDocumentLoader::store(const SharedPtr<ResRecord>& record, const ResKey& key)
{
    SharedPtr<ResSource> source = record->source.lock();
    if (!source)
        return false;
    SharedPtr<ResFile> file = source->open_write(key.id.name);
    if (!file)
        return false;
    auto* doc = dynamic_cast<SkinDocument*>(record->resource.get());
    if (!doc)
        return false;
    // Built in memory: the layout steps back over indentation before a closing brace.
    MemBuffer image;
    TStream s(&image);
    doc->write_text(s);
    publish(*file, image.data());
    return true;
}

} // namespace tev
