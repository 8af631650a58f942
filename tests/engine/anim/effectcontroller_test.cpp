/*
 * Checks a controller that applies a sprite resource to its target when the target's timer passes
 * one key time. The fixture files the effect in a resource manager under a name, and the
 * controller gets at it through a handle with that name. Ticking the stage drives the target's
 * timer and whatever the effect added, so one series of times shows both the firing and the end of
 * a clone. The manner decides whether the effect becomes a child, is merged into the target or is
 * placed beside it as a copy. Some tests skip the timer and call apply_effect directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/effectcontroller.h"
#include "engine/anim/eventcontroller.h"
#include "engine/res/res.h"
#include "tests/engine/anim/effecttest.h"
#include "tests/support/logcapture.h"

namespace tev::test {
namespace {

// A resource manager holding the effect "fx/spark.spr": a sprite named "spark" with a 100 ms
// timer and one child "glint". The target "target" stands between "before" and "after" under
// "stage", with an effect controller on its own 1000 ms timer.
class EffectControllerTest : public FxTreeTest {
protected:
    void SetUp() override
    {
        FxTreeTest::SetUp();
        // The manager must exist before file() can insert a record into it.
        res = SharedPtr<Res>(new Res());
        spark = fx_sprite("spark");
        spark->set_timer(fx_timer(100));
        spark->add_child(fx_sprite("glint"));
        file("fx/spark.spr", spark);

        stage = fx_sprite("stage");
        stage->add_child(fx_sprite("before"));
        target = fx_sprite<GridSprite>("target");
        stage->add_child(target);
        stage->add_child(fx_sprite("after"));
        effect = SharedPtr<EffectController>(new EffectController);
        effect->set_effect(ResHandle<Sprite>("fx/spark.spr"));
        effect->set_effect_time(0.5f);
    }
    // Also called by hand between the cases of the loop test, which rebuilds the whole fixture
    // each time.
    void TearDown() override { res = nullptr; }

    // The key is made from the Sprite type name even when a GridSprite is filed, because the
    // controller's handle is a ResHandle<Sprite> and has to ask for the same key.
    void file(const char* name, const SharedPtr<Sprite>& sprite)
    {
        SharedPtr<ResRecord> record(new ResRecord);
        record->resource = sprite;
        res->insert_record(ResKey(rtti::TypeName<Sprite>::get(), ResID(name)), record);
    }

    // SetUp prepares the controller but does not attach it, so nothing can fire before this call.
    // Tests change the effect time or the spark first.
    void attach(SpriteTimer* timer, EffectController::ApplyManner manner)
    {
        target->set_timer(timer);
        effect->set_manner(manner);
        target->add_controller(effect);
    }

    // Ticks from the root, so siblings placed beside the target run as well. The times are
    // absolute milliseconds, not steps.
    void at(std::initializer_list<int> times)
    {
        for (int t : times)
            SpriteBase::tick(*stage, t);
    }

    static std::vector<std::string> names(const Sprite& s)
    {
        std::vector<std::string> out;
        // Null entries in the child list are passed over, so the names tell of living children
        // alone.
        for (const SharedPtr<Sprite>& c : s.children()) {
            if (c)
                out.push_back(c->name().str());
        }
        return out;
    }
    static int count(const Sprite& s, const char* name)
    {
        int n = 0;
        for (const std::string& c : names(s))
            n += c == name;
        return n;
    }

    SharedPtr<Res> res;
    SharedPtr<Sprite> spark;
    SharedPtr<Sprite> stage;
    SharedPtr<GridSprite> target;
    SharedPtr<EffectController> effect;
};

using Names = std::vector<std::string>;

TEST_F(EffectControllerTest, ChildMannerAddsOneTransientChildPerPass)
{
    attach(fx_timer(1000), EffectController::child);
    at({0, 100, 400});
    EXPECT_EQ(names(*target), Names{});
    // The key 0.5 of a 1000 ms period lies at 500 ms, and a tick exactly on it already fires.
    at({500});
    ASSERT_EQ(names(*target), Names{"spark"});
    Sprite* added = target->first_child();
    EXPECT_TRUE(added->transient());
    EXPECT_NE(added, spark.get()); // a clone, not the resource itself
    EXPECT_EQ(names(*added), Names{"glint"});
    // Less than 100 ms have gone by since the clone came at 500, and the key, once passed, does
    // not fire again.
    at({550, 599});
    EXPECT_EQ(names(*target), Names{"spark"});
    // The clone's own 100 ms run ends; it is killed and then dropped.
    at({700, 710, 800, 1000});
    EXPECT_EQ(names(*target), Names{});
    EXPECT_EQ(names(*spark), Names{"glint"}); // the effect itself is untouched
}

TEST_F(EffectControllerTest, LoopsAndPingPongsFireOncePerPass)
{
    struct Case {
        const char* name;
        SpriteTimer::Cyclic cyclic;
        float time;
        std::vector<int> ticks;
        int fired;
    };
    // The loops pass their key at 500 and 1500 ms, twice in all. In the second row the step from
    // 400 to 1100 crosses both the key and the wrap and must still count once. The ping-pong meets
    // 0.9 at 900 ms going up and at 1100 ms coming back. The last row fires on its very first tick
    // and not again.
    const Case cases[] = {
        {"loop, small steps", SpriteTimer::loop, 0.5f, {0, 200, 400, 600, 800, 1000, 1200, 1400, 1600, 1800, 2000, 2200}, 2},
        {"loop, steps of more than half a period over the key", SpriteTimer::loop, 0.5f, {0, 100, 400, 1100, 1400, 2100}, 2},
        {"ping-pong at 0.9", SpriteTimer::pingpong, 0.9f, {0, 300, 600, 850, 950, 1000, 1050, 1200, 1500, 1800, 2000}, 2},
        {"key at 0 fires at the start", SpriteTimer::none, 0.0f, {0, 100, 200}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run in one test body, so each needs a fresh target and controller; clones left
        // from the case before would be counted too.
        TearDown();
        SetUp();
        effect->set_effect_time(c.time);
        // The record holds this same sprite object, so the change reaches clones made later.
        spark->set_timer(nullptr); // clones live on
        attach(fx_timer(1000, c.cyclic), EffectController::child);
        for (int t : c.ticks)
            SpriteBase::tick(*stage, t);
        EXPECT_EQ(count(*target, "spark"), c.fired);
    }
}

TEST_F(EffectControllerTest, ARandomStartDoesNotFireForTheSkippedPart)
{
    SpriteTimer* timer = fx_timer(1000, SpriteTimer::loop);
    timer->set_random_start(true);
    effect->set_effect_time(0.0f);
    spark->set_timer(nullptr);
    attach(timer, EffectController::child);
    at({0});
    // The same key at 0 fires on the first tick without a random start. Here the run begins
    // somewhere inside the period, and the key counts as skipped, not passed.
    EXPECT_EQ(count(*target, "spark"), 0);
}

TEST_F(EffectControllerTest, MergeNeedsTheTargetToBeOfTheEffectsClass)
{
    // A plain sprite effect merges into the grid sprite: its children and controllers move over
    // and take the effect's timer and transient flag.
    spark->add_controller(SharedPtr<SpriteBase>(new SpriteController));
    effect->set_effect_time(0.0f);
    attach(fx_timer(1000), EffectController::merge);
    at({0});
    ASSERT_EQ(names(*target), Names{"glint"});
    EXPECT_TRUE(target->first_child()->transient());
    ASSERT_NE(target->first_child()->timer(), nullptr);
    // The glint was made without a timer of its own, so the period of 100 shows that it received
    // the effect's.
    EXPECT_EQ(target->first_child()->timer()->period(), 100);
    // One is the effect controller itself, the other the controller moved over from the spark.
    EXPECT_EQ(target->controllers().size(), 2u);

    // A grid sprite effect does not merge into a plain sprite.
    SharedPtr<GridSprite> grid = fx_sprite<GridSprite>("grid");
    grid->add_child(fx_sprite("tile"));
    file("fx/grid.spr", grid);
    SharedPtr<Sprite> plain = fx_sprite("plain");
    plain->set_timer(fx_timer(1000));
    SharedPtr<EffectController> e(new EffectController);
    e->set_effect(ResHandle<Sprite>("fx/grid.spr"));
    e->set_manner(EffectController::merge);
    plain->add_controller(e);
    SpriteBase::tick(*plain, 0);
    EXPECT_EQ(names(*plain), Names{});
    e->set_manner(EffectController::copy);
    // The plain sprite has no parent, so a copy would have shown up among its own children. The
    // empty list proves that the class check holds for this manner too.
    e->apply_effect(plain.get());
    EXPECT_EQ(names(*plain), Names{});
}

TEST_F(EffectControllerTest, CopyMannerPlacesATransientCopyBesideTheTarget)
{
    target->add_child(fx_sprite("own"));
    SharedPtr<EventController> events(new EventController);
    target->add_controller(events);
    attach(fx_timer(1000), EffectController::copy);
    at({0, 500});
    // The copy bears the target's name and stands directly after it, ahead of the next sibling.
    ASSERT_EQ(names(*stage), (Names{"before", "target", "target", "after"}));
    Sprite* copy = stage->next_child(target.get());
    EXPECT_TRUE(copy->transient());
    EXPECT_EQ(typeid(*copy), typeid(GridSprite));
    // The target's content, then the effect's; the effect's timer.
    EXPECT_EQ(names(*copy), (Names{"own", "glint"}));
    ASSERT_NE(copy->timer(), nullptr);
    EXPECT_EQ(copy->timer()->period(), 100);
    // The flag is set on the copy alone; its children leave the tree together with it.
    EXPECT_FALSE(copy->first_child()->transient());
    // Effect and event controllers are left out of the copy. An effect controller carried along
    // could fire there as well and make copies of copies.
    for (const SharedPtr<SpriteBase>& c : copy->controllers()) {
        EXPECT_EQ(dynamic_cast<EffectController*>(c.get()), nullptr);
        EXPECT_EQ(dynamic_cast<EventController*>(c.get()), nullptr);
    }
    // The target itself is unchanged, and the copy ends with the effect's run.
    EXPECT_EQ(names(*target), Names{"own"});
    // The two are the event controller and the effect controller, both still on the original.
    EXPECT_EQ(target->controllers().size(), 2u);
    // The copy came at 500 with the effect's 100 ms timer, so it is gone by 700.
    at({550, 650, 700});
    EXPECT_EQ(names(*stage), (Names{"before", "target", "after"}));
}

TEST_F(EffectControllerTest, MannerThreeCopiesWithoutTheTargetsContent)
{
    target->add_child(fx_sprite("own"));
    // The value 3 has no enumerator, hence the cast, but it is handled: it acts like copy, except
    // that the target's own children stay behind.
    effect->set_manner(static_cast<EffectController::ApplyManner>(3));
    effect->apply_effect(target.get());
    ASSERT_EQ(names(*stage), (Names{"before", "target", "target", "after"}));
    EXPECT_EQ(names(*stage->next_child(target.get())), Names{"glint"});

    // A target without a parent takes the copy itself.
    SharedPtr<Sprite> top = fx_sprite("top");
    effect->set_manner(EffectController::copy);
    effect->apply_effect(top.get());
    ASSERT_EQ(names(*top), Names{"top"});
}

TEST_F(EffectControllerTest, RecursiveApplicationEndsAndReachesEveryOldSprite)
{
    target->add_child(fx_sprite("a"));
    target->first_child()->add_child(fx_sprite("a1"));
    target->add_child(fx_sprite("b"));
    effect->set_recursive(true);
    effect->set_manner(EffectController::child);
    // Each sprite gets its spark appended while the tree is being walked. The walk must cover just
    // the sprites that were there before, or it would enter the new sparks and never end.
    effect->apply_effect(target.get());
    EXPECT_EQ(names(*target), (Names{"a", "b", "spark"}));
    EXPECT_EQ(names(*target->first_child()), (Names{"a1", "spark"}));
    EXPECT_EQ(names(*target->first_child()->first_child()), (Names{"spark"}));
    // The added sparks got none of their own.
    EXPECT_EQ(names(*target->children().back()), (Names{"glint"}));

    // A manner without a name logs and still descends.
    LogCapture errors("error");
    // Unlike 3, the value 7 is not handled at all: it is logged and adds nothing, so the count of
    // sparks stays at 1.
    effect->set_manner(static_cast<EffectController::ApplyManner>(7));
    effect->apply_effect(target.get());
    EXPECT_TRUE(errors.contains("Unimplemented code in function"));
    EXPECT_EQ(count(*target, "spark"), 1);
}

TEST_F(EffectControllerTest, AnEffectThatCannotBeHadDoesNothing)
{
    effect->set_effect(ResHandle<Sprite>("fx/missing.spr"));
    // Key time 0 makes the controller reach for the absent resource on the first tick.
    effect->set_effect_time(0.0f);
    attach(fx_timer(1000), EffectController::child);
    EXPECT_NO_THROW(at({0, 500}));
    EXPECT_EQ(names(*target), Names{});
}

TEST_F(EffectControllerTest, OneKeyAndItsRecord)
{
    // The controller has exactly one key, its effect time. Moving sets it to the new time though
    // none lay at 0.3, set_key puts it at 0.25, and removing or clearing leaves it there.
    effect->move_key(0.3f, 0.75f);
    EXPECT_EQ(effect->effect_time(), 0.75f);
    effect->set_key(0.25f, {});
    EXPECT_EQ(effect->nearest_key(0.9f), 0.25f);
    effect->remove_key(0.25f);
    effect->clear_keys();
    EXPECT_TRUE(effect->has_keys());
    KeyController::KeyMap keys;
    keys[0.9f] = {};
    // Adds to the map without emptying it: the entry at 0.9 stays, which makes two.
    effect->get_keys(keys);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0.25f].value.type_name(), rtti::TypeName<float>::get());
    // The key has no value of its own, so a float 0 stands in its place.
    EXPECT_EQ(*static_cast<const float*>(keys[0.25f].value.at(0)), 0.0f);

    std::vector<std::string> seen;
    effect->enum_resources([&](ResHandleBase& h) { seen.push_back(h.name().str()); });
    EXPECT_EQ(seen, Names{"fx/spark.spr"});

    effect->set_manner(EffectController::copy);
    effect->set_recursive(true);
    const auto bytes = write_bytes([&](BStream& s) { effect->write(s); });
    EffectController back;
    read_bytes(bytes, [&](BStream& s) { back.read(s); });
    EXPECT_EQ(back.effect().name().str(), "fx/spark.spr");
    EXPECT_EQ(back.effect_time(), 0.25f);
    EXPECT_EQ(back.manner(), EffectController::copy);
    EXPECT_TRUE(back.recursive());

    // Version 0 ends before the recursion flag.
    auto old = bytes;
    old[0] = 0;
    // The flag is the last byte of the record, so dropping it gives the layout of version 0.
    old.pop_back();
    EffectController v0;
    read_bytes(old, [&](BStream& s) { v0.read(s); });
    // The flag was written as true, but it is no longer in the record, so the new controller keeps
    // its default.
    EXPECT_FALSE(v0.recursive());
    EXPECT_EQ(v0.manner(), EffectController::copy);

    auto newer = bytes;
    newer[0] = 2;
    EXPECT_EQ(read_error(newer, [](BStream& s) { EffectController().read(s); }),
              "Stream [memory buffer]: unsupported version.");
    expect_every_cut_fails(bytes, [] { return [](BStream& s) { EffectController().read(s); }; });
}

} // namespace
} // namespace tev::test
