#pragma once

// The skin service ("skin"): owns the skin tree every document is merged into, answers lookups
// (with a cache), keeps the named definitions and the skin functions, and loads skin documents
// through the resource manager. Start-up actions (documents to attach, definitions, functions) are
// queued by the registration functions before the service exists and run when it initialises.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/app/service.h"
#include "engine/base/strcache.h"
#include "engine/res/reshandle.h"
#include "engine/res/resource.h"
#include "engine/skin/skinnode.h"
#include "engine/skin/skinpath.h"
#include "engine/skin/skinpathtable.h"

namespace tev {

class Skin : public Service {
public:
    // A skin function: the evaluated argument texts and the context path give the result text.
    using Function = std::function<std::string(const std::vector<std::string>& args, const SkinPath& context)>;
    using Action = std::function<void()>;

    // The singleton points to the new service until it is destroyed.
    Skin();
    ~Skin() override;
    static Skin* instance() { return s_instance; }

    // Needs the Mainframe and the resource manager; creates and registers the service.
    static void start_service();
    static void stop_service();

    std::string name() const override { return "skin"; }
    // Registers the document and dictionary loaders, adds the search path "data/skin/" and runs
    // the start-up actions in order.
    void initialize() override;
    // Unloads the dictionaries and skin documents; the tree and the tables live on.
    void shutdown() override;

    // Lookup from the root. Found nodes are cached per path (with and without a value apart) until
    // the tree may have changed: a document attached, or the tree handed out for changing (root).
    SkinNode* find_node(const SkinPath& path, bool need_value);
    // The value text of the node at the path, evaluated with the path as context;
    // "node not found [<path>]" when no node with a value is there.
    void value(std::string& out, const SkinPath& path);
    // As value, except that a node whose value is a plain constant hands out its atom (out is then
    // untouched); null when the text was evaluated into out.
    const ConstantAtom* constant_or_value(std::string& out, const SkinPath& path);
    void enum_ids(const SkinPath& path, std::vector<StrCache>& out, const std::string& filter);

    // "redifinition of name [<quoted name>]" when the name exists.
    void define(StrCache name, const std::string& text);
    // "using undefined definition [<name>]" when it does not.
    const std::string& definition(StrCache name) const;
    // Enters or replaces the function; never fails.
    void register_function(StrCache name, Function function, bool constant);
    // Both fail with "using undefined function [<name>]" for an unknown name.
    bool is_constant_function(StrCache name) const;
    std::string call_function(StrCache name, const std::vector<std::string>& args, const SkinPath& context);

    // Loads the document (running its directives) unless it is loaded, then attaches it unless it
    // is attached.
    void uses(const ResHandle<SkinDocument>& document);
    void uses(const FilePath& name) { uses(ResHandle<SkinDocument>(name, 0)); }
    // Merges the document's root into the skin root.
    void attach(const ResHandle<SkinDocument>& document);
    bool is_attached(const SkinDocument* document) const;
    const std::vector<ResHandle<SkinDocument>>& attached() const { return m_attached; }

    // The tree for changing: the lookup cache is dropped, so the changes are seen.
    SkinNode& root()
    {
        ++s_changes;
        return m_root;
    }
    const SkinNode& root() const { return m_root; }
    // Counts the times a skin tree may have changed (attachments, a root handed out for changing, a
    // service made or destroyed), over all services: what was read from the skin under one count
    // holds while the count stays, also when a later service takes the place of this one.
    static u64 changes() { return s_changes; }

    // Logs the text and throws it as the service's exception.
    [[noreturn]] void fail(const std::string& text) const;

    // The start-up queue, created on first use and never cleared by the system.
    static std::vector<Action>& startup_actions();
    static void queue_action(Action action);
    static void queue_uses(const FilePath& document);
    static void queue_define(const std::string& name, const std::string& text);
    static void queue_function(const std::string& name, Function function, bool constant);

private:
    struct FunctionEntry {
        Function function;
        bool constant;
    };

    static Skin* s_instance;

    SkinNode m_root;
    std::vector<ResHandle<SkinDocument>> m_attached;
    std::map<StrCache, std::string> m_definitions;
    std::map<StrCache, FunctionEntry> m_functions;
    // A found node; plain when the root's search meets it by own children alone, below nodes
    // that inherit nothing.
    struct Found {
        SkinNode* node = nullptr;
        bool plain = false;
    };
    Found lookup(const SkinPath& path, bool need_value);
    // The node of the path without its last id (not empty).
    Found find_parent(const SkinPath& path);
    // The node whose value the path reads, after the checks every value read makes.
    SkinNode& value_node(const SkinPath& path);

    SkinPathTable<Found> m_cache;
    SkinPathTable<Found> m_value_cache;
    // What a search of a node without the key as an own child finds through its parents, by
    // need_value (see find_inherited).
    SkinPathTable<SkinNode*> m_inherited[2];
    // The search of the parent for the path's last id, which is not an own child of the parent.
    SkinNode* find_inherited(SkinNode& parent, const SkinPath& path, bool need_value);
    static u64 s_changes;
    // The count the caches were filled under.
    u64 m_cached_changes = 0;
    // Paths whose values are being evaluated, innermost last: a repeat is a variable that refers
    // to itself.
    std::vector<const SkinPath*> m_evaluating;
};

// Loads skin documents: the binary twin (".sdb") when it is not older than the text (".sdt"),
// else the text, after which the twin is written through the first writable source. A twin that
// cannot be read gives way to its text.
class SkinDocumentLoader : public ResLoader {
public:
    SharedPtr<ResRecord> load(ResKey& key) override;
    // Writes the text form back to the source and name the document came from.
    bool store(const SharedPtr<ResRecord>& record, const ResKey& key) override;
    // Documents are never reloaded because their files changed.
    bool up_to_date(const SharedPtr<ResRecord>&, const ResKey&) override { return true; }
};

// The documents, definitions and functions the system attaches at start, queued once in their
// fixed order (later calls do nothing).
void queue_standard_skin_actions();

// Skin::value on the singleton; fails with "node not found [<path>]" like it.
std::string skin_value(const SkinPath& path);

// The raw value text of the node's child "name": how a skinned service learns its name. The path
// is the caller's and holds the same ids afterwards, also when the read fails.
std::string read_service_name(SkinPath& node);

// The built-in functions or, cat, rand, repeat and step, entered into the service.
void register_builtin_functions(Skin& skin);

} // namespace tev
