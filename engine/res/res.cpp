/*
 * Turns a resource key into a loaded record: load looks in the table of loaded records, asks the
 * type's loaders in turn, has the resource load its own references and then files the record.
 * Nested loads share the chain of keys, which reveals cycles, the path stack, which puts the
 * current resource's folder first in the search, and the stack of fallbacks, whose top one may
 * answer a failure. The root file sets up sources and paths, and no loader is asked before a
 * source exists. The register lists the identities that preload works through.
 */
#include "engine/res/res.h"

#include <utility>

#include "engine/app/mainframe.h"
#include "engine/base/abstractclass.h"
#include "engine/base/exception.h"
#include "engine/base/log.h"
#include "engine/base/tstream.h"
#include "engine/res/filesource.h"
#include "engine/res/registerfile.h"
#include "engine/res/reshandledesc.h"

namespace tev {

Res* Res::s_instance = nullptr;

namespace {

const char* const k_root_file = "default.root";

// A root or register file is read token by token; one beyond the size limit is refused before
// any of it is read.
void check_file_size(FileBuffer& buffer)
{
    if (buffer.size() > k_max_file_size)
        TEV_THROW(ResException, quote_text(buffer.path()) + " file is too large.");
}

} // namespace

Res::Res()
{
    // The empty path makes the searches try a name just as it is given; without it only names
    // below some folder would be found.
    m_paths.emplace_back();
    s_instance = this;
}

Res::~Res()
{
    // A manager created later may have taken the pointer over, so only its own is cleared.
    if (s_instance == this)
        s_instance = nullptr;
    m_fallbacks.clear();
    m_chain.clear();
    // Resources go before their loaders and sources. Handles they hold find no manager now and
    // only lower their records' counts.
    LoadedTable loaded;
    // The table is emptied before its records are destroyed, so nothing reached from their
    // destructors walks a table that is being cleared.
    loaded.swap(m_loaded);
    loaded.clear();
    m_paths.clear();
    m_path_stack.clear();
    m_sources.clear();
    m_loaders.clear();
    m_registry.clear();
}

void Res::start_service()
{
    Mainframe* mainframe = Mainframe::instance();
    if (!mainframe)
        TEV_THROW(Exception, "Unable to start service [res]. Mainframe not initialized correctly.");
    SharedPtr<Service> service(new Res());
    mainframe->register_service(service);
}

void Res::stop_service()
{
    Res* res = s_instance;
    Mainframe* mainframe = Mainframe::instance();
    if (!res || !mainframe)
        return;
    SharedPtr<Service> service(res);
    mainframe->unregister_service(service);
}

void Res::initialize() { read_root(FilePath(k_root_file)); }

void Res::shutdown()
{
    // Only a register that the root file marked MANAGE is written back.
    if (!m_manage || m_register_file.empty())
        return;
    FileBuffer buffer(m_register_file.str(), BM_CREATE | BM_WRITE);
    {
        TStream s(&buffer);
        write_register(s, m_registry);
    }
    // The stream is gone by now, so whatever it may write on destruction is part of what is
    // committed.
    buffer.commit();
}

void write_register(TStream& s, const Res::Registry& registry)
{
    for (const auto& [type, ids] : registry) {
        // The type line has to come before its identities: read_register skips a RES line that no
        // TYPE precedes.
        s << "TYPE " << type << t_io::endl;
        for (const ResID& id : ids)
            s << "RES " << id << t_io::endl;
        s << t_io::endl;
    }
}

TStream& Res::log_line() const
{
    TStream& s = log();
    for (int i = 0; i < m_log_depth; ++i)
        s << t_io::tab;
    return s;
}

// ---------------------------------------------------------------------------------------------
// Root, sources, search paths, register file

void Res::read_root(const FilePath& root)
{
    // Keeps everything up to and including the empty path and drops the search paths after it, so
    // reading a root again does not pile them up.
    m_paths.resize(empty_path_index() + 1);
    m_sources.clear();
    const std::string folder = root.directory();
    if (!file_exists(root.str())) {
        // Without a root file, the folder it would lie in becomes the one source, open for
        // writing.
        add_source(100, SharedPtr<ResSource>(new FileResSource(FilePath(folder), false)));
        return;
    }
    FileBuffer buffer(root.str(), BM_READ);
    check_file_size(buffer);
    TStream s(&buffer);
    while (!s.eof()) {
        const std::string keyword = s.read_token();
        if (keyword == "PATH") {
            FilePath path;
            s >> path;
            m_paths.push_back(path);
        } else if (keyword == "SOURCE") {
            int priority = 0;
            std::string kind;
            s >> priority >> kind;
            if (kind != "FILE")
                TEV_THROW(ResException, kind + " unknown source type.");
            FilePath dir;
            s >> dir;
            // A relative source folder counts from the root file's folder: "game/default.root"
            // naming "data/" serves "game/data/".
            if (!dir.is_absolute())
                dir = FilePath(folder + dir.str());
            bool read_only = false;
            // The word is optional, so it is looked at first and consumed only when it matches;
            // otherwise it is the next keyword and must stay in the stream.
            if (s.is("READ_ONLY")) {
                s.skip_token();
                read_only = true;
            }
            add_source(priority, SharedPtr<ResSource>(new FileResSource(dir, read_only)));
        } else if (keyword == "LANGUAGE") {
            s >> m_language;
        } else if (keyword == "REGISTER") {
            FilePath file;
            s >> file;
            read_register(FilePath(folder + file.str()));
            // Each REGISTER line sets this anew, so the last one decides whether the register is
            // managed.
            m_manage = s.is("MANAGE");
            if (m_manage)
                s.skip_token();
        } else {
            TEV_THROW(ResException, keyword + " unknown operand.");
        }
    }
    // Every load will fail with "no resource source found."; this is why.
    if (m_sources.empty())
        error_log() << root.c_str() << ": the resource root names no SOURCE, so no file can be found" << t_io::endl;
}

void Res::read_register(const FilePath& file)
{
    // Naming the current file again keeps the registry as it stands, with the identities that
    // loads have added since.
    if (file == m_register_file)
        return;
    // Remembered even when the file does not exist yet, so that shutdown can create it.
    m_register_file = file;
    m_registry.clear();
    if (!file_exists(file.str()))
        return;
    FileBuffer buffer(file.str(), BM_READ);
    check_file_size(buffer);
    TStream s(&buffer);
    u32 count = 0;
    bool has_type = false;
    StrCache type;
    while (!s.eof()) {
        const std::string token = s.read_token();
        if (token == "TYPE") {
            s >> type;
            has_type = true;
            // Indexing creates the type's empty set, so a type without RES lines is still written
            // back.
            m_registry[type];
        } else if (token == "RES" && has_type) {
            ResID id;
            s >> id;
            m_registry[type].insert(id);
            ++count;
        }
    }
    log_line() << "New register file: " << file.str() << ", files total: " << count << t_io::endl;
}

void Res::add_source(i32 priority, const SharedPtr<ResSource>& source)
{
    if (source)
        m_sources.emplace(priority, source);
}

void Res::add_path(const FilePath& path) { m_paths.push_back(path); }

void Res::push_path(const FilePath& folder)
{
    // One front slot serves the whole stack, so only the innermost pushed folder is searched. With
    // paths "" and "gfx/", pushing "a/" gives "a/", "", "gfx/"; pushing "b/" then gives "b/", "",
    // "gfx/", and a pop puts "a/" back.
    if (m_path_stack.empty())
        m_paths.insert(m_paths.begin(), folder);
    else
        m_paths.front() = folder;
    m_path_stack.push_back(folder);
}

void Res::pop_path()
{
    if (m_path_stack.empty()) {
        log_error("Resource paths stack underflow.", __FILE__, __LINE__);
        return;
    }
    m_path_stack.pop_back();
    if (m_path_stack.empty())
        m_paths.erase(m_paths.begin());
    else
        m_paths.front() = m_path_stack.back();
}

SharedPtr<ResFile> Res::open_read(const FilePath& name)
{
    if (name.empty())
        return {};
    // Every path is tried in one source before the next source is asked, so the order of sources
    // outweighs the order of paths.
    for (const auto& [priority, source] : m_sources) {
        for (const FilePath& path : m_paths) {
            if (SharedPtr<ResFile> file = source->open_read(FilePath::raw(path + name.str())))
                return file;
        }
    }
    return {};
}

SharedPtr<ResFile> Res::open_write(const FilePath& name)
{
    if (name.empty())
        return {};
    // The same walk as for reading, so the file is created at the first place that takes it; while
    // references load, that starts with the folder of the resource being loaded.
    for (const auto& [priority, source] : m_sources) {
        for (const FilePath& path : m_paths) {
            if (SharedPtr<ResFile> file = source->open_write(FilePath::raw(path + name.str())))
                return file;
        }
    }
    return {};
}

bool Res::find_file(FilePath& name)
{
    if (name.empty())
        return false;
    for (const auto& [priority, source] : m_sources) {
        for (const FilePath& path : m_paths) {
            // Each try gets its own copy, since exists may rewrite the name it is given; the
            // caller's name changes only on a hit.
            FilePath candidate = FilePath::raw(path + name.str());
            if (source->exists(candidate)) {
                name = candidate;
                return true;
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Loading

void Res::add_loader(const StrCache& type, const SharedPtr<ResLoader>& loader)
{
    if (loader)
        m_loaders.emplace(type, loader);
}

void Res::remove_loader(const StrCache& type, const ResLoader* loader)
{
    const auto range = m_loaders.equal_range(type);
    for (auto it = range.first; it != range.second; ++it) {
        // Takes off a single registration: a loader added twice for a type has to be removed
        // twice.
        if (it->second.get() == loader) {
            m_loaders.erase(it);
            return;
        }
    }
}

SharedPtr<ResRecord> Res::load(ResKey& key, bool update_key)
{
    // An incomplete key is not an error: no loader or fallback is asked and nothing is thrown.
    if (key.type.empty() || key.id.name.empty())
        return {};
    // A record already in the table is returned at once, and the caller's key stays as given even
    // with update_key set.
    if (SharedPtr<ResRecord> found = find_record(key).lock())
        return found;

    log_line() << "Loading " << typed_reference(key).c_str() << "..." << t_io::endl;

    std::string reason;
    SharedPtr<ResRecord> attempt;
    {
        // The references' lines are indented one step deeper, whatever the outcome; the load's
        // slot for a loader's cause goes with it.
        struct Indent {
            int& depth;
            std::vector<std::string>& causes;
            Indent(int& d, std::vector<std::string>& c) : depth(d), causes(c)
            {
                ++depth;
                causes.emplace_back();
            }
            ~Indent()
            {
                --depth;
                causes.pop_back();
            }
        } indent(m_log_depth, m_causes);

        const auto range = m_loaders.equal_range(key.type);
        if (m_sources.empty()) {
            reason = "no resource source found.";
        } else if (range.first == range.second) {
            reason = "suitable loader not found.";
        } else {
            reason = "any loader cannot open file. Possible file absent or file type is incorrect.";
            // Loaders added while this one loads are not asked now.
            std::vector<SharedPtr<ResLoader>> loaders;
            bool thrown = false;
            for (auto it = range.first; it != range.second; ++it)
                loaders.push_back(it->second);
            for (const SharedPtr<ResLoader>& loader : loaders) {
                // Loaders may change the key, so each starts from a fresh copy and one that fails
                // leaves no trace in the next one's key.
                ResKey copy = key;
                try {
                    SharedPtr<ResRecord> record = loader->load(copy);
                    if (!record)
                        continue;
                    // Kept outside the loop so that a fallback still gets the record when only its
                    // references fail.
                    attempt = record;
                    // References come before filing, so a record whose references fail never
                    // enters the table. It also means a resource that leads back to itself is not
                    // found as loaded and reaches the cycle check.
                    load_references(record, copy);
                    file_record(copy, record);
                    if (update_key)
                        key = copy;
                    // An empty chain means that no other resource is loading its references, so
                    // only resources asked for directly enter the register, not the parts they
                    // pull in.
                    if (m_manage && m_chain.empty())
                        m_registry[copy.type].insert(copy.id);
                    return record;
                } catch (const std::exception& e) {
                    reason = e.what();
                    thrown = true;
                    // An exception ends the search, while an empty result above lets the next
                    // loader try.
                    break;
                }
            }
            // Every loader made nothing: the one that said why names the file at fault.
            if (!thrown && !m_causes.back().empty())
                reason = m_causes.back();
        }
    }

    // Only the top handler is asked. An empty one pushed on top therefore shields the load from
    // the handlers below it, and the failure throws.
    if (!m_fallbacks.empty() && m_fallbacks.back()) {
        // Copied: the handler may push or pop handlers itself.
        const Fallback handler = m_fallbacks.back();
        SharedPtr<ResRecord> result = attempt;
        // Whatever the handler leaves in result is returned, even an empty record. It is not filed
        // here, so the next load of the key asks the loaders again unless the handler filed it.
        if (handler(key, result, reason))
            return result;
    }
    log_line() << "fail. " << reason.c_str() << t_io::endl;
    throw ResException(res_error_text(key, "unable to load.\r\nReason: " + reason));
}

void Res::load_references(const SharedPtr<ResRecord>& record, const ResKey& key)
{
    // The message lists the chain from the first occurrence of the key: with A, B, C being loaded,
    // a reference back to B reports B and C.
    for (std::size_t i = 0; i < m_chain.size(); ++i) {
        if (!(m_chain[i] == key))
            continue;
        std::string text = "circular resource dependency. Chain is:\r\n";
        for (std::size_t j = i; j < m_chain.size(); ++j)
            text += typed_reference(m_chain[j]) + "\r\n";
        TEV_THROW(ResException, res_error_text(key, text));
    }
    m_chain.push_back(key);
    // References are looked for beside the resource first: while "ui/menu.x" loads, "a.png" is
    // tried as "ui/a.png" before the other paths.
    push_path(FilePath::raw(key.id.name.directory()));
    try {
        if (record && record->resource)
            record->resource->load_references();
    } catch (...) {
        // Both stacks are undone before the exception goes on. A key left on the chain would make
        // later direct loads count as nested ones and stay out of the register.
        pop_path();
        m_chain.pop_back();
        throw;
    }
    pop_path();
    m_chain.pop_back();
}

WeakPtr<ResRecord> Res::find_record(const ResKey& key) const
{
    const auto table = m_loaded.find(key.type);
    if (table == m_loaded.end())
        return {};
    // Joins the name to the same paths as open_read, so the answer depends on the folder pushed at
    // the moment: "a.png" finds the record filed as "ui/a.png" while "ui/" is in front.
    for (const FilePath& path : m_paths) {
        const auto it = table->second.find(ResID(FilePath::raw(path + key.id.name.str()), key.id.number));
        if (it != table->second.end() && it->second)
            return WeakPtr<ResRecord>(it->second);
    }
    return {};
}

bool Res::is_loaded(const StrCache& type, const ResID& id) const
{
    const auto table = m_loaded.find(type);
    // Compares the exact identity, without the search paths.
    return table != m_loaded.end() && table->second.count(id) != 0;
}

void Res::file_record(const ResKey& key, const SharedPtr<ResRecord>& record)
{
    SharedPtr<ResRecord>& slot = m_loaded[key.type][key.id];
    // The old record is held until the function ends. Destroying it may release handles and so
    // change the table, which must not happen before the slot has its new record and is no longer
    // used.
    SharedPtr<ResRecord> replaced = std::move(slot);
    slot = record;
}

void Res::insert_record(const ResKey& key, const SharedPtr<ResRecord>& record) { file_record(key, record); }

void Res::release_record(const SharedPtr<ResRecord>& record)
{
    if (!record)
        return;
    --record->handles;
    if (record->handles != 0)
        return;
    SharedPtr<ResLoader> loader = record->loader.lock();
    // The last handle drops the record only when its loader does not keep resources loaded. When
    // the loader is gone, the record stays until it is unloaded or replaced.
    if (loader && !loader->keep_loaded())
        unload(make_record_filter(record));
}

void Res::unload(const Filter& filter)
{
    u32 count = 0;
    // Dropped records are destroyed after the walk: their resources may release handles, which
    // reach back into the table.
    std::vector<SharedPtr<ResRecord>> dropped;
    for (auto& [type, table] : m_loaded) {
        for (auto it = table.begin(); it != table.end();) {
            // An empty filter drops everything.
            if (filter && !filter(type, it->first, it->second)) {
                ++it;
                continue;
            }
            log_line() << "Resource " << it->first.name.str() << " " << static_cast<int>(it->first.number)
                       << " dropped." << t_io::endl;
            dropped.push_back(std::move(it->second));
            it = table.erase(it);
            ++count;
        }
    }
    log_line() << "Unload complete. Dropeed " << count << " files." << t_io::endl;
    // Destroying these may release the last handles of other records and call unload again; by now
    // no iterator into the table is in use.
    dropped.clear();
}

void Res::preload(const Filter& filter, const Progress& progress)
{
    // A resource that cannot be loaded yields nothing; its reason is kept for the log. A file it
    // references that cannot be loaded fails it whole: kept with the hole, it would pass for
    // loaded, and the hole would fail wherever it is first drawn or played.
    std::string reason;
    const auto answer = [this, &reason](const ResKey&, SharedPtr<ResRecord>& record, const std::string& why) {
        // Failures of references are declined, so they throw and bring down the entry that needs
        // them. A failure of the entry itself is answered with an empty record, which load returns
        // without throwing.
        if (!m_chain.empty())
            return false;
        reason = why;
        record = SharedPtr<ResRecord>();
        return true;
    };
    const ScopedFallback quiet(*this, answer);

    u32 total = count_pending(filter);
    u32 done = 0;
    // A snapshot: loads may add entries (a managed register) and failures remove them.
    std::vector<ResKey> entries;
    for (const auto& [type, ids] : m_registry) {
        for (const ResID& id : ids)
            entries.emplace_back(type, id);
    }
    for (const ResKey& entry : entries) {
        if (filter && !filter(entry.type, entry.id, SharedPtr<ResRecord>()))
            continue;
        // An earlier entry may have brought this one in as a reference.
        if (is_loaded(entry.type, entry.id))
            continue;
        // A copy goes to the loaders, as the unchanged entry is needed below to name the failure
        // and find it in the register.
        ResKey key = entry;
        bool loaded = false;
        reason.clear();
        try {
            loaded = bool(load(key, false));
        } catch (const std::exception& e) {
            reason = e.what();
        }
        if (loaded) {
            ++done;
        } else {
            // An entry whose file is gone leaves the register: it would stay pending for good, and
            // every later preload would wait for it again.
            log_line() << "fail. " << typed_reference(entry).c_str() << " " << reason.c_str() << t_io::endl;
            const auto it = m_registry.find(entry.type);
            if (it != m_registry.end())
                it->second.erase(entry.id);
            // A failed entry leaves the total too, so progress can still reach the end: of 4
            // pending, one loaded and one failed give 1/3.
            if (total > 0)
                --total;
        }
        // With nothing left to load the fraction is 1, which also avoids dividing by zero.
        const float fraction = total == 0 ? 1.0f : static_cast<float>(done) / static_cast<float>(total);
        // A progress callback that returns true stops the preload.
        if (progress && progress(fraction))
            break;
    }
    log_line() << "Files preloaded: " << done << " of " << total << t_io::endl;
}

u32 Res::count_pending(const Filter& filter) const
{
    u32 count = 0;
    for (const auto& [type, ids] : m_registry) {
        for (const ResID& id : ids) {
            // The filter gets an empty record here, as the entry may not be loaded; a filter made
            // for one record therefore matches no register entry.
            if (filter && !filter(type, id, SharedPtr<ResRecord>()))
                continue;
            if (!is_loaded(type, id))
                ++count;
        }
    }
    return count;
}

bool Res::has_pending(const Filter& filter) const
{
    for (const auto& [type, ids] : m_registry) {
        for (const ResID& id : ids) {
            if (filter && !filter(type, id, SharedPtr<ResRecord>()))
                continue;
            if (!is_loaded(type, id))
                return true;
        }
    }
    return false;
}

void Res::flush(const SharedPtr<ResRecord>& record, const ResKey& reference)
{
    SharedPtr<ResLoader> loader = record ? record->loader.lock() : SharedPtr<ResLoader>();
    if (!loader)
        TEV_THROW(
            ResException,
            res_error_text(reference, "unable to flush resource. ResRecord not initialized or data root has changed."));
    // The key comes from the table, not from reference, which serves only the error texts.
    const ResKey key = key_of(record);
    if (key.type.empty())
        TEV_THROW(ResException, res_error_text(reference, "unable to flush resource. ResRecord not in manager."));
    if (!loader->store(record, key))
        TEV_THROW(ResException, res_error_text(reference, "unable to flush resource. Loader can not store."));
}

ResKey Res::key_of(const SharedPtr<ResRecord>& record) const
{
    if (record) {
        for (const auto& [type, table] : m_loaded) {
            for (const auto& [id, filed] : table) {
                // Searches by the record's address through every type, as a record is not asked
                // for its key; the empty key returned at the end is what flush tests for.
                if (filed.get() == record.get())
                    return ResKey(type, id);
            }
        }
    }
    return ResKey();
}

void Res::reload(const Filter& filter)
{
    struct Candidate {
        ResKey key;
        SharedPtr<ResRecord> record;
        SharedPtr<ResLoader> loader;
    };
    // Collected first, because the loads below change the table this walk runs over. The shared
    // pointers keep each record and loader alive until its turn.
    std::vector<Candidate> candidates;
    for (const auto& [type, table] : m_loaded) {
        for (const auto& [id, record] : table) {
            if (filter && !filter(type, id, record))
                continue;
            SharedPtr<ResLoader> loader = record ? record->loader.lock() : SharedPtr<ResLoader>();
            if (loader)
                candidates.push_back({ResKey(type, id), record, loader});
        }
    }
    for (Candidate& c : candidates) {
        if (c.loader->up_to_date(c.record, c.key))
            continue;
        ResKey key = c.key;
        // The loader is called directly, since load would find the old record in the table and
        // return it.
        SharedPtr<ResRecord> fresh = c.loader->load(key);
        // When the loader makes nothing, the old record stays in place.
        if (!fresh)
            continue;
        load_references(fresh, key);
        // Filed under the key the old record had, even if the loader changed its copy, so the
        // fresh record takes the old one's slot.
        file_record(c.key, fresh);
        log_line() << "Resource " << typed_reference(c.key).c_str() << " reloaded successfully." << t_io::endl;
    }
}

void Res::print_type(const StrCache& type, TStream& s) const
{
    const auto table = m_loaded.find(type);
    if (table == m_loaded.end()) {
        s << "No resources of type " << type << " found." << t_io::endl;
        return;
    }
    for (const auto& [id, record] : table->second)
        s << id << t_io::endl;
}

Res::Filter make_type_filter(const StrCache& type)
{
    // The type is captured by value, so the filter may outlive the argument.
    return [type](const StrCache& t, const ResID&, const SharedPtr<ResRecord>&) { return t == type; };
}

Res::Filter make_record_filter(const SharedPtr<ResRecord>& record)
{
    // The address is only compared, never followed, so the filter does not keep the record alive.
    // An empty record gives a filter that matches nothing, not one that picks empty slots.
    const ResRecord* target = record.get();
    return
        [target](const StrCache&, const ResID&, const SharedPtr<ResRecord>& r) { return target && r.get() == target; };
}

// Here, in the manager every user of resources links, so the block is present wherever resources
// are.
void register_resource_types() { rtti::register_abstract_class<ResHandleBase>(); }

} // namespace tev
