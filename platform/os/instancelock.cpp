#include "platform/os/os.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tev::os {
namespace {

int open_retry(const char* path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void close_fd(int fd)
{
    // Linux releases the descriptor even when close reports EINTR, so it is never retried.
    close(fd);
}

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool write_all(int fd, const unsigned char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void nap_ms(int ms)
{
    timespec ts{0, static_cast<long>(ms) * 1000000};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// Another copy may be between creating the file and writing its pid.
constexpr int k_read_retry_ms = 200;
constexpr int k_read_retry_step_ms = 5;
// Each retry means another process replaced the file between our open and our lock.
constexpr int k_max_lock_attempts = 100;

} // namespace

InstanceLock::~InstanceLock()
{
    release();
}

InstanceLock::Result InstanceLock::acquire(const std::string& path)
{
    release();
    m_error.clear();
    for (int attempt = 0; attempt < k_max_lock_attempts; ++attempt) {
        const int fd = open_retry(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            m_error = std::strerror(errno);
            return Result::failed;
        }
        int rc;
        do {
            rc = flock(fd, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            const int err = errno;
            close_fd(fd);
            if (err == EWOULDBLOCK)
                return Result::held;
            m_error = std::strerror(err);
            return Result::failed;
        }
        // The previous holder unlinks the file before closing it: a lock won on the unlinked file
        // would be a lock nobody else can see.
        struct stat locked {}, named {};
        if (fstat(fd, &locked) != 0) {
            m_error = std::strerror(errno);
            close_fd(fd);
            return Result::failed;
        }
        if (stat(path.c_str(), &named) != 0 || !same_file(locked, named)) {
            close_fd(fd);
            continue;
        }
        m_fd = fd;
        m_path = path;
        // The lock is ours even when the pid cannot be written; a second copy then finds no
        // pid and only exits, so the failure is reported through error_text alone.
        const std::uint32_t pid = process_id();
        const unsigned char bytes[4] = {
            static_cast<unsigned char>(pid), static_cast<unsigned char>(pid >> 8),
            static_cast<unsigned char>(pid >> 16), static_cast<unsigned char>(pid >> 24)};
        int trunc_rc;
        do {
            trunc_rc = ftruncate(fd, 0);
        } while (trunc_rc != 0 && errno == EINTR);
        if (trunc_rc != 0 || !write_all(fd, bytes, sizeof bytes))
            m_error = std::strerror(errno);
        return Result::acquired;
    }
    m_error = "the lock file keeps being replaced";
    return Result::failed;
}

void InstanceLock::release()
{
    if (m_fd < 0)
        return;
    // Only our own file: never remove a lock file that another copy has put in its place.
    struct stat locked {}, named {};
    if (fstat(m_fd, &locked) == 0 && stat(m_path.c_str(), &named) == 0 && same_file(locked, named))
        unlink(m_path.c_str());
    close_fd(m_fd);
    m_fd = -1;
    m_path.clear();
}

bool signal_running_copy(const std::string& lock_path)
{
    const int fd = open_retry(lock_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char bytes[4] = {};
    std::size_t got = 0;
    const std::int64_t give_up = monotonic_ms() + k_read_retry_ms;
    while (got < sizeof bytes) {
        const ssize_t n = pread(fd, bytes + got, sizeof bytes - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (monotonic_ms() >= give_up)
            break;
        nap_ms(k_read_retry_step_ms);
    }
    close_fd(fd);
    if (got < sizeof bytes)
        return false;

    const std::uint32_t pid = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                              std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
    // Above INT_MAX the pid would turn negative and kill() would signal a whole process group.
    if (pid <= 1 || pid > static_cast<std::uint32_t>(INT_MAX) || pid == process_id())
        return false;

    struct stat theirs {}, ours {};
    const std::string their_exe = "/proc/" + std::to_string(pid) + "/exe";
    if (stat(their_exe.c_str(), &theirs) != 0 || stat("/proc/self/exe", &ours) != 0 ||
        !same_file(theirs, ours))
        return false;
    return kill(static_cast<pid_t>(pid), SIGUSR1) == 0;
}

} // namespace tev::os
