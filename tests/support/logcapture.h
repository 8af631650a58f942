/*
 * Captures what the log writes to one channel by attaching an in-memory buffer on construction and
 * detaching the channel on destruction.
 */
#pragma once

#include <string>

#include "engine/base/buffer.h"
#include "engine/base/log.h"

namespace tev::test {

// Routes a log channel into memory for the life of the guard.
class LogCapture {
public:
    explicit LogCapture(const std::string& channel) : m_channel(channel)
    {
        auto buffer = std::make_unique<StringBuffer>();
        // The raw pointer is taken before the move, which leaves the local owner null and the
        // buffer with the log.
        m_buffer = buffer.get();
        Log::attach(channel, std::move(buffer));
    }
    ~LogCapture() { Log::detach(m_channel); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::string& text() const { return m_buffer->str(); }
    bool contains(const std::string& piece) const { return text().find(piece) != std::string::npos; }

private:
    std::string m_channel;
    StringBuffer* m_buffer;
};

} // namespace tev::test
