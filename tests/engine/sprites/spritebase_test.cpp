/*
 * Drives SpriteBase trees by hand and checks what happens through a journal: the Probe controllers
 * write an entry for each life-cycle call, and a test compares the entries with an expected
 * sequence. take() hands over the entries gathered so far and empties the journal, so each
 * expectation covers just the calls since the previous take(), and a bare take() discards setup
 * noise. Most trees are built with add_controller, then run with tick or update at chosen times.
 * Plain SpriteBase owners write nothing, which is why their own calls are missing from the
 * sequences. The later tests check state fields, timer sharing, resources and type registration by
 * value instead.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/rtticlone.h"
#include "tests/engine/sprites/spritetest.h"
#include "tests/support/logcapture.h"

namespace tev::test {

// Probe is registered with SpriteController as its base, which is defined elsewhere than the
// engine's own types and so needs its own call.
void register_test_types() { rtti::register_class<Probe, SpriteController>(); }

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

using SpriteBaseTest = SpriteJournalTest;

// Looks for the object by address in the owner's list, independently of c->parent(). The two can
// disagree, as after detach(), so tests check them separately.
bool holds(const SpriteBase& owner, const SpriteBase* c)
{
    for (const SharedPtr<SpriteBase>& e : owner.controllers()) {
        if (e.get() == c)
            return true;
    }
    return false;
}

TEST_F(SpriteBaseTest, LifeCycleOrderDownASmallTree)
{
    auto r = probe(journal, "r");
    auto a = probe(journal, "a");
    auto a1 = probe(journal, "a1");
    auto b = probe(journal, "b");
    a->add_controller(a1);
    r->add_controller(a);
    r->add_controller(b);
    // Joining an owner restarts the added controller alone: a1 logs once when it joins a, and not
    // again when a joins r.
    EXPECT_THAT(take(), ElementsAre("a1:restart", "a:restart", "b:restart"));
    EXPECT_EQ(a1->parent(), a.get());
    EXPECT_EQ(b->parent(), r.get());

    SpriteBase::tick(*r, 100);
    // Going down, an object starts, applies and updates before its controllers are driven; its
    // closing apply comes after them. That is why r:apply appears both near the front and at the
    // very end.
    EXPECT_THAT(take(), ElementsAre("r:start", "r:apply", "r:update@100",      //
                                    "a:start", "a:apply", "a:update@100",      //
                                    "a1:start", "a1:apply", "a1:update@100",   //
                                    "a1:apply", "a:apply",                     //
                                    "b:start", "b:apply", "b:update@100", "b:apply", "r:apply"));

    // Without timers every call drives again; nothing starts twice.
    SpriteBase::tick(*r, 100);
    // The apply that belongs to starting is gone, so each object now logs one update on the way
    // down and one apply on the way up.
    EXPECT_THAT(take(), ElementsAre("r:update@100", "a:update@100", "a1:update@100", "a1:apply", "a:apply",
                                    "b:update@100", "b:apply", "r:apply"));

    r->stop_all();
    // Stopping runs the other way from starting: controllers stop before their owner, in list
    // order.
    EXPECT_THAT(take(), ElementsAre("a1:stop", "a:stop", "b:stop", "r:stop"));
    EXPECT_FALSE(r->is_started());
    EXPECT_FALSE(a1->is_started());

    r->restart();
    // restart() does not descend; a, a1 and b stay silent.
    EXPECT_THAT(take(), ElementsAre("r:restart"));
}

TEST_F(SpriteBaseTest, AnObjectWithATimerIsDrivenOncePerTime)
{
    SpriteBase p;
    auto timed = probe(journal, "t");
    auto plain = probe(journal, "p");
    // Only this one gets a timer. The difference in behaviour below comes from that alone, as both
    // probes share the same owner and the same update calls.
    timed->set_timer(make_timer(1000));
    p.add_controller(timed);
    p.add_controller(plain);
    take();

    p.update(100);
    p.update(100);
    // The second update at 100 reaches only the untimed probe. The timed one has already been
    // driven for that time and is passed over, without even an apply.
    EXPECT_THAT(take(), ElementsAre("t:start", "t:apply", "t:update@100", "t:apply", //
                                    "p:start", "p:apply", "p:update@100", "p:apply", //
                                    "p:update@100", "p:apply"));
    p.update(150);
    EXPECT_THAT(take(), ElementsAre("t:update@150", "t:apply", "p:update@150", "p:apply"));
    // Local time counts from the first drive, not from zero: started at 100, now at 150, so 150 -
    // 100 = 50.
    EXPECT_EQ(timed->timer()->local_time(), 50);

    // A rewind resets the timer, so the same time drives it again from its start.
    p.rewind(false);
    EXPECT_THAT(take(), ElementsAre("t:stop", "p:stop"));
    p.update(150);
    EXPECT_THAT(take(), ElementsAre("t:start", "t:apply", "t:update@150", "t:apply", //
                                    "p:start", "p:apply", "p:update@150", "p:apply"));

    // tick of an object with its own timer skips a repeated time too.
    SpriteBase::tick(*timed, 150);
    // The timed probe was already driven at 150 through its owner, so the direct tick at 150 adds
    // nothing; the two routes share the record of the last time.
    EXPECT_THAT(take(), IsEmpty());
    SpriteBase::tick(*timed, 170);
    EXPECT_THAT(take(), ElementsAre("t:update@170", "t:apply"));
}

TEST_F(SpriteBaseTest, StateTestGatesControllers)
{
    SpriteBase p;
    auto c = probe(journal, "c");
    c->set_timer(make_timer(1000));
    // The arguments are mask and wanted value: the test holds when (state & 1) == 1. With the
    // initial word 0 it fails.
    c->set_state_condition(1, 1);
    p.add_controller(c);
    take();

    p.update(100);
    EXPECT_THAT(take(), IsEmpty());
    // A controller whose test fails does not start its timer either, so the waiting time is not
    // counted against its period.
    EXPECT_FALSE(c->timer()->is_started());
    EXPECT_FALSE(c->is_started());

    // The word reaching the controller activates it at once.
    p.set_state_word(1);
    EXPECT_EQ(c->state(), 1u);
    // There is a start and an apply but no update, because a change of state carries no time. The
    // update follows with the next p.update.
    EXPECT_THAT(take(), ElementsAre("c:start", "c:apply"));
    EXPECT_TRUE(c->active());
    p.update(200);
    EXPECT_THAT(take(), ElementsAre("c:update@200", "c:apply"));

    p.set_state_word(0);
    EXPECT_THAT(take(), ElementsAre("c:stop"));
    p.update(300);
    EXPECT_THAT(take(), IsEmpty());

    // A condition that starts to hold without a state change starts it on the next update.
    c->set_state_condition(1, 0);
    // With the word at 0, (0 & 1) == 0 now holds, yet changing the condition alone logs nothing.
    EXPECT_THAT(take(), IsEmpty());
    p.update(400);
    EXPECT_THAT(take(), ElementsAre("c:start", "c:apply", "c:update@400", "c:apply"));
}

TEST_F(SpriteBaseTest, ActivityFollowsTheParentChain)
{
    SpriteBase p;
    auto c = probe(journal, "c");
    p.add_controller(c);
    SpriteBase::tick(p, 1);
    take();
    EXPECT_TRUE(c->is_active(true));

    // The parent's condition fails: the controller's own test still holds, the chain's does not.
    p.set_state_condition(2, 2);
    // The argument chooses how far the test reaches: false asks only the controller's own
    // condition, true asks the parents' as well. Here p wants bit 2 set while its word is 0.
    EXPECT_TRUE(c->is_active(false));
    EXPECT_FALSE(c->is_active(true));
    p.update_state();
    EXPECT_FALSE(p.active());
    EXPECT_FALSE(c->active());
    EXPECT_THAT(take(), ElementsAre("c:stop"));

    p.reset_state_condition();
    // A zero mask passes for any word, since (state & 0) == 0. Resetting also reactivates the
    // controller straight away, with no update needed.
    EXPECT_EQ(p.state_mask(), 0u);
    EXPECT_TRUE(p.active());
    EXPECT_TRUE(c->active());
    EXPECT_THAT(take(), ElementsAre("c:start", "c:apply"));
}

TEST_F(SpriteBaseTest, OnActivateStopsAndStartsOnce)
{
    auto c = probe(journal, "c");
    SpriteBase::tick(*c, 10);
    take();
    c->on_activate(true);
    // Activating something already started is a full stop and start, not a no-op.
    EXPECT_THAT(take(), ElementsAre("c:stop", "c:start", "c:apply"));
    c->on_activate(false);
    EXPECT_THAT(take(), ElementsAre("c:stop"));
    c->on_activate(false);
    // Deactivating is quiet when the object is already stopped, so callers may repeat it without a
    // second stop.
    EXPECT_THAT(take(), IsEmpty());
}

TEST_F(SpriteBaseTest, VisitFlags)
{
    auto r = probe(journal, "r");
    auto a = probe(journal, "a");
    auto a1 = probe(journal, "a1");
    auto a11 = probe(journal, "a11");
    auto b = probe(journal, "b");
    a1->add_controller(a11);
    a->add_controller(a1);
    r->add_controller(a);
    r->add_controller(b);

    // Bit 1 selects the object itself, bit 2 its direct controllers and bit 4 everything deeper.
    // The order is depth first whatever the flags: with 6, a is followed by its subtree before b.
    // With 4, a is left out but still walked through to reach a1 and a11.
    const std::pair<int, std::vector<std::string>> cases[] = {
        {0, {}},
        {1, {"r"}},
        {2, {"a", "b"}},
        {3, {"r", "a", "b"}},
        {4, {"a1", "a11"}},
        {5, {"r", "a1", "a11"}},
        {6, {"a", "a1", "a11", "b"}},
        {7, {"r", "a", "a1", "a11", "b"}},
        {8 | 1, {"r"}}, // bits above the three are passed on and ignored
    };
    for (const auto& [flags, expected] : cases) {
        std::vector<std::string> seen;
        // The static_cast holds only because every object in this tree is a Probe; a plain
        // SpriteBase added here would make it undefined behaviour.
        r->visit([&seen](SpriteBase* o) { seen.push_back(static_cast<Probe*>(o)->m_name); }, flags);
        EXPECT_EQ(seen, expected) << "flags " << flags;
    }
}

TEST_F(SpriteBaseTest, AddingAController)
{
    SpriteBase p;
    auto c = probe(journal, "c");
    p.add_controller(c);
    p.add_controller(c);
    // The second add is ignored: no duplicate entry and no second restart.
    EXPECT_EQ(p.controllers().size(), 1u);
    EXPECT_THAT(take(), ElementsAre("c:restart"));

    // A new controller takes the owner's state word and reacts to it.
    SpriteBase q;
    q.set_state_word(4);
    auto d = probe(journal, "d");
    d->set_state_condition(4, 4);
    q.add_controller(d);
    EXPECT_EQ(d->state(), 4u);
    // The restart comes first and the state word second. Were it the other way round, the restart
    // would follow the activation that the word 4 causes.
    EXPECT_THAT(take(), ElementsAre("d:restart", "d:start", "d:apply"));

    // A null handle changes nothing and only logs.
    LogCapture log("error");
    p.add_controller(SharedPtr<SpriteBase>());
    EXPECT_EQ(p.controllers().size(), 1u);
    EXPECT_TRUE(log.contains("Can't add NULL controller"));
    // The file name and number are matched as literal message text, so rewording the logged
    // message breaks this check.
    EXPECT_TRUE(log.contains("File SpriteBase, line 218."));
}

TEST_F(SpriteBaseTest, RemovingControllers)
{
    SpriteBase p;
    SpriteBase other;
    auto c = probe(journal, "c");
    auto d = probe(journal, "d");
    p.add_controller(c);
    p.add_controller(d);
    p.update(1);
    take();

    // Not this object's: left alone.
    other.remove_controller(c.get());
    EXPECT_EQ(c->parent(), &p);
    EXPECT_TRUE(c->is_started());

    p.remove_controller(c.get());
    EXPECT_THAT(take(), ElementsAre("c:stop"));
    EXPECT_EQ(c->parent(), nullptr);
    // The local handle c keeps the object alive after it leaves the list, which lets the test go
    // on looking at it.
    EXPECT_FALSE(holds(p, c.get()));

    p.clear_controllers();
    EXPECT_THAT(take(), ElementsAre("d:stop"));
    EXPECT_EQ(d->parent(), nullptr);
    EXPECT_TRUE(p.controllers().empty());

    // detach leaves the owner's list alone.
    p.add_controller(d);
    p.update(2);
    take();
    d->detach();
    EXPECT_THAT(take(), ElementsAre("d:stop"));
    EXPECT_EQ(d->parent(), nullptr);
    // Only the child's side of the link is cut. Until the owner drops it, the list holds a
    // controller whose parent() is null.
    EXPECT_TRUE(holds(p, d.get()));
}

TEST_F(SpriteBaseTest, TransientControllersEndWithTheirRun)
{
    SpriteBase p;
    auto looping = probe(journal, "loop");
    looping->set_transient(true);
    // The times below run up to 1000, ten periods of this looping timer, without the controller
    // being dropped.
    looping->set_timer(make_timer(100, SpriteTimer::loop));
    auto untimed = probe(journal, "untimed");
    untimed->set_transient(true);
    p.add_controller(looping);
    p.add_controller(untimed);
    for (int t : {0, 50, 100, 250, 1000})
        p.update(t);
    take();

    SpriteBase q;
    auto brief = probe(journal, "brief");
    brief->set_transient(true);
    brief->set_timer(make_timer(100));
    q.add_controller(brief);
    q.update(0);
    q.update(100);
    // The end of the period still belongs to the run: started at 0 with period 100, the timer is
    // not over at 100, only past it.
    EXPECT_TRUE(holds(q, brief.get()));
    take();
    q.update(101);
    // The last drive is completed, update and apply included, before the controller is stopped and
    // taken out.
    EXPECT_THAT(take(), ElementsAre("brief:update@101", "brief:apply", "brief:stop"));
    EXPECT_FALSE(holds(q, brief.get()));
    EXPECT_EQ(brief->parent(), nullptr);
    EXPECT_FALSE(brief->is_started());

    // A cyclic timer never ends, a missing one never ends either; rewind drops both.
    EXPECT_TRUE(holds(p, looping.get()));
    EXPECT_TRUE(holds(p, untimed.get()));
    p.rewind(false);
    EXPECT_TRUE(p.controllers().empty());
    EXPECT_EQ(looping->parent(), nullptr);
    EXPECT_EQ(untimed->parent(), nullptr);

    // stop_all drops them too and stops the rest deeply.
    SpriteBase r;
    auto keep = probe(journal, "keep");
    auto drop = probe(journal, "drop");
    drop->set_transient(true);
    r.add_controller(keep);
    r.add_controller(drop);
    r.update(5);
    take();
    r.stop_all();
    // The transient one is stopped like the other before it is dropped, so it gets its stop call
    // too.
    EXPECT_THAT(take(), ElementsAre("keep:stop", "drop:stop"));
    EXPECT_TRUE(holds(r, keep.get()));
    EXPECT_FALSE(holds(r, drop.get()));
}

TEST_F(SpriteBaseTest, TheWalkSurvivesChangesToTheList)
{
    SpriteBase p;
    auto added = probe(journal, "added");
    auto first = probe(journal, "first");
    auto second = probe(journal, "second");
    auto third = probe(journal, "third");
    // first appends a controller (reached in the same walk) and removes third (not reached).
    first->on_update = [&](Probe& self) {
        // Without this guard a later update would ask for the same controller again; here it also
        // marks that the add happens during the walk itself.
        if (!holds(*self.parent(), added.get()))
            self.parent()->add_controller(added);
        self.parent()->remove_controller(third.get());
    };
    // second takes itself out, which its update must not do; the walk stays sound all the same.
    second->on_update = [](Probe& self) { self.parent()->remove_controller(&self); };
    p.add_controller(first);
    p.add_controller(second);
    p.add_controller(third);
    take();

    p.update(7);
    // added:restart falls inside first's update, because the add happens there. second:apply
    // follows second:stop since the drive already under way runs to its end. third leaves no
    // entry: it had not started when it was removed, so there was nothing to stop.
    EXPECT_THAT(take(), ElementsAre("first:start", "first:apply", "first:update@7", "added:restart", "first:apply", //
                                    "second:start", "second:apply", "second:update@7", "second:stop",
                                    "second:apply", //
                                    "added:start", "added:apply", "added:update@7", "added:apply"));
    // Of the three original controllers only first remains, with added at the end of the list.
    ASSERT_EQ(p.controllers().size(), 2u);
    EXPECT_EQ(p.controllers().front().get(), first.get());
    EXPECT_EQ(p.controllers().back().get(), added.get());
    EXPECT_EQ(second->parent(), nullptr);
    EXPECT_EQ(third->parent(), nullptr);
}

TEST_F(SpriteBaseTest, IsFinished)
{
    SpriteBase bare;
    // With neither a timer nor controllers there is nothing left to wait for.
    EXPECT_TRUE(bare.is_finished());

    SpriteBase timed;
    timed.set_timer(make_timer(100));
    EXPECT_FALSE(timed.is_finished()); // not started
    SpriteBase::tick(timed, 0);
    SpriteBase::tick(timed, 100);
    // Local time 100 equals the period and is not yet finished; 101 is.
    EXPECT_FALSE(timed.is_finished());
    SpriteBase::tick(timed, 101);
    EXPECT_TRUE(timed.is_finished());

    // A cyclic timer leaves the answer to the controllers.
    SpriteBase cyclic;
    cyclic.set_timer(make_timer(100, SpriteTimer::pingpong));
    // Having no controllers, the cyclic object counts as finished even though its timer has not
    // been started.
    EXPECT_TRUE(cyclic.is_finished());
    SharedPtr<SpriteController> busy(new SpriteController);
    busy->set_timer(make_timer(100));
    cyclic.add_controller(busy);
    // One unfinished controller is enough to keep the owner unfinished.
    EXPECT_FALSE(cyclic.is_finished());

    // A transient controller, or one whose own test fails, counts as finished whatever its timer.
    busy->set_transient(true);
    EXPECT_TRUE(busy->is_finished());
    EXPECT_TRUE(cyclic.is_finished());
    busy->set_transient(false);
    busy->set_state_condition(1, 1);
    // The word is 0, so the condition (1, 1) fails and the unstarted timer no longer matters. The
    // zero mask set next passes again and brings the timer back into the answer.
    EXPECT_TRUE(busy->is_finished());
    busy->set_state_condition(0, 0);
    EXPECT_FALSE(busy->is_finished());
}

TEST_F(SpriteBaseTest, ParentAndTimerLinks)
{
    SpriteBase top;
    SharedPtr<SpriteBase> mid(new SpriteBase);
    SharedPtr<SpriteBase> low(new SpriteBase);
    top.add_controller(mid);
    mid->add_controller(low);
    EXPECT_TRUE(low->is_descendant_of(&top));
    EXPECT_TRUE(low->is_descendant_of(mid.get()));
    EXPECT_FALSE(mid->is_descendant_of(low.get()));
    EXPECT_FALSE(low->is_descendant_of(nullptr));
    // A chain made of plain SpriteBase objects has neither a root nor a logic, and both lookups
    // give null instead of failing.
    EXPECT_EQ(low->root(), nullptr);
    EXPECT_EQ(low->logic(), nullptr);

    EXPECT_EQ(low->effective_timer(), nullptr);
    SpriteTimer* t = make_timer(500);
    top.set_timer(t);
    // The search goes up through mid, which has no timer, to top. A timer of the object's own wins
    // over an inherited one, as the next lines show.
    EXPECT_EQ(low->effective_timer(), t);
    SpriteTimer* own = make_timer(50);
    low->set_timer(own);
    EXPECT_EQ(low->effective_timer(), own);

    // Setting the same timer again still restarts it.
    SpriteBase::tick(top, 10);
    ASSERT_TRUE(t->is_started());
    top.set_timer(t);
    EXPECT_FALSE(t->is_started());
    // Setting a timer stops the holder as well as the timer, so the next tick starts both afresh.
    EXPECT_FALSE(top.is_started());

    // set_parent restarts only on a change.
    auto c = probe(journal, "c");
    c->set_parent(&top);
    c->set_parent(&top);
    EXPECT_THAT(take(), ElementsAre("c:restart"));
    c->set_parent(nullptr);
}

TEST_F(SpriteBaseTest, ATimerSharedByTwoHolders)
{
    // A raw pointer only: the holders keep the timer alive, so it must not be touched after the
    // block below ends.
    auto* t = make_timer(100);
    {
        SpriteBase a;
        SpriteBase b;
        a.set_timer(t);
        b.set_timer(t);
        a.set_timer(nullptr);
        EXPECT_EQ(b.timer(), t);
        // Reading the period needs a live object. Had a's release destroyed the timer while b
        // still held it, this would read freed memory.
        EXPECT_EQ(t->period(), 100); // still alive
    }
}

TEST_F(SpriteBaseTest, DestroyingAnOwnerClearsTheLinksOfControllersHeldElsewhere)
{
    auto c = probe(journal, "c");
    auto d = probe(journal, "d");
    {
        // The owner's only handle lives in this block, so leaving it destroys the owner while c
        // and d survive through the outer handles.
        SharedPtr<SpriteBase> owner(new SpriteBase);
        owner->add_controller(c);
        owner->add_controller(d);
        SpriteBase::tick(*owner, 1);
        take();
    }
    EXPECT_EQ(c->parent(), nullptr);
    EXPECT_EQ(d->parent(), nullptr);
    EXPECT_THAT(take(), IsEmpty()); // not stopped
    // This lookup climbs the parent chain, so a link left pointing at the dead owner would be
    // followed here. With the link cleared, only the controller's own timer and condition count.
    EXPECT_EQ(c->effective_timer(), nullptr);
    EXPECT_TRUE(c->is_active(true));
}

TEST_F(SpriteBaseTest, ResourcesOfNonTransientControllers)
{
    struct Counting : SpriteController {
        int* calls;
        explicit Counting(int* n) : calls(n) {}
        void enum_resources(const ResourceVisitor& v) override
        {
            ++*calls;
            // Calling the base is what carries the visit on to the controller's own controllers;
            // without it nested would not be counted.
            SpriteController::enum_resources(v);
        }
    };
    int calls = 0;
    SpriteBase p;
    SharedPtr<SpriteBase> kept(new Counting(&calls));
    SharedPtr<SpriteBase> passing(new Counting(&calls));
    SharedPtr<SpriteBase> nested(new Counting(&calls));
    passing->set_transient(true);
    kept->add_controller(nested);
    p.add_controller(kept);
    p.add_controller(passing);
    p.enum_resources([](ResHandleBase&) {});
    // kept and nested are counted; passing is transient and skipped.
    EXPECT_EQ(calls, 2);
}

TEST_F(SpriteBaseTest, NamedStateFields)
{
    LogicNode node;
    node.own = SharedPtr<SpriteLogic>(new SpriteLogic);
    SpriteLogic::EventEntry mode;
    mode.name = "mode";
    // Two bits wide from bit 4, mode covers mask 0x30. flag sets no shift and sits in bit 0, as
    // the later change from 0x1F to 0x1E shows.
    mode.width = 2;
    mode.shift = 4;
    mode.value_names = {"closed", "open"};
    SpriteLogic::EventEntry flag;
    flag.name = "flag";
    flag.width = 1;
    node.own->events() = {mode, flag};

    auto c = probe(journal, "c");
    node.add_controller(c);

    node.set_state_word(0x0F);
    node.set_state("mode", 7); // wider than the field: only its bits are kept
    // 7 is cut to two bits, giving 3; 3 << 4 = 0x30, and the untouched low bits 0x0F make 0x3F.
    EXPECT_EQ(node.state(), 0x3Fu);
    EXPECT_EQ(node.state("mode"), 3);
    EXPECT_EQ(c->state(), 0x3Fu); // pushed down
    // value_names covers only 0 and 1, so the value 3 has no name and comes back as its number in
    // text.
    EXPECT_EQ(node.state_name("mode"), StrCache("3"));

    node.set_state("mode", StrCache("open"));
    // A name is turned into its index: open is 1, and 1 << 4 = 0x10 replaces the old 0x30 above
    // 0x0F.
    EXPECT_EQ(node.state(), 0x1Fu);
    EXPECT_EQ(node.state_name("mode"), StrCache("open"));
    EXPECT_EQ(node.state("flag"), 1);
    node.set_state("flag", 0);
    EXPECT_EQ(node.state(), 0x1Eu);

    // Controllers reach the fields through their parent's logic.
    EXPECT_EQ(c->state_field("mode"), &node.own->events()[0]);
    EXPECT_EQ(c->state("mode"), 1);

    // No such field, or no logic at all: nothing changes.
    node.set_state("missing", 3);
    node.set_state("missing", StrCache("open"));
    EXPECT_EQ(node.state(), 0x1Eu);
    // An unknown field reads as 0, the same as a real field holding 0; use state_field to tell
    // them apart.
    EXPECT_EQ(node.state("missing"), 0);
    EXPECT_TRUE(node.state_name("missing").empty());
    SpriteBase bare;
    bare.set_state("mode", 1);
    EXPECT_EQ(bare.state(), 0u);
    EXPECT_TRUE(bare.state_name("mode").empty());

    node.set_state_bits(0xF0, 0xA5);
    // Mask first, then value: the bits outside 0xF0 keep 0x0E from 0x1E, and 0xA5 contributes only
    // 0xA0, giving 0xAE.
    EXPECT_EQ(node.state(), 0xAEu);
}

TEST_F(SpriteBaseTest, PropertiesFallToTheDefault)
{
    SpriteBase o;
    LogCapture log("error");
    int n = 7;
    o.property(PropertyOwner::PO_COUNT, 999, &n);
    // n starts at 7 so that any write by the failed request would show.
    EXPECT_EQ(n, 7);
    EXPECT_TRUE(log.contains("Property not found."));
    bool exists = false;
    o.property(PropertyOwner::PO_EXISTS, 1000, &exists);
    EXPECT_FALSE(exists);
}

TEST_F(SpriteBaseTest, Registration)
{
    auto& registry = rtti::Registry::instance();
    // The names are looked up with their class or enum prefix; a type missing from registration
    // shows up here by name.
    for (const char* name : {"class tev::SpriteBase", "class tev::SpriteController", "class tev::SpriteDeformer",
                             "class tev::SpriteTimer", "class tev::SpriteLogic"})
        EXPECT_NE(registry.find_class(StrCache(name)), nullptr) << name;
    for (const char* name : {"enum tev::SpriteTimer::Cyclic", "enum tev::SpriteTimer::CoeffLaw"})
        EXPECT_NE(registry.find_enum(StrCache(name)), nullptr) << name;
    EXPECT_TRUE(rtti::is_kind_of("class tev::SpriteController", "class tev::SpriteBase"));
    EXPECT_TRUE(rtti::is_kind_of("class tev::SpriteDeformer", "class tev::SpriteBase"));
    EXPECT_FALSE(rtti::is_kind_of("class tev::SpriteTimer", "class tev::SpriteBase"));

    // create hands back a bare pointer, owned here by the unique_ptr. The cast below checks that
    // the object is the derived type asked for, not just its base.
    std::unique_ptr<SpriteBase> made(rtti::create<SpriteBase>("class tev::SpriteController"));
    EXPECT_NE(dynamic_cast<SpriteController*>(made.get()), nullptr);
}

} // namespace
} // namespace tev::test
