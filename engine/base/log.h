#pragma once

// Named log channels and message listeners. While no log folder is set every channel is one shared
// null log that discards its text.

#include <functional>
#include <memory>
#include <string>

#include "engine/base/buffer.h"
#include "engine/base/types.h"

namespace tev {

class TStream;

class Log {
public:
    // The channel's text stream, or the null log's. Never fails.
    static TStream& get(const std::string& channel);

    // Routes a channel into a buffer of the caller's (a log file, or a test's capture); every complete
    // line written is also broadcast to the listeners. Replaces an earlier attachment.
    static TStream& attach(const std::string& channel, std::unique_ptr<Buffer> buffer);
    // Back to the null log.
    static void detach(const std::string& channel);
};

TStream& error_log();

using DebugListener = std::function<void(const std::string& channel, const std::string& line)>;

// Returns the new listener's id (0, 1, 2 ... never reused), or -1 once the table is gone at exit.
int add_debug_listener(DebugListener listener);
void remove_debug_listener(int id);
// Calls every listener in the order they were added.
void broadcast_debug_message(const std::string& channel, const std::string& line);

namespace debug {

// Passes everything on to an inner buffer and broadcasts every complete CR LF line written.
class ParseBuffer : public Buffer {
public:
    ParseBuffer(Buffer* inner, const std::string& channel) : Buffer(BM_WRITE), m_inner(inner), m_channel(channel) {}

    u32 write(const void* data, u32 size) override;
    u32 read(void* data, u32 size) override { return m_inner->read(data, size); }
    u32 seek(int offset, const u32& origin) override { return m_inner->seek(offset, origin); }
    bool eof() override { return m_inner->eof(); }
    std::string name() override { return m_inner->name(); }
    u32 size() override { return m_inner->size(); }

private:
    Buffer* m_inner;
    std::string m_channel;
    std::string m_pending;
};

} // namespace debug

} // namespace tev
