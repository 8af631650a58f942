/*
 * Runs the program from lock to exit code. run() takes the per-user lock, calls start(), steps the
 * Mainframe until it stops, then calls stop(); an exception on the way goes to
 * emergency_shutdown() instead. The lock object lives on run()'s stack and is lent to the failure
 * paths through m_lock. Stop and raise requests from the system come in separately, through
 * poll_os_requests().
 */
#include "engine/app/application.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>

#include "engine/app/mainframe.h"
#include "engine/base/crtrand.h"
#include "engine/base/exception.h"
#include "engine/base/files.h"
#include "engine/base/log.h"
#include "engine/base/system.h"
#include "engine/base/textutil.h"
#include "engine/base/tstream.h"
#include "platform/os/os.h"

namespace tev {

Application* Application::s_instance = nullptr;

namespace {
// Called by poll_os_requests(); while null, a raise request is only logged.
void (*g_raise_handler)() = nullptr;
}

Application::Application(const std::string& maker, const std::string& product, const std::string& version)
    : m_maker(maker), m_product(product), m_version(version)
{
    s_instance = this;
}

Application::~Application()
{
    // A later Application may have taken over the pointer, which must then stay.
    if (s_instance == this)
        s_instance = nullptr;
}

TStream& Application::log() { return Log::get("application"); }

// Only maker and product are lower-cased; system_dir is used as it is and must end in a slash.
// "/data/" with "Foo" and "Bar" gives "/data/foo/bar/".
std::string Application::personal_dir_for(const std::string& system_dir) const
{
    std::string maker = m_maker;
    std::string product = m_product;
    to_lower(maker);
    to_lower(product);
    return system_dir + maker + "/" + product + "/";
}

int Application::run()
{
    // Before the lock, so a second copy's raise request is never fatal to us.
    os::install_signal_handlers();

    os::InstanceLock lock;
    // The lock is reachable from the emergency paths only while run() holds it.
    struct LockRef {
        // The assignment in the initializer yields m_lock itself, so this reference clears the
        // member, not a copy.
        os::InstanceLock*& ref;
        // Declared after the lock and so destroyed before it: m_lock never points to a dead lock,
        // whichever way run() is left.
        ~LockRef() { ref = nullptr; }
    } lock_ref{m_lock = &lock};
    try {
        const std::string personal = personal_dir_for(get_system_personal_dir().str());
        set_personal_dir(FilePath(personal));
        std::error_code ec;
        if (!std::filesystem::is_directory(personal, ec)) {
            const std::string reason = os::create_directories(personal, 0700);
            error_log() << "create folder " << quote_text(personal).c_str() << ": "
                        << (reason.empty() ? "not a folder" : reason.c_str()) << t_io::endl;
            TEV_THROW(CoreException, "unable to create the per-user folder \"" + personal +
                                         "\": " + (reason.empty() ? "not a folder" : reason) + ".");
        }

        // The lock file lies in the per-user folder, so the folder check has to come first.
        const std::string lock_path = personal + "locker.tmp";
        switch (lock.acquire(lock_path)) {
        case os::InstanceLock::Result::acquired:
            break;
        case os::InstanceLock::Result::held:
            // Another copy runs: ask it to come to the front and leave quietly.
            os::signal_running_copy(lock_path);
            // Nothing has been started yet, so neither stop() nor m_exit_code takes part.
            return 0;
        case os::InstanceLock::Result::failed:
            error_log() << "lock file " << quote_text(lock_path).c_str() << ": " << lock.error_text().c_str()
                        << t_io::endl;
            TEV_THROW(CoreException, "unable to create lock file \"" + lock_path + "\": " + lock.error_text() + ".");
        }

        start();
        log() << "Started done." << t_io::endl << t_io::endl;
        log() << "Running..." << t_io::endl;
        // Without a Mainframe, as when an override of start() creates none, the loop is skipped
        // and the run ends normally.
        if (Mainframe* mainframe = Mainframe::instance()) {
            while (mainframe->is_running())
                mainframe->step();
        }
        log() << "Completed done." << t_io::endl << t_io::endl;
        log() << "Shuting down..." << t_io::endl;
        // Still inside the try, so an exception from an override of stop() also ends in
        // emergency_shutdown().
        stop();
        log() << "Shutdown done." << t_io::endl;
    } catch (const std::exception& e) {
        emergency_shutdown(e.what());
    } catch (...) {
        emergency_shutdown("Unknown error");
    }

    // After a failure emergency_shutdown() has already let the lock go, so release() has to accept
    // a second call.
    lock.release();
    // Stays 0 unless emergency_shutdown() or set_exit_code() changed it.
    return m_exit_code;
}

void Application::abandon(const std::string& text)
{
    error_log() << text.c_str() << t_io::endl;
    log() << "Failed! Problem: " << text.c_str() << t_io::endl;
    release_lock();
    os::message_box("TEV debug message", "Application error: " + text + "\r\nPlease contact support.", false);
    // _Exit runs no destructors and no atexit handlers, which is why the lock is released by hand
    // above.
    std::_Exit(1);
}

void Application::release_lock()
{
    // Null outside run(), where there is no lock to let go.
    if (m_lock)
        m_lock->release();
}

void Application::start()
{
    set_current_dir(get_exe_path());
    log() << "Starting " << m_product.c_str() << "..." << t_io::endl;
    log() << "Version " << m_version.c_str() << t_io::endl;
    log() << "Personal dir " << get_system_personal_dir().c_str() << t_io::endl;
    // The seed is logged, so the random sequence of a run can be reproduced from its log.
    const int seed = timer_ms();
    log() << "Random seed is " << seed << t_io::endl;
    crt_srand(static_cast<std::uint32_t>(seed));
    // Only creates the Mainframe, with no services or tasks; an override that registers some has
    // to call this first.
    Mainframe::create();
}

// Services still registered here are reported as an error and shut down newest first by the
// Mainframe's destructor.
void Application::stop() { Mainframe::destroy(); }

void Application::emergency_shutdown(const std::string& text)
{
    error_log() << text.c_str() << t_io::endl;
    log() << "Failed! Problem: " << text.c_str() << t_io::endl;
    // Before any service shuts down, so shutdowns can tell a failed run (the game saves no profiles).
    m_exit_code = 1;
    // There is no Mainframe when the failure came before start() created it, for example while
    // taking the lock.
    if (Mainframe::instance()) {
        try {
            // Emptying the registry first lets a failing service shutdown reach the catch below,
            // since the Mainframe's destructor swallows such exceptions. The first failure ends
            // the loop, leaving the Mainframe and the remaining services undestroyed.
            Mainframe::instance()->unregister_all();
            Mainframe::destroy();
            log() << "Emergency shutdown completed." << t_io::endl;
        } catch (...) {
            log() << "Emergency shutdown failed." << t_io::endl;
        }
    }
    release_lock();
    os::message_box("TEV debug message", "Application error: " + text + "\r\nPlease contact support.");
}

// The two requests are independent, so one poll can serve both. Stopping only tells the Mainframe
// to end its loop; run() then goes through the normal stop().
void poll_os_requests()
{
    if (os::stop_requested()) {
        if (Mainframe* mainframe = Mainframe::instance())
            mainframe->stop();
    }
    if (os::take_raise_request()) {
        Application::log() << "Raise request received." << t_io::endl;
        if (g_raise_handler)
            g_raise_handler();
    }
}

// Replaces the former handler; null turns the call off.
void set_raise_handler(void (*handler)()) { g_raise_handler = handler; }

} // namespace tev
