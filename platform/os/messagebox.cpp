#include "platform/os/os.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <SDL_messagebox.h>

namespace tev::os {

namespace {

// SDL shows its box from a process of its own (a fork for its X11 box, zenity elsewhere). Forked
// while a box is asked for, that process dies with the game, as a box of the game's own would.
std::atomic<pid_t> g_box_parent{0};

void on_fork_child()
{
    const pid_t parent = g_box_parent.load();
    if (parent == 0)
        return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before the request took hold.
    if (::getppid() != parent)
        ::_exit(1);
}

class BoxChildrenDieWithUs {
public:
    BoxChildrenDieWithUs()
    {
        static std::once_flag registered;
        std::call_once(registered, [] { ::pthread_atfork(nullptr, nullptr, on_fork_child); });
        g_box_parent = ::getpid();
    }
    ~BoxChildrenDieWithUs() { g_box_parent = 0; }
    BoxChildrenDieWithUs(const BoxChildrenDieWithUs&) = delete;
    BoxChildrenDieWithUs& operator=(const BoxChildrenDieWithUs&) = delete;
};

} // namespace

void message_box(const std::string& caption, const std::string& text, bool show)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    const char* off = std::getenv("BRINDLEWOOD_NO_MESSAGEBOX");
    if (!show || (off && std::strcmp(off, "1") == 0))
        return;
    // Without a display SDL reports failure; the text is already on stderr.
    DefaultStopSignals stoppable;
    BoxChildrenDieWithUs bound;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr);
}

} // namespace tev::os
