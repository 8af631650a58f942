/*
 * Runs a service's overridable start and stop hooks so that a failure is logged under its name
 * before the exception carries on, and picks its log channel by that same name.
 */
#include "engine/app/service.h"

#include "engine/base/exception.h"
#include "engine/base/log.h"
#include "engine/base/tstream.h"

namespace tev {

ServiceException::ServiceException(const Service& service, const std::string& text)
    : Exception("SERVICE [" + service.name() + "]: " + text)
{
}

std::string Service::name() const
{
    return "unnamed";
}

void Service::call_initialize()
{
    try {
        initialize();
    } catch (...) {
        error_log() << "Service " << name().c_str() << " failed to initialize. " << t_io::endl;
        throw;
    }
}

void Service::call_shutdown()
{
    try {
        shutdown();
    } catch (...) {
        error_log() << "Service " << name().c_str() << " failed to shutdown. " << t_io::endl;
        throw;
    }
}

TStream& Service::log() const
{
    // Compares the text, so an override that itself returns "unnamed" also lands in "common".
    const std::string n = name();
    return Log::get(n == "unnamed" ? "common" : n);
}

} // namespace tev
