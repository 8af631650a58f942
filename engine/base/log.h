#pragma once

// Named log channels and message listeners. While no log folder is set (the game never sets one)
// every channel is one shared null log that discards its text. With a folder, a channel is the file
// "<channel>.log" there, opened on first use (appended to when it exists) and stamped with the time
// at its start and stop; a folder that cannot be written leaves the channel on the null log and the
// next use tries again. Every complete line written to a channel is also handed to the listeners.

#include <functional>
#include <memory>
#include <string>

#include "engine/base/buffer.h"
#include "engine/base/tstream.h"
#include "engine/base/types.h"

namespace tev {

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

// One channel: its buffer, the line-splitting buffer over it and the text stream handed out. Held
// only by the registry's channel map; destroyed with it at exit, in the order of the names.
class Log {
public:
    // The channel's text stream, or the null log's. Never fails.
    static TStream& get(const std::string& channel);

    // Routes a channel into a buffer of the caller's (stderr, or a test's capture), without the
    // start and stop lines; every complete line written is also broadcast to the listeners.
    // Replaces the channel's earlier log.
    static TStream& attach(const std::string& channel, std::unique_ptr<Buffer> buffer);
    // Closes the channel's log (a file log writes its stop line); the next get opens it again.
    static void detach(const std::string& channel);

    // The folder of the log files, ending with '/' (one is added), or empty for none. Nothing in the
    // game sets it; tests and tools do. Channels already open stay as they are.
    static void set_folder(const std::string& folder);
    static const std::string& folder();

    // Opens the file with the mode (throws the file buffer's Exception when it cannot) and writes
    // "<hh:mm:ss> log started" and two line ends. The channel is the file's name without extension.
    Log(const std::string& path, u32 mode);
    // Over the caller's buffer, unstamped.
    Log(const std::string& channel, std::unique_ptr<Buffer> buffer);
    // A file log writes a line end, "<hh:mm:ss> log stopped" and two line ends; text after the
    // last line end is not broadcast.
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    TStream& stream() { return m_stream; }

private:
    std::unique_ptr<Buffer> m_file;
    debug::ParseBuffer m_parse;
    TStream m_stream;
    bool m_stamped;
};

TStream& error_log();

using DebugListener = std::function<void(const std::string& channel, const std::string& line)>;

// Returns the new listener's id (0, 1, 2 ... never reused), or -1 once the table is gone at exit.
int add_debug_listener(DebugListener listener);
void remove_debug_listener(int id);
// Calls every listener in the order they were added.
void broadcast_debug_message(const std::string& channel, const std::string& line);

} // namespace tev
