/*
 * Checks how the Mainframe initialises services on registration, shuts them down in reverse order
 * and reports failures in either step. Probe writes its calls and its destruction into one event
 * list, so that list shows the order of calls and the lifetime of objects together. Most tests
 * leave the registry as the only holder of a service, so their raw pointers are valid only until
 * it is unregistered. A failed step keeps the entry, which allows a later shutdown.
 */
#include "engine/app/service.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/base/tstream.h"
#include "tests/support/fakeclock.h"
#include "tests/support/logcapture.h"

namespace tev {
namespace {

using Events = std::vector<std::string>;

// Records its initialise, shutdown and destruction; can be told to fail.
class Probe : public Service {
public:
    Probe(std::string name, Events* events) : m_name(std::move(name)), m_events(events) {}
    // Writes to the event list on destruction, so the list must outlive every probe. The fixture
    // ensures this by destroying the Mainframe in TearDown, before its members go.
    ~Probe() override { m_events->push_back("delete " + m_name); }
    std::string name() const override { return m_name; }
    void initialize() override
    {
        // Recorded before the possible throw, so a failed attempt appears in the events as well.
        m_events->push_back("init " + m_name);
        if (fail_init)
            throw Exception("init broke");
    }
    void shutdown() override
    {
        m_events->push_back("shutdown " + m_name);
        if (fail_shutdown)
            throw std::runtime_error("shutdown broke");
    }

    bool fail_init = false;
    bool fail_shutdown = false;

private:
    std::string m_name;
    Events* m_events;
};

class Unnamed : public Service {
};

class Skinned : public SkinnedService {
public:
    explicit Skinned(const std::string& name) : SkinnedService(name) {}
};

// Shows that a message was logged exactly once, which contains() cannot do. The search resumes one
// character after each match, so overlapping matches count too: "aa" occurs twice in "aaa".
int count(const std::string& text, const std::string& piece)
{
    int n = 0;
    for (auto pos = text.find(piece); pos != std::string::npos; pos = text.find(piece, pos + 1))
        ++n;
    return n;
}

class ServiceRegistry : public testing::Test {
protected:
    void SetUp() override { mf = Mainframe::create(std::make_unique<test::FakeClock>()); }
    void TearDown() override { Mainframe::destroy(); }

    // Registers a new probe the way a start function does, keeping no handle.
    Probe* start(const std::string& name)
    {
        auto* p = new Probe(name, &events);
        // The temporary handle is gone after this statement, and the registry's own handle keeps
        // the probe alive for the returned pointer.
        mf->register_service(SharedPtr<Service>(p));
        return p;
    }
    // The stop pattern: a handle made from the object itself.
    void stop(Service* s) { mf->unregister_service(SharedPtr<Service>(s)); }

    Mainframe* mf = nullptr;
    Events events;
};

TEST_F(ServiceRegistry, RegisterInitialisesAndUnregisterShutsDownAndReleases)
{
    Probe* res = start("res");
    EXPECT_EQ(events, (Events{"init res"}));
    ASSERT_EQ(mf->services().size(), 1u);
    stop(res);
    EXPECT_EQ(events, (Events{"init res", "shutdown res", "delete res"}));
    EXPECT_TRUE(mf->services().empty());
}

TEST_F(ServiceRegistry, UnregisterAllGoesInReverseOrder)
{
    start("res");
    start("skin");
    start("window");
    events.clear();
    mf->unregister_all();
    EXPECT_EQ(events, (Events{"shutdown window", "delete window", "shutdown skin", "delete skin",
                              "shutdown res", "delete res"}));
}

TEST_F(ServiceRegistry, UnregisteringTwiceReportsNotInRegister)
{
    Probe* p = start("audio");
    // Keeps the object alive past the first removal, so the second call has a valid service to
    // name in its report. This is also why no "delete audio" appears in the events.
    SharedPtr<Service> keep(p);
    test::LogCapture errors("error");
    mf->unregister_service(keep);
    EXPECT_EQ(errors.text(), "");
    mf->unregister_service(keep);
    EXPECT_TRUE(errors.contains("Service audio not in register.")) << errors.text();
    EXPECT_EQ(events, (Events{"init audio", "shutdown audio"}));
}

TEST_F(ServiceRegistry, MainframeDeletedWithServicesShutsThemDownAndReports)
{
    start("res");
    start("skin");
    events.clear();
    test::LogCapture errors("error");
    Mainframe::destroy();
    EXPECT_TRUE(errors.contains("Not all services unregistered before mainframe shutdown")) << errors.text();
    EXPECT_EQ(events, (Events{"shutdown skin", "delete skin", "shutdown res", "delete res"}));
}

TEST_F(ServiceRegistry, MainframeDeletedWhileAShutdownFailsStillDropsEveryService)
{
    start("res");
    // "skin" is shut down first because it was registered last. Its failure must not keep "res"
    // from being shut down, and destroy() logs the exception instead of passing it on.
    start("skin")->fail_shutdown = true;
    events.clear();
    test::LogCapture errors("error");
    Mainframe::destroy();
    EXPECT_EQ(events, (Events{"shutdown skin", "delete skin", "shutdown res", "delete res"}));
    EXPECT_TRUE(errors.contains("Service skin failed to shutdown. ")) << errors.text();
}

TEST_F(ServiceRegistry, FailedInitialisationIsReportedOnceAndPassedOnUnchanged)
{
    // Made by hand and not through start(), because fail_init must be set before registration
    // calls initialize().
    auto* p = new Probe("ui", &events);
    p->fail_init = true;
    test::LogCapture errors("error");
    try {
        mf->register_service(SharedPtr<Service>(p));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "init broke");
    }
    EXPECT_EQ(count(errors.text(), "failed to initialize."), 1) << errors.text();
    EXPECT_TRUE(errors.contains("Service ui failed to initialize. \r\n")) << errors.text();
    // It stays registered, so the emergency path shuts it down with the others.
    ASSERT_EQ(mf->services().size(), 1u);
    mf->unregister_all();
    EXPECT_EQ(events, (Events{"init ui", "shutdown ui", "delete ui"}));
}

TEST_F(ServiceRegistry, FailedShutdownKeepsTheEntryAndPassesOn)
{
    Probe* p = start("dxdraw");
    p->fail_shutdown = true;
    test::LogCapture errors("error");
    // The exception leaves the entry in the registry, so p is still valid and the shutdown can be
    // tried again.
    EXPECT_THROW(stop(p), std::runtime_error);
    EXPECT_EQ(count(errors.text(), "Service dxdraw failed to shutdown. "), 1) << errors.text();
    EXPECT_EQ(mf->services().size(), 1u);
    p->fail_shutdown = false;
    stop(p);
    EXPECT_TRUE(mf->services().empty());
}

TEST_F(ServiceRegistry, ShutdownMayUnregisterAnotherService)
{
    Probe* res = start("res");
    // Unregisters another service from within its own shutdown, so the registry changes while
    // unregister_all() is working through it. "chain" goes first as the last one registered, "res"
    // is removed inside that call, and it must not be shut down a second time.
    struct Chain : Probe {
        using Probe::Probe;
        Service* next = nullptr;
        void shutdown() override
        {
            Probe::shutdown();
            Mainframe::instance()->unregister_service(SharedPtr<Service>(next));
        }
    };
    auto* chain = new Chain("chain", &events);
    chain->next = res;
    mf->register_service(SharedPtr<Service>(chain));
    events.clear();
    mf->unregister_all();
    EXPECT_EQ(events, (Events{"shutdown chain", "shutdown res", "delete res", "delete chain"}));
}

TEST(Service, NamesAndLogChannels)
{
    Unnamed unnamed;
    EXPECT_EQ(unnamed.name(), "unnamed");
    Skinned skinned("api_window");
    EXPECT_EQ(skinned.name(), "api_window");
    {
        test::LogCapture common("common");
        // A service that sets no name of its own writes to the common channel, while the skinned
        // one below writes to a channel with its own name.
        unnamed.log() << "hello";
        EXPECT_EQ(common.text(), "hello");
    }
    {
        test::LogCapture own("api_window");
        skinned.log() << "mine";
        EXPECT_EQ(own.text(), "mine");
    }
}

TEST(Service, ServiceExceptionCarriesTheServiceName)
{
    Skinned s("audio");
    EXPECT_STREQ(ServiceException(s, "no device").what(), "SERVICE [audio]: no device");
    EXPECT_STREQ(ServiceException(Unnamed(), "x").what(), "SERVICE [unnamed]: x");
}

} // namespace
} // namespace tev
