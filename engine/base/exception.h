#pragma once

// The exception family. Each class only adds its prefix; the message is the whole payload.
// Throw sites log the full message through log_error first (TEV_THROW does both).

#include <exception>
#include <string>

namespace tev {

class Service;
class StrCache;

class Exception : public std::exception {
public:
    explicit Exception(const std::string& text) : m_text(text) {}
    explicit Exception(const char* text);
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

class CoreException : public Exception {
public:
    explicit CoreException(const std::string& text) : Exception("Core: " + text) {}
};

class ServiceException : public Exception {
public:
    // "SERVICE [<name>]: <text>"
    ServiceException(const Service& service, const std::string& text);
};

class ResException : public Exception {
public:
    explicit ResException(const std::string& text) : Exception("Res: " + text) {}

protected:
    struct Raw {};
    ResException(Raw, const std::string& message) : Exception(message) {}
};

namespace rtti {

class RTTIException : public Exception {
public:
    // "RTTI: [\"<type name, escaped>\"] <text>"
    RTTIException(const StrCache& type_name, const std::string& text);
};

} // namespace rtti

// Writes the message, CR LF, "  File <file>, line <n>.", CR LF to the "error" channel.
void log_error(const char* text, const char* file, int line);
inline void log_error(const std::string& text, const char* file, int line)
{
    log_error(text.c_str(), file, line);
}

// Shows the text in a message box captioned "TEV debug message" (also printed to stderr) and
// returns when the user has closed it.
void debug_message_box(const std::string& text);

// The quoted text form of a name: a double quote, the text with a backslash before every double
// quote and backslash, a double quote.
std::string quote_text(const std::string& text);

} // namespace tev

// Logs the exception's full message with the throw site, then throws an equal exception.
#define TEV_THROW(Type, ...)                                                                       \
    do {                                                                                           \
        ::tev::log_error(Type(__VA_ARGS__).what(), __FILE__, __LINE__);                            \
        throw Type(__VA_ARGS__);                                                                   \
    } while (0)

// Reports a branch the design excludes; does not throw.
#define TEV_UNREACHABLE()                                                                          \
    ::tev::log_error(std::string("Unreachable point in function ") + __PRETTY_FUNCTION__ +         \
                         " reached.",                                                              \
                     __FILE__, __LINE__)

// Reports a branch that was never written; does not throw.
#define TEV_UNIMPLEMENTED()                                                                        \
    ::tev::log_error(std::string("Unimplemented code in function ") + __PRETTY_FUNCTION__ +        \
                         " reached.",                                                              \
                     __FILE__, __LINE__)
