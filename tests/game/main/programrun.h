#pragma once

// Running the real program from a test, as a user would: the program started with a per-user
// folder of the test's own and its stderr in a file, waits for its exit and for lines it prints,
// and its window on the X server that scripts/test starts. The program tests and the smoke run
// share them.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tev::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The upper limit of every wait for the program: it costs nothing when the awaited event comes, and
// the program built with the sanitizers takes tens of seconds to start on a loaded machine.
inline constexpr std::chrono::seconds kWait = std::chrono::seconds(90);

struct Child {
    pid_t pid = -1;
    std::string stderr_path;
};

// Variables to set for the child; a null value unsets one.
using Env = std::vector<std::pair<const char*, const char*>>;

// Starts the program with HOME and XDG_DATA_HOME of the test's own. The child runs before_exec,
// when given, just before it becomes the program (a failure there ends it with 126).
inline Child spawn(const fs::path& home, const std::string& xdg, const fs::path& stderr_file,
                   const std::string& exe = BRINDLEWOOD_EXE, const Env& env = {},
                   bool (*before_exec)(const std::string& xdg) = nullptr)
{
    Child c;
    c.stderr_path = stderr_file.string();
    c.pid = fork();
    if (c.pid == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", xdg.c_str(), 1);
        setenv("BRINDLEWOOD_NO_MESSAGEBOX", "1", 1);
        for (const auto& [name, value] : env) {
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
        int fd = open(c.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 2);
            close(fd);
        }
        // A copy left running must not hold the test runner's output open.
        fd = open("/dev/null", O_WRONLY);
        if (fd >= 0) {
            dup2(fd, 1);
            close(fd);
        }
        if (before_exec && !before_exec(xdg))
            _exit(126);
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return c;
}

// Kills a copy the test leaves running when it fails half-way.
class KillOnExit {
public:
    explicit KillOnExit(pid_t pid) : m_pid(pid) {}
    ~KillOnExit()
    {
        if (m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    KillOnExit(const KillOnExit&) = delete;
    KillOnExit& operator=(const KillOnExit&) = delete;

private:
    pid_t m_pid;
};

// Waits up to the limit; returns the exit status or -1 on timeout.
inline int wait_exit(pid_t pid, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() > end)
            return -1;
        std::this_thread::sleep_for(10ms);
    }
}

inline std::vector<unsigned char> read_file(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string read_text(const fs::path& p)
{
    const auto bytes = read_file(p);
    return std::string(bytes.begin(), bytes.end());
}

// Polls until the file holds the text.
inline bool wait_for_text(const fs::path& file, const std::string& text, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (read_text(file).find(text) != std::string::npos)
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

// The top-level X window of a process, found by the pid SDL puts on it.
class XWindowOf {
public:
    explicit XWindowOf(const char* name = nullptr)
    {
        // A loaded X server can turn a new connection away for a moment: try again for a while.
        for (int i = 0; i < 50 && !m_display; ++i) {
            m_display = XOpenDisplay(name);
            if (!m_display)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Other programs' windows come and go while they are looked at: their errors are expected.
        m_handler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~XWindowOf()
    {
        if (m_display)
            XCloseDisplay(m_display);
        XSetErrorHandler(m_handler);
    }
    XWindowOf(const XWindowOf&) = delete;
    XWindowOf& operator=(const XWindowOf&) = delete;

    Display* display() const { return m_display; }

    // 0 until the process has a window on the screen.
    ::Window find(pid_t pid)
    {
        const Atom pid_atom = XInternAtom(m_display, "_NET_WM_PID", False);
        ::Window root = DefaultRootWindow(m_display), parent = 0, *children = nullptr;
        unsigned count = 0;
        ::Window found = 0;
        if (!XQueryTree(m_display, root, &root, &parent, &children, &count))
            return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(m_display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &data) == Success &&
                data) {
                XWindowAttributes attributes{};
                if (items == 1 && format == 32 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid &&
                    XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable)
                    found = children[i];
                XFree(data);
            }
        }
        if (children)
            XFree(children);
        return found;
    }

    // The top-level windows on the screen with that title.
    std::vector<::Window> find_named(const std::string& title)
    {
        ::Window root = DefaultRootWindow(m_display), parent = 0, *children = nullptr;
        unsigned count = 0;
        std::vector<::Window> found;
        if (!XQueryTree(m_display, root, &root, &parent, &children, &count))
            return found;
        const Atom net_name = XInternAtom(m_display, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            std::string name;
            char* plain = nullptr;
            if (XFetchName(m_display, children[i], &plain) && plain) {
                name = plain;
                XFree(plain);
            }
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (name.empty() &&
                XGetWindowProperty(m_display, children[i], net_name, 0, 256, False, utf8, &type, &format, &items,
                                   &after, &data) == Success &&
                data) {
                name.assign(reinterpret_cast<const char*>(data), items);
                XFree(data);
            }
            if (name == title)
                found.push_back(children[i]);
        }
        if (children)
            XFree(children);
        return found;
    }

    ::Window wait_for(pid_t pid, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (::Window w = find(pid))
                return w;
            std::this_thread::sleep_for(20ms);
        }
        return 0;
    }

    // True once something other than black shows in the window: the first frame is presented.
    bool wait_for_picture(::Window w, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(m_display, w, &a)) {
                if (XImage* image =
                        XGetImage(m_display, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap)) {
                    bool drawn = false;
                    for (int y = 0; y < a.height && !drawn; y += 4)
                        for (int x = 0; x < a.width && !drawn; x += 4)
                            drawn = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
                    XDestroyImage(image);
                    if (drawn)
                        return true;
                }
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // What a window manager sends when the user closes the window.
    void close(::Window w)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, w, False, NoEventMask, &e);
        XFlush(m_display);
    }

private:
    Display* m_display = nullptr;
    int (*m_handler)(Display*, XErrorEvent*) = nullptr;
};

// An X server of the test's own, at 1280 x 1024 like scripts/test's: no other test's window covers a
// window there or moves its pointer, and the test can take it away.
class OwnXServer {
public:
    OwnXServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   "-auth", "/dev/null", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buffer[32] = {};
        std::size_t got = 0;
        for (ssize_t n; got < sizeof buffer - 1 && (n = read(fds[0], buffer + got, sizeof buffer - 1 - got)) > 0;) {
            got += std::size_t(n);
            if (std::memchr(buffer, '\n', got))
                break;
        }
        close(fds[0]);
        const std::string number(buffer, got);
        if (!number.empty() && number[0] >= '0' && number[0] <= '9')
            m_display = ":" + number.substr(0, number.find('\n'));
    }
    ~OwnXServer() { stop(); }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    const std::string& display() const { return m_display; }
    void stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

} // namespace tev::test
