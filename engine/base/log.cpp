#include "engine/base/log.h"

#include <map>
#include <memory>

#include "engine/base/tstream.h"

namespace tev {

namespace {

struct Channel {
    Channel(const std::string& name, std::unique_ptr<Buffer> b)
        : buffer(std::move(b)), parse(buffer.get(), name), stream(&parse)
    {
    }
    std::unique_ptr<Buffer> buffer;
    debug::ParseBuffer parse;
    TStream stream;
};

// Never destroyed: objects torn down late at exit may still log.
struct LogRegistry {
    NullBuffer null_buffer{BM_CREATE | BM_WRITE};
    TStream null_log{&null_buffer};
    std::map<std::string, std::unique_ptr<Channel>> channels;
};

LogRegistry& registry()
{
    static LogRegistry* r = new LogRegistry;
    return *r;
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
    LogRegistry& r = registry();
    auto it = r.channels.find(channel);
    return it == r.channels.end() ? r.null_log : it->second->stream;
}

TStream& Log::attach(const std::string& channel, std::unique_ptr<Buffer> buffer)
{
    auto& slot = registry().channels[channel];
    slot = std::make_unique<Channel>(channel, std::move(buffer));
    return slot->stream;
}

void Log::detach(const std::string& channel) { registry().channels.erase(channel); }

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
