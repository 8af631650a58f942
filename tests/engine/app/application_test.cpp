/*
 * Runs a small Application subclass through run() and checks the exit code, the log text and the
 * order in which services shut down. start() registers two services and then either posts a task
 * that stops the loop or throws; stop() unregisters them before the base class stops. The services
 * write into the global g_events, which outlives a single test, so the tests that compare it clear
 * it first. The last test follows operating system signals without calling run(), so it creates
 * and destroys the Mainframe itself.
 */
#include "engine/app/application.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/app/service.h"
#include "engine/base/exception.h"
#include "engine/base/sharedptr.h"
#include "platform/os/os.h"
#include "tests/support/logcapture.h"

namespace tev {
namespace {

std::vector<std::string> g_events;

class Recorder : public Service {
public:
    explicit Recorder(std::string name) : m_name(std::move(name)) {}
    std::string name() const override { return m_name; }
    void shutdown() override
    {
        // The exit code is read at the moment of shutdown, so the event shows whether run() had
        // already set it by then.
        g_events.push_back("shutdown " + m_name + " exit=" + std::to_string(Application::instance()->exit_code()));
    }

private:
    std::string m_name;
};

// Shares no base with std::exception, so a handler for that type misses it and only a catch-all
// can turn it into exit code 1.
struct NotAStdException {};

// Registers two services, then fails the way the test asks.
class FailingApp : public Application {
public:
    enum class Failure { none, exception, foreign };
    explicit FailingApp(Failure f) : Application("Velmora", "Brindlewood", "1.0.0"), m_failure(f) {}

    void start() override
    {
        Application::start();
        Mainframe::instance()->register_service(SharedPtr<Service>(new Recorder("res")));
        Mainframe::instance()->register_service(SharedPtr<Service>(new Recorder("skin")));
        if (m_failure == Failure::exception)
            TEV_THROW(CoreException, "node not found");
        if (m_failure == Failure::foreign)
            throw NotAStdException{};
        // One task that stops the loop, so the run completes normally.
        Mainframe::instance()->add_task([] { Mainframe::instance()->stop(); }, 0, 0, 1);
    }
    void stop() override
    {
        // The services have to go while the Mainframe still exists, because unregistering is done
        // through its instance. After run() the tests expect that instance to be null.
        Mainframe::instance()->unregister_all();
        Application::stop();
    }

private:
    Failure m_failure;
};

TEST(Application, NormalRunLogsItsLinesInOrderAndExitsZero)
{
    g_events.clear();
    test::LogCapture app_log("application");
    FailingApp app(FailingApp::Failure::none);
    EXPECT_EQ(Application::instance(), &app);
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(Mainframe::instance(), nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string>{"shutdown skin exit=0", "shutdown res exit=0"}));

    const std::string& t = app_log.text();
    const char* order[] = {"Starting Brindlewood...\r\n", "Version 1.0.0\r\n", "Personal dir ", "Random seed is ",
                           "Started done.\r\n\r\n", "Running...\r\n", "Completed done.\r\n\r\n",
                           "Shuting down...\r\n", "Shutdown done.\r\n"};
    std::size_t at = 0;
    for (const char* line : order) {
        // Each search starts where the previous line was found, so a line that occurs only before
        // its predecessor counts as missing.
        const std::size_t found = t.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << t;
        at = found;
    }
}

TEST(Application, FailedStartShutsDownInReverseWithExitCodeAlreadyOne)
{
    g_events.clear();
    test::LogCapture app_log("application");
    test::LogCapture error_log("error");
    FailingApp app(FailingApp::Failure::exception);
    EXPECT_EQ(app.run(), 1);
    EXPECT_EQ(Mainframe::instance(), nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string>{"shutdown skin exit=1", "shutdown res exit=1"}));
    EXPECT_TRUE(app_log.contains("Failed! Problem: Core: node not found\r\n")) << app_log.text();
    EXPECT_TRUE(app_log.contains("Emergency shutdown completed.")) << app_log.text();
    EXPECT_FALSE(app_log.contains("Started done."));
}

TEST(Application, ForeignExceptionIsAnUnknownError)
{
    test::LogCapture app_log("application");
    FailingApp app(FailingApp::Failure::foreign);
    EXPECT_EQ(app.run(), 1);
    EXPECT_TRUE(app_log.contains("Failed! Problem: Unknown error")) << app_log.text();
}

int g_raised = 0;

TEST(Application, RaiseRequestReachesTheHandlerAndTerminationStopsTheMainframe)
{
    FailingApp app(FailingApp::Failure::none); // only for the instance
    Mainframe::create();
    g_raised = 0;
    set_raise_handler([] { ++g_raised; });
    // The test process itself gets the handlers the program installs.
    os::install_signal_handlers();
    // raise() returns only after the signal handler has run, so the request is already waiting
    // when poll_os_requests() looks for it.
    ASSERT_EQ(raise(SIGUSR1), 0);
    poll_os_requests();
    EXPECT_EQ(g_raised, 1);
    poll_os_requests();
    EXPECT_EQ(g_raised, 1) << "one request, one raise";
    EXPECT_FALSE(Mainframe::instance()->stopped());
    ASSERT_EQ(raise(SIGTERM), 0);
    poll_os_requests();
    EXPECT_TRUE(Mainframe::instance()->stopped());
    // The signal flags and the raise handler do not belong to the Mainframe, so they are cleared
    // separately to keep this test from affecting the next one.
    os::reset_signal_flags();
    set_raise_handler(nullptr);
    Mainframe::destroy();
}

} // namespace
} // namespace tev
