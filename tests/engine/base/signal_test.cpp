/*
 * Exercises Socket, a signal whose connections each pair a callback with the address of an owner.
 * Emitting runs a signal's callbacks in connection order, and disconnect_owner() removes one
 * owner's connections from that signal alone. Several tests add connections, drop them or destroy
 * signals from inside a running callback, often with a second signal of the same signature nearby
 * that must stay unaffected. The rest cover argument passing, copying, deferred calls and a signal
 * that outlives the test using it.
 */
#include "engine/base/signal.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/logcapture.h"

namespace tev {
namespace {

using Calls = std::vector<std::string>;

// Supplies distinct addresses to serve as owners; the ints are never read, so they can stay
// uninitialised.
struct Owners {
    int a, b, c;
};

TEST(Signal, ConnectionsRunInOrderAndOnlyForTheirSignal)
{
    Socket<void(int)> one, two;
    Owners o;
    Calls calls;
    sign_instant(one, &o.a, [&](int v) { calls.push_back("a" + std::to_string(v)); });
    sign_instant(two, &o.b, [&](int v) { calls.push_back("other" + std::to_string(v)); });
    sign_instant(one, &o.b, [&](int v) { calls.push_back("b" + std::to_string(v)); });
    one.emit(1);
    one(2);
    EXPECT_EQ(calls, (Calls{"a1", "b1", "a2", "b2"}));
    EXPECT_EQ(one.connection_count(), 2u);
}

TEST(Signal, EmissionWithoutConnectionsDoesNothing)
{
    Socket<void()> s;
    EXPECT_NO_THROW(s.emit());
}

TEST(Signal, DisconnectOwnerKeepsTheOthersInOrder)
{
    Socket<void()> s;
    Owners o;
    Calls calls;
    sign_instant(s, &o.a, [&] { calls.push_back("a"); });
    sign_instant(s, &o.b, [&] { calls.push_back("b1"); });
    sign_instant(s, &o.c, [&] { calls.push_back("c"); });
    sign_instant(s, &o.b, [&] { calls.push_back("b2"); });
    // One call removes both b1 and b2, although c was connected between them.
    s.disconnect_owner(&o.b);
    int stranger = 0;
    s.disconnect_owner(&stranger); // an owner without connections: nothing
    s.emit();
    EXPECT_EQ(calls, (Calls{"a", "c"}));
}

TEST(Signal, DestroyingASignalDropsItsConnectionsOnly)
{
    Owners o;
    Calls calls;
    // Has the same signature and owner as the signal destroyed below, so it would lose its
    // connection if the cleanup went by either of those instead of by signal.
    Socket<void(char)> keep;
    sign_instant(keep, &o.a, [&](char c) { calls.push_back(std::string(1, c)); });
    {
        Socket<void(char)> gone;
        sign_instant(gone, &o.a, [&](char) { calls.push_back("gone"); });
    }
    // A new signal may take the old one's address: it must start without connections.
    Socket<void(char)> fresh;
    EXPECT_EQ(fresh.connection_count(), 0u);
    fresh.emit('x');
    keep.emit('k');
    EXPECT_EQ(calls, (Calls{"k"}));
}

TEST(Signal, ArgumentsAreCopiedOrPassedThroughAsDeclared)
{
    Socket<void(int&)> by_ref;
    int target = 1;
    Owners o;
    sign_instant(by_ref, &o.a, [](int& v) { v *= 10; });
    // The result depends on the order: 1 * 10 + 1 is 11, while the reverse would give 20.
    sign_instant(by_ref, &o.b, [](int& v) { v += 1; });
    by_ref.emit(target);
    EXPECT_EQ(target, 11);

    Socket<void(std::string)> by_value;
    sign_instant(by_value, &o.a, [](std::string s) { s += "!"; });
    std::string text = "hi";
    by_value.emit(text);
    EXPECT_EQ(text, "hi");
}

TEST(Signal, ConnectionAddedDuringTheEmissionRunsInTheSameEmission)
{
    Socket<void()> s, other;
    Owners o;
    Calls calls;
    sign_instant(s, &o.a, [&] {
        calls.push_back("a");
        if (calls.size() == 1) {
            // The closure is still running when this connection is added and reads its captures
            // again afterwards, so adding must not invalidate the callback in use. The new
            // connection goes to the end, which is why it runs after c.
            sign_instant(s, &o.b, [&] { calls.push_back("late"); });
            // A connection to another signal of the signature is not part of this emission.
            sign_instant(other, &o.b, [&] { calls.push_back("other"); });
        }
    });
    sign_instant(s, &o.c, [&] { calls.push_back("c"); });
    s.emit();
    EXPECT_EQ(calls, (Calls{"a", "c", "late"}));
}

TEST(Signal, CallbackMayDisconnectItselfOrOthersYetToRun)
{
    Socket<void()> s;
    Owners o;
    Calls calls;
    sign_instant(s, &o.a, [&] {
        calls.push_back("a");
        // The callback drops its own connection and then uses its captures again on the next line,
        // so it has to stay alive until it returns. b is removed before its turn and is skipped.
        s.disconnect_owner(&o.a);
        s.disconnect_owner(&o.b);
    });
    sign_instant(s, &o.b, [&] { calls.push_back("b"); });
    sign_instant(s, &o.c, [&] { calls.push_back("c"); });
    s.emit();
    EXPECT_EQ(calls, (Calls{"a", "c"}));
    s.emit();
    EXPECT_EQ(calls, (Calls{"a", "c", "c"}));
    EXPECT_EQ(s.connection_count(), 1u);
}

TEST(Signal, CallbackMayDestroyTheEmittingSignal)
{
    auto s = std::make_unique<Socket<void()>>();
    Socket<void()> neighbour;
    Owners o;
    Calls calls;
    sign_instant(*s, &o.a, [&] {
        calls.push_back("a");
        // Destroys the signal while its emit() is still on the stack. Once the callback returns,
        // the emission has to end without using the signal again, so b does not run.
        s.reset();
    });
    sign_instant(*s, &o.b, [&] { calls.push_back("b"); });
    sign_instant(neighbour, &o.a, [&] { calls.push_back("n"); });
    s->emit();
    EXPECT_FALSE(s);
    neighbour.emit();
    EXPECT_EQ(calls, (Calls{"a", "n"}));
}

TEST(Signal, CallbackMayDestroyAnotherSignalOfTheSignatureDuringANestedEmission)
{
    Socket<void()> outer;
    std::optional<Socket<void()>> inner(std::in_place);
    Owners o;
    Calls calls;
    sign_instant(*inner, &o.a, [&] {
        calls.push_back("inner");
        // Destroys inner during its own emission, while the emission of outer is still in progress
        // one level up and must go on to its second callback.
        inner.reset();
    });
    sign_instant(outer, &o.a, [&] {
        calls.push_back("outer");
        inner->emit();
    });
    sign_instant(outer, &o.b, [&] { calls.push_back("outer2"); });
    outer.emit();
    EXPECT_EQ(calls, (Calls{"outer", "inner", "outer2"}));
}

TEST(Signal, EmptyCallbackFailsTheEmission)
{
    Socket<void()> s;
    Owners o;
    Calls calls;
    sign_instant(s, &o.a, [&] { calls.push_back("a"); });
    // An empty std::function throws when called, so the emission stops here: a has run and c is
    // not reached.
    s.connect(Socket<void()>::Callback(), &o.b);
    sign_instant(s, &o.c, [&] { calls.push_back("c"); });
    EXPECT_THROW(s.emit(), std::bad_function_call);
    EXPECT_EQ(calls, (Calls{"a"}));
    // The failed emission left the table usable.
    s.disconnect_owner(&o.b);
    s.emit();
    EXPECT_EQ(calls, (Calls{"a", "a", "c"}));
}

struct Thing : SharedObject {
    explicit Thing(int* deaths) : deaths(deaths) {}
    ~Thing() override { ++*deaths; }
    void write(BStream&) const override {}
    void read(BStream&) override {}
    int* deaths;
};

TEST(Signal, RawPointerEmitsASharedHandle)
{
    Socket<void(SharedPtr<Thing>)> s;
    Owners o;
    int deaths = 0;
    int use_seen = 0;
    sign_instant(s, &o.a, [&](SharedPtr<Thing> t) { use_seen = t.use_count(); });
    auto* raw = new Thing(&deaths);
    // Holds the object across the emission; without it, the handle made from raw would be the last
    // one and would destroy the object.
    SharedPtr<Thing> held(raw);
    s(raw);
    // held and the callback's argument account for two; the lower bound leaves room for further
    // copies made on the way.
    EXPECT_GE(use_seen, 2);
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(deaths, 0);
}

TEST(Signal, PlainPointerArgumentsPassAsTheyAre)
{
    Socket<void(const Thing*)> s;
    Owners o;
    int deaths = 0;
    const Thing* seen = nullptr;
    sign_instant(s, &o.a, [&](const Thing* t) { seen = t; });
    // Lives on the stack, so an owning handle made from its address would wrongly delete it; the
    // signal has to pass the bare pointer.
    Thing thing(&deaths);
    s(&thing);
    EXPECT_EQ(seen, &thing);
    EXPECT_EQ(deaths, 0);
}

TEST(Signal, ACopiedSignalStartsUnconnected)
{
    struct Holder {
        Socket<void()> changed;
    };
    Holder a;
    Owners o;
    int n = 0;
    sign_instant(a.changed, &o.a, [&] { ++n; });
    // The implicit copy of Holder copies its signal too, yet the connection stays with a.changed,
    // so emitting from b leaves n at 0.
    Holder b = a;
    b.changed.emit();
    EXPECT_EQ(n, 0);
    b = a;
    EXPECT_EQ(b.changed.connection_count(), 0u);
    a.changed.emit();
    EXPECT_EQ(n, 1);
}

TEST(Signal, DeferredCallWithoutAMainframeIsDroppedAndLogged)
{
    // Set up before the emission so that the error logged during emit() is captured.
    test::LogCapture errors("error");
    Socket<void(int)> s;
    Owners o;
    int n = 0;
    sign_deffered(s, &o.a, [&](int) { ++n; });
    s.emit(3);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(errors.contains("without a mainframe")) << errors.text();
}

TEST(Signal, ProfileSignalEmitsToItsConnections)
{
    Owners o;
    // Starts non-null, so the null seen later shows that the callback really ran.
    ShellProfile* seen = reinterpret_cast<ShellProfile*>(1);
    sign_instant(profile_changed_signal(), &o.a, [&](ShellProfile* p) { seen = p; });
    emit_profile_changed(nullptr);
    EXPECT_EQ(seen, nullptr);
    // The signal outlives this test and the callback refers to the local seen, so a connection
    // left behind would write to a dead variable on a later emission.
    profile_changed_signal().disconnect_owner(&o.a);
}

} // namespace
} // namespace tev
