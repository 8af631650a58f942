#include "platform/os/os.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include <poll.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace tev::os {
namespace {

std::int64_t clock_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Taken on first use; the initialiser below makes that first use happen during static
// initialisation, while a caller from another library's initialiser still gets a sound value.
std::int64_t start_ns()
{
    static const std::int64_t start = clock_ns();
    return start;
}

// -1 until created. Constant-initialised, so wake() from a signal handler never sees garbage.
std::atomic<int> g_wake_fd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

int wake_fd()
{
    int fd = g_wake_fd.load(std::memory_order_acquire);
    if (fd >= 0)
        return fd;
    const int created = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (created < 0)
        return -1;
    int expected = -1;
    if (g_wake_fd.compare_exchange_strong(expected, created, std::memory_order_acq_rel))
        return created;
    close(created);
    return expected;
}

const bool g_initialised = (start_ns(), wake_fd(), true);

void drain(int fd)
{
    std::uint64_t count = 0;
    while (read(fd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

std::mutex g_program_dir_mutex;
std::string g_program_dir_override;

std::string with_slash(std::string dir)
{
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

std::string share_below(std::string home)
{
    while (!home.empty() && home.back() == '/')
        home.pop_back();
    return home + "/.local/share/";
}

bool is_absolute(const char* path)
{
    return path && path[0] == '/';
}

std::string password_file_home()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 1024);
    passwd pw{};
    passwd* found = nullptr;
    for (;;) {
        const int rc = getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found);
        if (rc == ERANGE && buf.size() < (1u << 20)) {
            buf.resize(buf.size() * 2);
            continue;
        }
        if (rc == EINTR)
            continue;
        break;
    }
    if (!found || !is_absolute(found->pw_dir))
        return {};
    return found->pw_dir;
}

} // namespace

std::int64_t monotonic_ms()
{
    (void)g_initialised;
    return (clock_ns() - start_ns()) / 1000000;
}

bool sleep_ms(int ms)
{
    // The event is made even for a zero sleep, so that a call here sets it up ahead of need.
    const int fd = wake_fd();
    if (ms <= 0)
        return true;
    if (fd < 0)
        return false;
    const std::int64_t deadline = clock_ns() + static_cast<std::int64_t>(ms) * 1000000;
    for (;;) {
        const std::int64_t left_ns = deadline - clock_ns();
        if (left_ns <= 0)
            return true;
        // Round up so that the sleep never ends before the deadline.
        const int left_ms = static_cast<int>((left_ns + 999999) / 1000000);
        pollfd p{fd, POLLIN, 0};
        const int rc = poll(&p, 1, left_ms);
        if (rc > 0) {
            drain(fd);
            return true;
        }
        if (rc < 0 && errno != EINTR)
            return false;
    }
}

void wake()
{
    const int fd = g_wake_fd.load(std::memory_order_acquire);
    if (fd < 0)
        return;
    const int saved = errno;
    const std::uint64_t one = 1;
    // A full counter (EAGAIN) still leaves the event readable, which is all a wake needs.
    while (write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    errno = saved;
}

std::uint32_t process_id()
{
    return static_cast<std::uint32_t>(getpid());
}

std::string program_dir()
{
    {
        std::lock_guard lock(g_program_dir_mutex);
        if (!g_program_dir_override.empty())
            return g_program_dir_override;
    }
    std::vector<char> buf(256);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return {};
        if (static_cast<std::size_t>(n) < buf.size()) {
            std::string exe(buf.data(), static_cast<std::size_t>(n));
            const auto slash = exe.rfind('/');
            if (slash == std::string::npos)
                return {};
            return exe.substr(0, slash + 1);
        }
        if (buf.size() >= (1u << 16))
            return {};
        buf.resize(buf.size() * 2);
    }
}

void set_program_dir_override(const std::string& dir)
{
    std::lock_guard lock(g_program_dir_mutex);
    g_program_dir_override = dir.empty() ? std::string() : with_slash(dir);
}

std::string user_data_dir()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (is_absolute(xdg))
        return with_slash(xdg);
    // A relative HOME would make every per-user path depend on the working folder.
    const char* home = std::getenv("HOME");
    if (is_absolute(home))
        return share_below(home);
    const std::string pw_home = password_file_home();
    if (pw_home.empty())
        return {};
    return share_below(pw_home);
}

std::string create_directories(const std::string& dir, unsigned mode)
{
    if (dir.empty() || dir[0] != '/')
        return std::strerror(EINVAL);
    std::size_t pos = 1;
    while (pos <= dir.size()) {
        std::size_t next = dir.find('/', pos);
        if (next == std::string::npos)
            next = dir.size();
        if (next > pos) {
            const std::string level = dir.substr(0, next);
            if (mkdir(level.c_str(), static_cast<mode_t>(mode)) != 0) {
                // An existing level may also give EACCES or EROFS; only its absence matters.
                const int err = errno;
                struct stat st {};
                if (stat(level.c_str(), &st) != 0)
                    return std::strerror(err);
                if (!S_ISDIR(st.st_mode))
                    return std::strerror(ENOTDIR);
            }
        }
        pos = next + 1;
    }
    return {};
}

} // namespace tev::os
