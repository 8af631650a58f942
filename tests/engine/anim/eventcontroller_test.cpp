/*
 * Checks when an event controller fires its timed integer keys, and how it edits, copies, reads
 * and writes them. In the firing tests a sprite tick advances the timer, and the controller sends
 * the keys passed since its last tick through the logic's event socket, where the fixture's slot
 * collects them in one vector. Timer, logic and keys are therefore in place before the ticks
 * start. Ticks build on one another, because the timer and the controller's pass tracker keep
 * their position between calls. The later tests work on the key map, the text form and the binary
 * record, mostly by direct calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/eventcontroller.h"
#include "engine/base/crtrand.h"
#include "engine/base/signal.h"
#include "tests/engine/anim/effecttest.h"
#include "tests/support/logcapture.h"

namespace tev::test {
namespace {

// A sprite whose logic has the field "event" (4 bits) and records every event it sees, with an
// event controller on the sprite's own timer.
class EventControllerTest : public FxTreeTest {
protected:
    void SetUp() override
    {
        FxTreeTest::SetUp();
        // Fixes the crt_rand sequence, so timers that draw from it behave the same in every run.
        crt_srand(1);
        sprite = fx_sprite("lamp");
        SharedPtr<SpriteLogic> logic(new SpriteLogic);
        SpriteLogic::EventEntry field;
        field.name = StrCache("event");
        // Four bits hold 0 to 15, which covers the values the firing tests send (1, 2, 3 and 7).
        field.width = 4;
        logic->events() = {field};
        sprite->set_logic(logic);
        // The slot runs inside the tick that fires the event, so the values are in the vector as
        // soon as the tick returns.
        sign_instant(logic->event_socket, this, [this](SpriteLogic::Event e) {
            fired.push_back(e.value);
            EXPECT_EQ(e.sprite, sprite.get());
            EXPECT_EQ(e.name, StrCache("event"));
        });
        events = SharedPtr<EventController>(new EventController);
    }

    void run(SpriteTimer* timer, std::initializer_list<std::pair<float, int>> keys)
    {
        sprite->set_timer(timer);
        for (const auto& [time, value] : keys)
            set(time, value);
        sprite->add_controller(events);
    }

    // The value has to carry its int type: set_key ignores a record without one, as KeyOperations
    // shows.
    void set(float time, int value)
    {
        KeyController::KeyRecord r;
        r.value.assign(rtti::TypeName<int>::get(), &value, 1);
        events->set_key(time, r);
    }

    // The values fired by the ticks at these times.
    std::vector<int> at(std::initializer_list<int> times)
    {
        // Dropping earlier values makes each result cover this call's ticks alone; the timer and
        // the tracker are not reset.
        fired.clear();
        for (int t : times)
            SpriteBase::tick(*sprite, t);
        return fired;
    }

    SharedPtr<Sprite> sprite;
    SharedPtr<EventController> events;
    std::vector<int> fired;
};

using Fired = std::vector<int>;

TEST_F(EventControllerTest, EachKeyFiresOncePerRunAndSetsTheStateField)
{
    // The tracker starts below 0, so the key at 0.0 counts as passed on the first tick. A step
    // takes keys above the old coefficient and up to and including the new one: 0.499 is short of
    // the second key, 0.5 fires it, and the run's end adds nothing.
    run(fx_timer(1000), {{0.0f, 1}, {0.5f, 2}});
    EXPECT_EQ(at({0}), Fired{1});
    EXPECT_EQ(sprite->state(StrCache("event")), 1);
    EXPECT_EQ(at({100, 499}), Fired{});
    EXPECT_EQ(at({500}), Fired{2});
    EXPECT_EQ(sprite->state(StrCache("event")), 2);
    EXPECT_EQ(at({600, 1000, 1500}), Fired{});
}

TEST_F(EventControllerTest, ALoopFiresAcrossTheWrapInAscendingOrder)
{
    run(fx_timer(100, SpriteTimer::loop), {{0.02f, 1}, {0.5f, 3}, {0.97f, 2}});
    // Coefficient 0.0 is still before the first key at 0.02, which fires with the tick at 10 ms.
    EXPECT_EQ(at({0}), Fired{});
    EXPECT_EQ(at({10, 20, 30, 40, 50, 60, 70, 80, 90, 96}), (Fired{1, 3}));
    // 0.96 -> 0.03 is a wrap: the keys above 0.96 and those up to 0.03, the lower times first.
    EXPECT_EQ(at({103}), (Fired{1, 2}));
    // With a period of 100 ms, 150 gives 0.5 and fires 3, 199 gives 0.99 and fires 2, and 202
    // wraps to 0.02 and fires 1, the key's own time included.
    EXPECT_EQ(at({110, 130, 150, 170, 190, 199, 202}), (Fired{3, 2, 1}));
    // A jump of more than half a period is a wrap too: each key passed fires once.
    EXPECT_EQ(at({270}), (Fired{1, 3, 2}));
}

TEST_F(EventControllerTest, APingPongFiresOnTheWayUpAndOnTheWayDown)
{
    run(fx_timer(100, SpriteTimer::pingpong), {{0.9f, 7}});
    EXPECT_EQ(at({0, 50, 95}), Fired{7});
    // The tick at 105 lands on 0.95 going down. The turn takes in keys from 0.95 up to the end, so
    // 0.9 has to wait for the next tick, at 0.8.
    EXPECT_EQ(at({100, 105}), Fired{});
    EXPECT_EQ(at({120, 150}), Fired{7});
    EXPECT_TRUE(events->pass().reversed());
}

TEST_F(EventControllerTest, ARandomStartSkipsTheKeysBeforeItsPhase)
{
    SpriteTimer* timer = fx_timer(1000, SpriteTimer::loop);
    timer->set_random_start(true);
    run(timer, {{0.0f, 1}});
    EXPECT_EQ(at({0}), Fired{});
    const float phase = timer->coefficient();
    ASSERT_GT(phase, 0.0f);
    // Time at which the loop has just passed its end: a phase of 0.25 gives 755 ms, where the
    // coefficient is about 0.005.
    const int wrap = static_cast<int>((1.0f - phase) * 1000.0f) + 5;
    // This tick also matters for the next one. From 0.25 straight to 0.005 would be a small step
    // back, hence a turn that misses the key at 0; from about 0.63 the drop is more than half a
    // period and counts as a wrap.
    EXPECT_EQ(at({wrap / 2}), Fired{});
    EXPECT_EQ(at({wrap}), Fired{1});
}

TEST_F(EventControllerTest, NothingWithoutTimerStartOrLogic)
{
    // No timer anywhere.
    set(0.0f, 1);
    sprite->add_controller(events);
    EXPECT_EQ(at({0, 10}), Fired{});

    // No logic: the tracker still moves on.
    SharedPtr<Sprite> bare = fx_sprite("bare");
    bare->set_timer(fx_timer(100));
    SharedPtr<EventController> c(new EventController);
    c->set_key(0.5f, [] {
        KeyController::KeyRecord r;
        const int v = 3;
        r.value.assign(rtti::TypeName<int>::get(), &v, 1);
        return r;
    }());
    bare->add_controller(c);
    SpriteBase::tick(*bare, 0);
    // 60 of 100 ms is past the key at 0.5, so the controller has an event due and no logic to send
    // it to.
    SpriteBase::tick(*bare, 60);
    EXPECT_EQ(c->events().size(), 1u);
}

TEST_F(EventControllerTest, KeyOperations)
{
    set(0.0f, 1);
    set(0.5f, 2);
    struct Nearest {
        float time;
        float expected;
    };
    // Times outside the keys give the first or last key, and 0.25, halfway between both, gives the
    // lower one.
    for (const Nearest& n : {Nearest{-1.0f, 0.0f}, Nearest{0.2f, 0.0f}, Nearest{0.25f, 0.0f}, Nearest{0.3f, 0.5f},
                             Nearest{0.5f, 0.5f}, Nearest{7.0f, 0.5f}})
        EXPECT_EQ(events->nearest_key(n.time), n.expected) << n.time;

    ValueArray out;
    // The value is that of the nearest key, not an interpolation: 0.4 is closest to 0.5, which
    // holds 2.
    events->key_value(0.4f, out);
    ASSERT_EQ(out.type_name(), rtti::TypeName<int>::get());
    EXPECT_EQ(*static_cast<const int*>(out.at(0)), 2);

    KeyController::KeyMap keys;
    keys[9.0f] = {};
    events->get_keys(keys);
    ASSERT_EQ(keys.size(), 2u); // cleared first
    EXPECT_EQ(*static_cast<const int*>(keys[0.5f].value.at(0)), 2);
    EXPECT_EQ(keys[0.5f].number, -1.0f);

    // Moving onto an existing key overwrites it; from == to and a missing key change nothing.
    set(0.2f, 5);
    events->move_key(0.2f, 0.5f);
    events->move_key(0.3f, 0.9f);
    events->move_key(0.0f, 0.0f);
    EXPECT_EQ(events->events(), (EventController::Events{{0.0f, 1}, {0.5f, 5}}));

    // An untyped record is ignored.
    events->set_key(0.7f, KeyController::KeyRecord{});
    EXPECT_EQ(events->events().size(), 2u);

    events->clear_keys();
    EXPECT_FALSE(events->has_keys());
    EXPECT_EQ(events->nearest_key(0.3f), -1.0f);
    events->key_value(0.3f, out);
    EXPECT_EQ(*static_cast<const int*>(out.at(0)), 2); // left as it was
}

TEST_F(EventControllerTest, TextForm)
{
    struct Case {
        const char* text;
        EventController::Events keys;
        const char* error; // a piece of the message, or null
    };
    // The suffixes b, h and o select binary, hexadecimal and octal, so 101b is 5 and 17o is 15. A
    // repeated time keeps the later value: 0.25 ends as 4, not 1Fh. Pairs read before an error
    // stay in the controller.
    const Case cases[] = {
        {"{ 0, 1  0.5, 2 }", {{0.0f, 1}, {0.5f, 2}}, nullptr},
        {"{0, 101b 0.25, 1Fh 1, 17o 0.25, 4}", {{0.0f, 5}, {0.25f, 4}, {1.0f, 15}}, nullptr},
        {"{}", {}, nullptr},
        {"", {}, "unexcepted end of file reached."},
        {"{0, 1 0.5, 2", {{0.0f, 1}, {0.5f, 2}}, "unexcepted end of file reached."},
        {"{0 1}", {}, "must be ','"},
    };
    for (const Case& c : cases) {
        EventController e;
        const std::string error = text_error(c.text, [&](TStream& s) { e.read_events(s); });
        if (c.error)
            EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
        else
            EXPECT_EQ(error, "") << c.text;
        EXPECT_EQ(e.events(), c.keys) << c.text;
    }
    // Without the opening token the first time is lost and the comma fails as a time.
    EXPECT_NE(text_error("0, 1 }", [](TStream& s) { EventController().read_events(s); }), "");

    set(0.0f, 1);
    set(0.5f, -2);
    // The negative value shows that the sign survives writing and reading.
    const std::string text = write_text([&](TStream& s) { events->write_events(s); });
    EventController back;
    EXPECT_EQ(text_error(text, [&](TStream& s) { back.read_events(s); }), "");
    EXPECT_EQ(back.events(), events->events());
    EXPECT_EQ(write_text([](TStream& s) { EventController().write_events(s); }), "{}");
}

TEST_F(EventControllerTest, RecordRoundTripsAndRefusesDamage)
{
    set(0.0f, 1);
    set(0.5f, 2);
    events->set_event_name(StrCache("door"));
    events->set_momentary(true);
    const auto bytes = write_bytes([&](BStream& s) { events->write(s); });
    EventController back;
    back.set_key(0.9f, {});
    read_bytes(bytes, [&](BStream& s) { back.read(s); });
    EXPECT_EQ(back.event_name(), StrCache("door"));
    EXPECT_EQ(back.events(), events->events());
    EXPECT_TRUE(back.momentary());

    // A copy keeps name and keys but not the tracker.
    SpriteBase::tick(*sprite, 0);
    EventController copy(*events);
    EXPECT_EQ(copy.events(), events->events());
    EXPECT_EQ(copy.pass().last_coeff(), KeyPass::initial_coeff);

    auto newer = bytes;
    // The first byte of the record is its version.
    newer[0] = 1;
    EXPECT_EQ(read_error(newer, [](BStream& s) { EventController().read(s); }),
              "Stream [memory buffer]: unsupported version.");
    expect_every_cut_fails(bytes, [] { return [](BStream& s) { EventController().read(s); }; });

    // A key count beyond the bytes left fails before anything is read.
    auto counted = write_bytes([&](BStream& s) { EventController().write(s); });
    // The record of a controller without keys ends with the key count, so changing its last byte
    // announces keys for which no bytes follow.
    counted[counted.size() - 1] = 0x40;
    EXPECT_EQ(read_error(counted, [](BStream& s) { EventController().read(s); }),
              "Stream [memory buffer]: unexpected end of buffer.");
}

} // namespace
} // namespace tev::test
