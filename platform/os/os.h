#pragma once

// The Linux layer under the engine: clock, sleep, folders, the single-instance lock, termination
// signals, the desktop's document opener and message boxes. Results are plain values; the engine
// turns failures into its own messages. No SDL or Boost type appears here.

#include <cstdint>
#include <memory>
#include <string>

namespace tev::os {

// Milliseconds of a monotonic clock since the process started (the first reading is taken during
// static initialisation of this library, so values start near 0).
std::int64_t monotonic_ms();

// The process-wide wake event (an eventfd). sleep_ms blocks until the time has passed or wake() is
// called; a wake that arrives while nobody sleeps makes the next sleep return at once.
// Returns false when the sleep could not be set up (it then does not wait). ms <= 0 returns at
// once and leaves a pending wake in place.
bool sleep_ms(int ms);
// Async-signal-safe.
void wake();

std::uint32_t process_id();

// The folder of /proc/self/exe, with a trailing '/'. Tests may override it.
std::string program_dir();
void set_program_dir_override(const std::string& dir); // empty clears the override

// The per-user application-data folder with a trailing '/': $XDG_DATA_HOME when set, non-empty and
// absolute; else $HOME/.local/share; else the password-file home + .local/share. Empty on failure.
std::string user_data_dir();

// Creates every missing level of an absolute folder path with the given mode.
// Returns an empty string on success, else the OS error text.
std::string create_directories(const std::string& dir, unsigned mode = 0700);

// The single-instance lock on a file ("locker.tmp").
class InstanceLock {
public:
    enum class Result { acquired, held, failed };

    InstanceLock() = default;
    ~InstanceLock(); // releases
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Opens without truncating, takes flock(LOCK_EX|LOCK_NB) (retrying when the path was replaced
    // under the lock), then truncates and writes our pid as 4 bytes little-endian. A pid that
    // cannot be written still gives acquired, with error_text set. Releases a lock held before.
    Result acquire(const std::string& path);
    // Unlink (only while the path is still our file), then close. Does nothing when not held.
    void release();
    bool held() const { return m_fd >= 0; }
    // The OS error text of the last failure, for the "error" channel.
    const std::string& error_text() const { return m_error; }

private:
    int m_fd = -1;
    std::string m_path;
    std::string m_error;
};

// A copy that could not take the lock: reads the pid in the lock file (retrying up to 200 ms while
// it is short) and sends it SIGUSR1 when it is above 1, not our own, and runs the same executable.
// Returns true when a signal was sent.
bool signal_running_copy(const std::string& lock_path);

// SIGUSR1 (raise the window), SIGTERM, SIGINT and SIGHUP: handlers only set flags and wake the
// sleep. A second termination signal ends the process at once. SIGPIPE is ignored: a write to a
// closed connection fails with EPIPE instead.
void install_signal_handlers();
// True once per SIGUSR1 received since the last call.
bool take_raise_request();
// True after a termination signal.
bool stop_requested();
// For tests: clears both flags.
void reset_signal_flags();

// Hands a file or an address to the desktop's opener, "xdg-open" found on PATH, as one argument
// (never through a shell, so no character in it changes the command). The opener runs detached, in
// a session of its own, with stdin from /dev/null and default signal handling; none of our
// descriptors (all close-on-exec) reach it, and nothing is left for us to reap. Returns an empty
// string once the opener started, else "xdg-open: " and the OS error text (a missing opener among
// them). What the opener then makes of the argument is not reported back.
std::string open_document(const std::string& target);

// Shows a message box through SDL (unless BRINDLEWOOD_NO_MESSAGEBOX=1) and always prints
// "<caption>: <text>" to stderr; show false prints only. While the box is up one termination
// signal ends the process (the polite stop could not happen before the box is closed); the
// handlers are back afterwards. A process SDL starts for the box dies with ours.
void message_box(const std::string& caption, const std::string& text, bool show = true);

// For message_box: termination signals take their default action until the guard ends.
class DefaultStopSignals {
public:
    DefaultStopSignals();
    ~DefaultStopSignals();
    DefaultStopSignals(const DefaultStopSignals&) = delete;
    DefaultStopSignals& operator=(const DefaultStopSignals&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};

} // namespace tev::os
