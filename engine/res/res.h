#pragma once

// The resource manager service. It finds files through an ordered list of sources and search
// paths (set up from the resource root "default.root"), loads what is missing through loaders
// registered per resource type, keeps one record per loaded resource filed under its type and
// identity, and tracks which resource is loading which.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/app/service.h"
#include "engine/base/files.h"
#include "engine/base/sharedptr.h"
#include "engine/base/strcache.h"
#include "engine/res/resid.h"
#include "engine/res/resource.h"

namespace tev {

class TStream;

class Res : public Service {
public:
    // Accepts (type, identity, record); the record is null where none is at hand (pending tests,
    // preloading). An empty filter accepts everything.
    using Filter = std::function<bool(const StrCache& type, const ResID& id, const SharedPtr<ResRecord>& record)>;
    // Asked with (the requested key, the record of the attempt to fill, the reason) when a load
    // fails; true takes over the failure and the load returns the record it left.
    using Fallback = std::function<bool(const ResKey& key, SharedPtr<ResRecord>& record, const std::string& reason)>;
    // Given the fraction done; true stops preloading.
    using Progress = std::function<bool(float fraction)>;

    using Registry = std::map<StrCache, std::set<ResID>>;
    using LoadedTable = std::map<StrCache, std::map<ResID, SharedPtr<ResRecord>>>;

    // The new manager becomes the singleton.
    Res();
    ~Res() override;
    Res(const Res&) = delete;
    Res& operator=(const Res&) = delete;

    static Res* instance() { return s_instance; }

    // Fails with "Unable to start service [res]. Mainframe not initialized correctly." without a
    // Mainframe; otherwise builds the manager and registers it, which reads the root.
    static void start_service();
    // Unregisters the manager (writing a managed register file back); it goes with its last
    // reference.
    static void stop_service();

    std::string name() const override { return "res"; }
    // Reads "default.root" from the working folder.
    void initialize() override;
    // Writes the register file back when it is managed.
    void shutdown() override;

    // --- Root, sources, search paths, register file

    // Drops every source and every search path after the empty one, then reads the root file;
    // without it the root's folder is the one source, at priority 100.
    void read_root(const FilePath& root);
    // Reads a register file straight from the file system; the one read last is not read again.
    void read_register(const FilePath& file);
    // Lower priorities are asked first; equal ones in the order added.
    void add_source(i32 priority, const SharedPtr<ResSource>& source);
    void add_path(const FilePath& path);
    // The innermost pushed folder is searched before every other path.
    void push_path(const FilePath& folder);
    void pop_path();

    // The first file found: sources outer (by priority), search paths inner.
    SharedPtr<ResFile> open_read(const FilePath& name);
    SharedPtr<ResFile> open_write(const FilePath& name);
    // True when some source has the file; the name then becomes the full name it found.
    bool find_file(FilePath& name);

    const std::string& language() const { return m_language; }

    // --- Loading

    // Loaders of one type are asked in the order added.
    void add_loader(const StrCache& type, const SharedPtr<ResLoader>& loader);
    // Takes that loader out of the type's list (a service that added it is stopping); the records
    // it made stay filed.
    void remove_loader(const StrCache& type, const ResLoader* loader);
    // The record of the key, loading it when it is not loaded. Empty for an empty type or name, or
    // when a failure handler took over; otherwise a failure throws ResException
    // "[<typed reference>] unable to load." CR LF "Reason: <reason>". With update_key the key
    // becomes the one the loader filed the record under.
    SharedPtr<ResRecord> load(ResKey& key, bool update_key = false);
    // The record filed under the key, looked for under every search path in order.
    WeakPtr<ResRecord> find_record(const ResKey& key) const;
    // Files a record made outside the loaders, replacing any record there.
    void insert_record(const ResKey& key, const SharedPtr<ResRecord>& record);
    // One handle fewer; at none the record is dropped unless its loader keeps records loaded (a
    // record without a live loader stays).
    void release_record(const SharedPtr<ResRecord>& record);
    // Drops the records the filter accepts.
    void unload(const Filter& filter);
    // Loads the registered resources the filter accepts; a resource that cannot be loaded, or one
    // of whose references cannot be, is not loaded and leaves the registry instead of failing.
    void preload(const Filter& filter, const Progress& progress = Progress());
    // Registered resources the filter accepts that are not loaded.
    u32 count_pending(const Filter& filter) const;
    bool has_pending(const Filter& filter) const;
    // Stores the resource back through its loader; the reference only serves the error texts.
    void flush(const SharedPtr<ResRecord>& record, const ResKey& reference);
    // The key the record is filed under; empty type, empty name and 0 when it is not filed.
    ResKey key_of(const SharedPtr<ResRecord>& record) const;
    // Reloads the loaded resources the filter accepts that their loaders report changed.
    void reload(const Filter& filter);
    // Lists the loaded resources of a type.
    void print_type(const StrCache& type, TStream& s) const;

    // Only the top handler is asked; an empty one on top means that there is none.
    void push_fallback(const Fallback& fallback) { m_fallbacks.push_back(fallback); }
    // Does nothing on an empty stack.
    void pop_fallback()
    {
        if (!m_fallbacks.empty())
            m_fallbacks.pop_back();
    }
    // Keeps a fallback on top for its own lifetime, popped however the scope ends.
    class ScopedFallback {
    public:
        ScopedFallback(Res& res, const Fallback& fallback) : m_res(res) { m_res.push_fallback(fallback); }
        ~ScopedFallback() { m_res.pop_fallback(); }
        ScopedFallback(const ScopedFallback&) = delete;
        ScopedFallback& operator=(const ScopedFallback&) = delete;

    private:
        Res& m_res;
    };

    // Loads the references of a freshly made record, with its folder searched first; a key that
    // is already being loaded further out is a circular dependency.
    void load_references(const SharedPtr<ResRecord>& record, const ResKey& key);

    // An empty entry on the chain of loads in progress: the loads under it are no top-level loads,
    // so a managed registry does not take them. A loader that loads other resources on its own
    // account (the texture loader's atlases and split images) pushes one around them.
    void push_chain() { m_chain.emplace_back(); }
    // Takes the last entry off the chain; does nothing on an empty chain.
    void pop_chain()
    {
        if (!m_chain.empty())
            m_chain.pop_back();
    }

    // A loader that makes nothing may say why, naming the file that is missing or damaged (an atlas
    // index, an atlas, its page) rather than the name asked for: when no loader makes the resource,
    // the failed load gives that as its reason. Only a load in progress takes it.
    void note_cause(const std::string& cause)
    {
        if (!m_causes.empty())
            m_causes.back() = cause;
    }

    // --- State, for the console and tests

    const std::vector<FilePath>& paths() const { return m_paths; }
    const std::vector<FilePath>& path_stack() const { return m_path_stack; }
    const std::multimap<i32, SharedPtr<ResSource>>& sources() const { return m_sources; }
    const Registry& registry() const { return m_registry; }
    const FilePath& register_file() const { return m_register_file; }
    bool manage() const { return m_manage; }
    const std::vector<ResKey>& chain() const { return m_chain; }
    const LoadedTable& loaded() const { return m_loaded; }
    std::size_t fallback_count() const { return m_fallbacks.size(); }

private:
    // The index of the permanent empty search path (a pushed current folder stands before it).
    std::size_t empty_path_index() const { return m_path_stack.empty() ? 0 : 1; }
    bool is_loaded(const StrCache& type, const ResID& id) const;
    // Files the record; a record it replaces goes only after the table is consistent again.
    void file_record(const ResKey& key, const SharedPtr<ResRecord>& record);
    // The manager's channel, indented to the depth of the load under way.
    TStream& log_line() const;

    std::string m_language = "def";
    FilePath m_register_file;
    Registry m_registry;
    bool m_manage = false;
    std::multimap<StrCache, SharedPtr<ResLoader>> m_loaders;
    std::multimap<i32, SharedPtr<ResSource>> m_sources;
    std::vector<FilePath> m_paths;
    std::vector<FilePath> m_path_stack;
    LoadedTable m_loaded;
    std::vector<ResKey> m_chain;
    std::vector<Fallback> m_fallbacks;
    // The causes noted by the loaders, one for each load in progress, innermost last.
    std::vector<std::string> m_causes;
    int m_log_depth = 0;

    static Res* s_instance;
};

// Accepts every record of the type.
Res::Filter make_type_filter(const StrCache& type);
// Accepts exactly that record.
Res::Filter make_record_filter(const SharedPtr<ResRecord>& record);

} // namespace tev
