#pragma once

// The engine's long-lived modules. A start function checks its prerequisites, creates the service
// and registers it with the Mainframe, which initialises it; a stop function unregisters it, which
// shuts it down and drops the registry's handle.

#include <string>

#include "engine/base/sharedptr.h"

namespace tev {

class TStream;

class Service : public SharedObject {
public:
    Service() = default;
    ~Service() override = default;

    // "unnamed" unless overridden.
    virtual std::string name() const;
    // Called once by the registry right after registration.
    virtual void initialize() {}
    // Called once by the registry when the service is unregistered, also after a failed initialize.
    virtual void shutdown() {}

    // initialize / shutdown inside a guard: a failure writes "Service <name> failed to initialize. "
    // (or " failed to shutdown. ") to the "error" channel and passes the same exception on.
    void call_initialize();
    void call_shutdown();

    // The channel named after the service, or "common" for an unnamed one.
    TStream& log() const;
};

// A service configured from its skin node, named by the node's "name" value.
class SkinnedService : public Service {
public:
    std::string name() const override { return m_name; }

protected:
    // Takes the name already read from the node's "name" child.
    explicit SkinnedService(const std::string& name) : m_name(name) {}

private:
    std::string m_name;
};

} // namespace tev
