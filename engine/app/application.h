#pragma once

// The program's outermost frame: the per-user folder, the single-instance lock, the guarded
// start / run / stop of the services, and the emergency shutdown.

#include <string>

namespace tev {

class TStream;
namespace os {
class InstanceLock;
}

class Application {
public:
    Application(const std::string& maker, const std::string& product, const std::string& version);
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The whole life of the program; returns the exit code.
    int run();

    virtual void start();
    virtual void stop();
    virtual void emergency_shutdown(const std::string& text);
    // Where nothing can be shut down any more (the display connection is gone): logs the text,
    // prints the message box text to stderr without a box, lets the lock go and ends the process
    // with exit code 1. Nothing else is stopped or saved.
    [[noreturn]] void abandon(const std::string& text);

    static TStream& log();
    static Application* instance() { return s_instance; }

    const std::string& maker() const { return m_maker; }
    const std::string& product() const { return m_product; }
    const std::string& version() const { return m_version; }
    int exit_code() const { return m_exit_code; }
    // A service's stop may make a clean run end with a failure code (a last save that failed).
    void set_exit_code(int code) { m_exit_code = code; }

protected:
    // The personal folder: the per-user data folder + maker/product, lower-cased.
    std::string personal_dir_for(const std::string& system_dir) const;
    // Lets the single-instance lock go (and removes "locker.tmp") before the run ends: an error box
    // may stay up for long, and a new start must not find the lock held by it.
    void release_lock();

private:
    std::string m_maker;
    std::string m_product;
    std::string m_version;
    int m_exit_code = 0;
    os::InstanceLock* m_lock = nullptr; // run()'s lock while it runs

    static Application* s_instance;
};

// Termination signals and raise requests from a second copy arrive as flags; the window's message
// pump (or, before there is a window, a task of the application) polls them here.
// A termination request stops the Mainframe; a raise request calls the raise handler.
void poll_os_requests();
void set_raise_handler(void (*handler)());

} // namespace tev
