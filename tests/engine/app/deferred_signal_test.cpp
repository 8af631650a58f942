// Deferred signal connections: calls posted to the Mainframe as run-once tasks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/base/signal.h"
#include "tests/support/fakeclock.h"

namespace tev {
namespace {

using Calls = std::vector<std::string>;

// Each test gets a new Mainframe on a fake clock. The two owner integers serve only through their
// addresses, which owner_id() turns into task ids. TearDown destroys the Mainframe while the
// members that callbacks refer to still exist.
class DeferredSignal : public testing::Test {
protected:
    void SetUp() override { mf = Mainframe::create(std::make_unique<test::FakeClock>()); }
    void TearDown() override { Mainframe::destroy(); }

    Mainframe* mf = nullptr;
    Calls calls;
    int owner = 0;
    int other_owner = 0;
};

TEST_F(DeferredSignal, RunsAtTheNextStepWithTheEmittedValues)
{
    Socket<void(std::string, int)> s;
    sign_deffered(s, &owner, [&](std::string text, int n) { calls.push_back(text + std::to_string(n)); });
    std::string text = "a";
    s.emit(text, 1);
    // Changing the variable after the emission shows that the posted call holds its own copy: the
    // result is "a1", not "changed1".
    text = "changed";
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(mf->task_ids(), (std::vector<std::uintptr_t>{owner_id(&owner)}));
    mf->step();
    EXPECT_EQ(calls, (Calls{"a1"}));
    EXPECT_EQ(mf->task_count(), 0u);
}

TEST_F(DeferredSignal, EachEmissionPostsItsOwnCall)
{
    Socket<void(int)> s;
    sign_deffered(s, &owner, [&](int n) { calls.push_back(std::to_string(n)); });
    s.emit(1);
    s.emit(2);
    EXPECT_EQ(mf->task_count(), 2u);
    mf->run();
    EXPECT_EQ(calls, (Calls{"1", "2"}));
}

TEST_F(DeferredSignal, RunsBeforeWaitingTasks)
{
    Socket<void()> s;
    mf->add_task([&] { calls.push_back("timer"); }, 1, 10, Mainframe::periodic);
    sign_deffered(s, &owner, [&] { calls.push_back("deferred"); });
    s.emit();
    // One step runs one task. The deferred call is due at once and the timer only after 10 ms, so
    // the timer stays in the list.
    mf->step();
    EXPECT_EQ(calls, (Calls{"deferred"}));
}

TEST_F(DeferredSignal, PendingCallRunsWhenItsOwnersTasksAreRemoved)
{
    Socket<void(int)> s;
    sign_deffered(s, &owner, [&](int n) { calls.push_back("mine" + std::to_string(n)); });
    sign_deffered(s, &other_owner, [&](int n) { calls.push_back("other" + std::to_string(n)); });
    s.emit(5);
    // Removal runs the owner's pending call on the spot instead of dropping it. The call of the
    // other owner waits for the next step.
    mf->remove_task(owner_id(&owner));
    EXPECT_EQ(calls, (Calls{"mine5"}));
    mf->step();
    EXPECT_EQ(calls, (Calls{"mine5", "other5"}));
}

TEST_F(DeferredSignal, HandlerMayDisconnectOrDestroyTheSignal)
{
    auto s = std::make_unique<Socket<void()>>();
    sign_deffered(*s, &owner, [&] {
        calls.push_back("deferred");
        // The handler destroys the socket it was connected to, so the posted task must not need
        // the socket any more. The instant handler comes first because it runs inside emit().
        s.reset();
    });
    sign_instant(*s, &owner, [&] { calls.push_back("instant"); });
    s->emit();
    mf->step();
    EXPECT_FALSE(s);
    EXPECT_EQ(calls, (Calls{"instant", "deferred"}));
}

struct Payload : SharedObject {
    explicit Payload(int* deaths) : deaths(deaths) {}
    ~Payload() override { ++*deaths; }
    int* deaths;
};

TEST_F(DeferredSignal, SharedArgumentLivesUntilTheCallHasRun)
{
    Socket<void(SharedPtr<Payload>)> s;
    int deaths = 0;
    bool alive_in_call = false;
    sign_deffered(s, &owner, [&](SharedPtr<Payload> p) { alive_in_call = p && deaths == 0; });
    // No handle is kept here, so the posted task alone keeps the payload alive until the step has
    // run it.
    s(new Payload(&deaths));
    EXPECT_EQ(deaths, 0);
    mf->step();
    EXPECT_TRUE(alive_in_call);
    EXPECT_EQ(deaths, 1);
}

TEST_F(DeferredSignal, EmptyCallbackFailsWhenTheTaskRuns)
{
    Socket<void()> s;
    sign_deffered(s, &owner, Socket<void()>::Callback());
    EXPECT_NO_THROW(s.emit());
    EXPECT_THROW(mf->step(), std::bad_function_call);
}

} // namespace
} // namespace tev
