#pragma once

// The program's outermost frame: the per-user folder, the single-instance lock, the guarded
// start / run / stop of the services, and the emergency shutdown.

#include <string>

namespace tev {

class TStream;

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

    static TStream& log();
    static Application* instance() { return s_instance; }

    const std::string& maker() const { return m_maker; }
    const std::string& product() const { return m_product; }
    const std::string& version() const { return m_version; }
    int exit_code() const { return m_exit_code; }

protected:
    // The personal folder: the per-user data folder + maker/product, lower-cased.
    std::string personal_dir_for(const std::string& system_dir) const;

private:
    std::string m_maker;
    std::string m_product;
    std::string m_version;
    int m_exit_code = 0;

    static Application* s_instance;
};

// Termination signals and raise requests from a second copy arrive as flags; the window's message
// pump (or, before there is a window, a task of the application) polls them here.
// A termination request stops the Mainframe; a raise request calls the raise handler.
void poll_os_requests();
void set_raise_handler(void (*handler)());

} // namespace tev
