#include "platform/os/os.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>

namespace tev::os {
namespace {

// Lock-free atomics are safe to touch from a handler.
std::atomic<int> g_raise_request{0};
std::atomic<int> g_stop_request{0};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int k_stop_signals[] = {SIGTERM, SIGINT, SIGHUP};

void on_raise(int)
{
    const int saved = errno;
    g_raise_request.store(1);
    wake();
    errno = saved;
}

void on_stop(int sig)
{
    const int saved = errno;
    if (g_stop_request.exchange(1) != 0) {
        // The polite stop did not happen in time: die as the signal means. The signal is blocked
        // while we are in its handler, so it lands with the default action once we return.
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        sigaction(sig, &dfl, nullptr);
        raise(sig);
    } else {
        wake();
    }
    errno = saved;
}

void install(int sig, void (*handler)(int))
{
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, SIGUSR1);
    for (int s : k_stop_signals)
        sigaddset(&sa.sa_mask, s);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

} // namespace

void install_signal_handlers()
{
    // Creates the wake event before any handler can need it.
    sleep_ms(0);
    install(SIGUSR1, on_raise);
    for (int s : k_stop_signals)
        install(s, on_stop);
    // A write to a connection whose other end is gone (the display's, when its server ends) fails
    // with EPIPE for its caller to report, instead of killing the program without a word.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

bool take_raise_request()
{
    return g_raise_request.exchange(0) != 0;
}

bool stop_requested()
{
    return g_stop_request.load() != 0;
}

struct DefaultStopSignals::Saved {
    struct sigaction actions[std::size(k_stop_signals)];
};

DefaultStopSignals::DefaultStopSignals() : m_saved(std::make_unique<Saved>())
{
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (std::size_t i = 0; i < std::size(k_stop_signals); ++i)
        sigaction(k_stop_signals[i], &dfl, &m_saved->actions[i]);
}

DefaultStopSignals::~DefaultStopSignals()
{
    for (std::size_t i = 0; i < std::size(k_stop_signals); ++i)
        sigaction(k_stop_signals[i], &m_saved->actions[i], nullptr);
}

void reset_signal_flags()
{
    g_raise_request.store(0);
    g_stop_request.store(0);
}

} // namespace tev::os
