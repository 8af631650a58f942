#include "engine/base/log.h"

#include <exception>
#include <map>
#include <memory>

#include "engine/base/files.h"
#include "engine/base/sharedptr.h"
#include "engine/base/system.h"

namespace tev {

namespace {

// Never destroyed: objects torn down late at exit may still log.
struct NullLog {
    NullBuffer buffer{BM_CREATE | BM_WRITE};
    TStream stream{&buffer};
};

TStream& null_log()
{
    static NullLog* n = new NullLog;
    return n->stream;
}

bool g_registry_gone = false;

struct LogRegistry {
    std::map<std::string, SharedPtr<Log>> channels;
    std::string folder;

    // The channels close in the order of their names; anything logged meanwhile or later, from
    // a listener or a late destructor, goes to the null log.
    ~LogRegistry()
    {
        g_registry_gone = true;
        for (auto& channel : channels)
            channel.second.reset();
    }
};

LogRegistry* registry()
{
    if (g_registry_gone)
        return nullptr;
    static LogRegistry r;
    return g_registry_gone ? nullptr : &r;
}

struct ListenerTable {
    std::map<int, DebugListener> listeners;
    int next_id = 0;
    ~ListenerTable();
};

bool g_listeners_destroyed = false;

ListenerTable::~ListenerTable()
{
    g_listeners_destroyed = true;
}

ListenerTable* listeners()
{
    if (g_listeners_destroyed)
        return nullptr;
    static ListenerTable table;
    return g_listeners_destroyed ? nullptr : &table;
}

} // namespace

TStream& Log::get(const std::string& channel)
{
    LogRegistry* r = registry();
    if (!r)
        return null_log();
    if (auto it = r->channels.find(channel); it != r->channels.end())
        return it->second->stream();
    if (r->folder.empty())
        return null_log();
    const std::string path = r->folder + channel + ".log";
    // A new file is written in place rather than through a temp file published at close: a log
    // has to keep what was written before a crash.
    const u32 mode = file_exists(path) ? BM_APPEND | BM_WRITE : BM_CREATE | BM_APPEND | BM_WRITE;
    // Unregistered on failure, so that the next call tries again.
    const int trial = open_file(path, mode);
    if (trial == -1)
        return null_log();
    file_close(trial);
    try {
        SharedPtr<Log> log(new Log(path, mode));
        return r->channels.emplace(channel, std::move(log)).first->second->stream();
    } catch (const std::exception&) {
        return null_log();
    }
}

TStream& Log::attach(const std::string& channel, std::unique_ptr<Buffer> buffer)
{
    LogRegistry* r = registry();
    if (!r)
        return null_log();
    SharedPtr<Log>& slot = r->channels[channel];
    slot = SharedPtr<Log>(new Log(channel, std::move(buffer)));
    return slot->stream();
}

void Log::detach(const std::string& channel)
{
    if (LogRegistry* r = registry())
        r->channels.erase(channel);
}

void Log::set_folder(const std::string& folder)
{
    if (LogRegistry* r = registry()) {
        r->folder = folder;
        if (!folder.empty() && folder.back() != '/')
            r->folder += '/';
    }
}

const std::string& Log::folder()
{
    static const std::string none;
    const LogRegistry* r = registry();
    return r ? r->folder : none;
}

Log::Log(const std::string& path, u32 mode)
    : m_file(std::make_unique<FileBuffer>(path, mode)), m_parse(m_file.get(), FilePath::raw(path).stem()),
      m_stream(&m_parse), m_stamped(true)
{
    m_stream << time_string().c_str() << " log started" << t_io::endl << t_io::endl;
}

Log::Log(const std::string& channel, std::unique_ptr<Buffer> buffer)
    : m_file(std::move(buffer)), m_parse(m_file.get(), channel), m_stream(&m_parse), m_stamped(false)
{
}

Log::~Log()
{
    if (!m_stamped)
        return;
    try {
        m_stream << t_io::endl << time_string().c_str() << " log stopped" << t_io::endl << t_io::endl;
    } catch (...) {
        // A listener that throws at exit must not end the program here.
    }
}

TStream& error_log() { return Log::get("error"); }

int add_debug_listener(DebugListener listener)
{
    ListenerTable* t = listeners();
    if (!t)
        return -1;
    const int id = t->next_id++;
    t->listeners.emplace(id, std::move(listener));
    return id;
}

void remove_debug_listener(int id)
{
    if (ListenerTable* t = listeners())
        t->listeners.erase(id);
}

void broadcast_debug_message(const std::string& channel, const std::string& line)
{
    ListenerTable* t = listeners();
    if (!t)
        return;
    for (auto& [id, listener] : t->listeners)
        listener(channel, line);
}

namespace debug {

u32 ParseBuffer::write(const void* data, u32 size)
{
    m_pending.append(static_cast<const char*>(data), size);
    for (std::size_t end; (end = m_pending.find("\r\n")) != std::string::npos;) {
        const std::string line = m_pending.substr(0, end);
        m_pending.erase(0, end + 2);
        broadcast_debug_message(m_channel, line);
    }
    return m_inner->write(data, size);
}

} // namespace debug

} // namespace tev
