/*
 * Routes deferred signal calls through one process-wide poster pointer, and holds the single
 * profile signal that emit_profile_changed fires.
 */
#include "engine/base/signal.h"

#include "engine/base/exception.h"

namespace tev {

namespace {
detail::DeferredPoster g_poster = nullptr;
}

namespace detail {

void set_deferred_poster(DeferredPoster poster)
{
    g_poster = poster;
}

void post_deferred(std::function<void()> call, std::uintptr_t owner)
{
    if (!g_poster) {
        log_error("Deferred signal call without a mainframe; the call is dropped.", __FILE__, __LINE__);
        return;
    }
    g_poster(std::move(call), owner);
}

} // namespace detail

Socket<void(ShellProfile*)>& profile_changed_signal()
{
    // Built on the first call, so static initializers elsewhere can connect without depending on
    // initialization order.
    static Socket<void(ShellProfile*)> signal;
    return signal;
}

void emit_profile_changed(ShellProfile* profile)
{
    profile_changed_signal().emit(profile);
}

} // namespace tev
