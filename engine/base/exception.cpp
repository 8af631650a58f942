/*
 * Builds exception messages, quotes names for them and sends error reports to the log channel or a
 * message box.
 */
#include "engine/base/exception.h"

#include "engine/base/log.h"
#include "engine/base/strcache.h"
#include "engine/base/tstream.h"
#include "platform/os/os.h"

namespace tev {

namespace {
const char* checked(const char* text)
{
    // Runs before m_text is built, since a std::string made from a null pointer is undefined. The
    // std::string argument selects the other constructor, so the throw does not come back through
    // this check.
    if (!text)
        throw Exception(std::string("Unable to store null-string!"));
    return text;
}
} // namespace

Exception::Exception(const char* text) : m_text(checked(text)) {}

std::string quote_text(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

void debug_message_box(const std::string& text)
{
    os::message_box("TEV debug message", text);
}

namespace rtti {

RTTIException::RTTIException(const StrCache& type_name, const std::string& text)
    : Exception("RTTI: [" + quote_text(type_name.c_str()) + "] " + text)
{
}

} // namespace rtti

void log_error(const char* text, const char* file, int line)
{
    TStream& s = error_log();
    s << text << t_io::endl << t_io::tab << "File " << file << ", line " << line << "." << t_io::endl;
}

} // namespace tev
