/*
 * Checks when controllers are started, applied, updated, stopped and reverted. Probes write each
 * call to a shared journal, and take() hands over the entries and empties it, so each expectation
 * covers only the calls since the previous take(). The deformer test counts calls to deform()
 * instead.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "tests/engine/sprites/spritetest.h"

namespace tev::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

using ControllerTest = SpriteJournalTest;

// On the first update the plain controller applies twice, once at its start and once after its
// child has updated and applied. The momentary one applies only between its start and its first
// update, so the second update gives just "m:update@2".
TEST_F(ControllerTest, MomentaryAppliesOnlyAtStart)
{
    SpriteBase p;
    auto m = probe(journal, "m");
    m->set_momentary(true);
    auto plain = probe(journal, "p");
    auto child = probe(journal, "c");
    plain->add_controller(child);
    p.add_controller(m);
    p.add_controller(plain);
    take();

    p.update(1);
    p.update(2);
    EXPECT_THAT(take(), ElementsAre("m:start", "m:apply", "m:update@1",                      //
                                    "p:start", "p:apply", "p:update@1",                      //
                                    "c:start", "c:apply", "c:update@1", "c:apply", "p:apply", //
                                    "m:update@2",                                            //
                                    "p:update@2", "c:update@2", "c:apply", "p:apply"));
}

TEST_F(ControllerTest, FleetingRevertsOnStop)
{
    auto f = probe(journal, "f");
    f->set_fleeting(true);
    auto k = probe(journal, "k");
    // One tick starts each controller; without it the stops below would have nothing to do.
    SpriteBase::tick(*f, 1);
    SpriteBase::tick(*k, 1);
    take();

    f->stop_if_started();
    // The repeated stop adds no entries, because the controller is no longer started.
    f->stop_if_started();
    k->stop_if_started();
    EXPECT_THAT(take(), ElementsAre("f:stop", "f:revert", "k:stop"));

    // Never started: nothing to revert.
    auto idle = probe(journal, "idle");
    idle->set_fleeting(true);
    idle->stop_all();
    EXPECT_THAT(take(), IsEmpty());
}

TEST_F(ControllerTest, DeformerFollowsItsOwnStateTestOnly)
{
    struct Recorder : SpriteDeformer {
        std::vector<const Vertex*> seen;
        void deform(Vertex& v) override { seen.push_back(&v); }
    };
    alignas(16) float storage[10] = {};
    Vertex& vertex = *reinterpret_cast<Vertex*>(storage);

    SpriteBase parent;
    parent.set_state_condition(1, 1); // an inactive parent does not matter
    SharedPtr<Recorder> d(new Recorder);
    parent.add_controller(d);
    d->apply(vertex);
    EXPECT_EQ(d->seen.size(), 1u);
    // Comparing addresses shows that the caller's own vertex is passed on, not a copy.
    EXPECT_EQ(d->seen[0], &vertex);
    EXPECT_FALSE(d->is_started());

    d->set_state_condition(2, 2);
    // The state word does not meet the condition yet, so the count stays at 1; setting the word to
    // 2 lets the next call through and makes it 2.
    d->apply(vertex);
    EXPECT_EQ(d->seen.size(), 1u);
    d->set_state_word(2);
    d->apply(vertex);
    EXPECT_EQ(d->seen.size(), 2u);
}

} // namespace
} // namespace tev::test
