// Quest triggers: which events fire each kind, their bookkeeping in the profile and in the usable,
// hint and completion queries, and their hints.
#include <gtest/gtest.h>

#include <functional>

#include "game/data/quest.h"
#include "game/data/questtrigger.h"
#include "game/data/zone.h"
#include "tests/support/questharness.h"

namespace tev {
namespace {

// Zones for triggers that are checked directly against hand-made states, without entering a
// location or running scripts.
class Triggers : public test::QuestTest {
protected:
    Zone door{"quest.3", "door", 2, ""};
    Zone bell{"quest.3", "bell", 2, ""};
    Zone far{"quest.3", "far", 2, ""};
};

TEST_F(Triggers, WhatFiresEachKind)
{
    const StrCache key("key"), rope("rope"), none;
    ClickTrigger click_any("c.0");
    ClickTrigger click_door("c.1", &door, &bell);
    UseTrigger use_door("c.2", &door, nullptr, nullptr, key, rope);
    UseTrigger use_anywhere("c.3", nullptr, nullptr, nullptr, key);
    // Its sole thing is the empty name, which must not turn the trigger into one that accepts any
    // held thing.
    UseTrigger use_nothing("c.4", &door, nullptr, nullptr, none);
    CombineTrigger combine("c.5", key, rope);
    ThingClickTrigger thing_click("c.6", key);

    using Check = std::function<bool(int code, QuestData* data, QuestState* state)>;
    // Wraps triggers of different types in one signature. Some kinds take the event data in
    // check() and some do not, so the requires expression picks the call that compiles. The
    // trigger is captured by reference and has to outlive the table.
    const auto run = [](auto& trigger) -> Check {
        return [&trigger](int code, QuestData* data, QuestState* state) {
            // A fresh result for each call, so an earlier m_fired cannot leak into the next case.
            TriggerState s;
            if constexpr (requires { trigger.check(s, code, state); })
                trigger.check(s, code, state);
            else
                trigger.check(s, code, data, state);
            return s.m_fired;
        };
    };
    struct Case {
        const char* name;
        Check check;
        StrCache held;
        Zone* pointed;
        int code;
        StrCache clicked;
        bool fired;
    };
    // Code 6 travels with mouse data and looks at the hand and the pointed zone; code 7 travels
    // with a clicked thing and looks at the hand and that thing. Combining works in both
    // directions but needs two different things, so key on key does not fire.
    const Case cases[] = {
        {"click anywhere, empty hand", run(click_any), none, nullptr, 6, none, true},
        {"click anywhere, holding", run(click_any), key, nullptr, 6, none, false},
        {"click anywhere, other code", run(click_any), none, nullptr, 7, none, false},
        {"click on its second zone", run(click_door), none, &bell, 6, none, true},
        {"click on another zone", run(click_door), none, &far, 6, none, false},
        {"click on its zone, holding", run(click_door), key, &door, 6, none, false},
        {"use on its zone", run(use_door), rope, &door, 6, none, true},
        {"use on another zone", run(use_door), key, &far, 6, none, false},
        {"use on no zone", run(use_door), key, nullptr, 6, none, false},
        {"use with another thing", run(use_door), StrCache("rock"), &door, 6, none, false},
        {"use anywhere, on a zone", run(use_anywhere), key, &far, 6, none, true},
        {"use anywhere, on nothing", run(use_anywhere), key, nullptr, 6, none, true},
        {"use anywhere, empty hand", run(use_anywhere), none, nullptr, 6, none, false},
        {"use without things", run(use_nothing), key, &door, 6, none, false},
        {"combine b on a", run(combine), key, nullptr, 7, rope, true},
        {"combine a on b", run(combine), rope, nullptr, 7, key, true},
        {"combine a on a", run(combine), key, nullptr, 7, key, false},
        {"combine, click code", run(combine), key, nullptr, 6, rope, false},
        {"thing click, empty hand", run(thing_click), none, nullptr, 7, key, true},
        {"thing click, holding", run(thing_click), rope, nullptr, 7, key, false},
        {"thing click, other thing", run(thing_click), none, nullptr, 7, rope, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuestState state;
        state.m_held_thing = c.held;
        state.m_pointed_zone = c.pointed;
        QDMouseClick mouse;
        QDClickThing thing;
        thing.m_thing = c.clicked;
        // The data type has to agree with the code, because a trigger casts the data according to
        // the code it accepts.
        QuestData* data = c.code == 7 ? static_cast<QuestData*>(&thing) : &mouse;
        EXPECT_EQ(c.check(c.code, data, &state), c.fired);
    }
    // The matched zone and thing of the last check.
    QuestState state;
    state.m_held_thing = rope;
    state.m_pointed_zone = &door;
    TriggerState s;
    // The match is kept in the trigger, not in the TriggerState, so an action can ask which
    // alternative was used. Here it is the second thing on the first zone.
    use_door.check(s, qc_mouse_click, &state);
    EXPECT_EQ(use_door.m_matched_zone, &door);
    EXPECT_EQ(use_door.m_matched_thing, rope);
    // The hand must be emptied first, since a click trigger does not fire while something is held.
    state.m_held_thing = none;
    state.m_pointed_zone = &bell;
    click_door.check(s, qc_mouse_click, &state);
    EXPECT_EQ(click_door.m_matched_zone, &bell);
}

TEST_F(Triggers, EventsMissionsGiftsAndScreens)
{
    QuestState state;
    TriggerState s;
    // The TriggerState is shared by these checks, so check() must write m_fired on a miss too, or
    // a true would survive into the next expectation.
    const auto fires = [&](auto& trigger, int code, QuestData* data) {
        trigger.check(s, code, data, &state);
        return s.m_fired;
    };
    EventTrigger event("e", StrCache("m13wood"));
    QDEvent ev;
    ev.m_event = StrCache("m13wood");
    EXPECT_TRUE(fires(event, qc_event, &ev));
    // The name still matches here; the code alone rejects it. The next check turns this round,
    // with the right code and another name.
    EXPECT_FALSE(fires(event, qc_thing_give, &ev));
    ev.m_event = StrCache("m13stone");
    EXPECT_FALSE(fires(event, qc_event, &ev));

    MissionTrigger mission("m", 801, gs_win);
    QDCompleteMission outcome;
    outcome.m_mission = 801;
    outcome.m_result = gs_win;
    EXPECT_TRUE(fires(mission, qc_complete_mission, &outcome));
    // The mission number still fits, so the result has to be compared as well.
    outcome.m_result = gs_fail;
    EXPECT_FALSE(fires(mission, qc_complete_mission, &outcome));

    // "key" has three pieces: count 0 waits for all of them, count 2 for exactly two.
    ThingGiveTrigger whole("g0", StrCache("key"), 0);
    ThingGiveTrigger two("g2", StrCache("key"), 2);
    QDThingGive gift;
    gift.m_thing = StrCache("key");
    // Each row is the count, then what is expected of "whole" and of "two". Count 0 means at least
    // the full 3 pieces, so 4 still fires; count 2 is exact, so 3 no longer does.
    const std::pair<int, std::pair<bool, bool>> counts[] = {
        {1, {false, false}}, {2, {false, true}}, {3, {true, false}}, {4, {true, false}}};
    for (const auto& [count, fired] : counts) {
        gift.m_count = count;
        EXPECT_EQ(fires(whole, qc_thing_give, &gift), fired.first) << count;
        EXPECT_EQ(fires(two, qc_thing_give, &gift), fired.second) << count;
    }

    LeaveTrigger leave("l");
    EnterTrigger enter_trigger("n");
    MapEnterTrigger map("p");
    // The sweep shows that these kinds react to a single code each within the range, and that
    // m_fired falls back to false on the next one.
    for (int code = 0; code <= 22; ++code) {
        leave.check(s, code);
        EXPECT_EQ(s.m_fired, code == 5) << code;
        enter_trigger.check(s, code);
        EXPECT_EQ(s.m_fired, code == 4) << code;
        map.check(s, code);
        EXPECT_EQ(s.m_fired, code == 2) << code;
    }
    // Entering can be hinted without a zone or a thing, while leaving gives no hint.
    EXPECT_EQ(enter_trigger.hint(), "m");
    EXPECT_EQ(leave.hint(), "");
}

TEST_F(Triggers, Hints)
{
    const StrCache key("key"), rope("rope");
    ClickTrigger click("h.1", &far, &door);
    UseTrigger use("h.2", &far, &door, nullptr, key, rope);
    CombineTrigger combine("h.3", key, rope);
    ThingClickTrigger thing("h.4", key);

    // The first zone is shown but not active, so the hints have to pass over it and name the door.
    far.set_state(Zone::shown);
    EXPECT_EQ(click.hint(), "*door");
    EXPECT_EQ(use.hint(), ""); // no complete thing yet
    EXPECT_EQ(thing.hint(), "");
    profile.slot(0) = {rope, 1}; // no pieces: any count is whole
    // The key is listed first but not held, so the hint falls to the rope, the first listed thing
    // that is whole.
    EXPECT_EQ(use.hint(), "!rope *door");
    // Combining needs both things, so the rope alone gives no hint.
    EXPECT_EQ(combine.hint(), "");
    profile.slot(1) = {key, 3};
    // With all 3 pieces the key is whole and, being listed first, takes the rope's place in the
    // hint.
    EXPECT_EQ(use.hint(), "!key *door");
    EXPECT_EQ(combine.hint(), "!key !rope");
    EXPECT_EQ(thing.hint(), "!key");

    door.set_state(Zone::hidden);
    EXPECT_EQ(click.hint(), "");
    EXPECT_EQ(use.hint(), ""); // no active zone, though the things are held
}

// A location with a few triggers run by a script as every script runs them.
class TriggerBookkeeping : public test::QuestTest {
protected:
    // The script keeps the order that triggers depend on: the zone handles the event, check()
    // fills the state, the script narrows it and runs its action, and update() does the
    // bookkeeping last.
    void SetUp() override
    {
        QuestTest::SetUp();
        trace.replace(quest(), {{"room3", [this](Quest* q, QuestState* state, int code, QuestData* data) {
                                     // Events of other locations and codes above 18 end here,
                                     // before a zone or trigger sees them.
                                     if (!q->in_location(code, 3, data) || code > 18)
                                         return;
                                     door.handle(data, code, state);
                                     TriggerState s;
                                     click.check(s, code, state);
                                     // The script's condition is added to what check() decided,
                                     // not put in its place. It must be settled before update(),
                                     // which would otherwise mark a disabled trigger as done.
                                     s.m_enabled = s.m_enabled && enabled;
                                     if (s.m_enabled && s.m_fired)
                                         ++actions;
                                     click.update(3, code, data, state, s);

                                     TriggerState e;
                                     enter_trigger.check(e, code);
                                     if (!counted) {
                                         // Clearing both flags removes the trigger from the
                                         // queries for pending work and from the completion total;
                                         // m_fired is untouched, so it can still become done.
                                         e.m_pending = false;
                                         e.m_counted = false;
                                     }
                                     enter_trigger.update(3, code, data, state, e);
                                 }}});
        enter(&room);
        post(qc_load_location);
    }

    // The query object carries the answer back: process() runs the scripts on it at once, and
    // their update() calls fill it in. The same pattern serves completion and hints.
    bool usable(bool need_hint)
    {
        QDLocationUsable query;
        query.m_location = 3;
        query.m_need_hint = need_hint;
        quest().process(qc_location_usable, &query);
        return query.m_usable;
    }
    std::pair<int, int> completion()
    {
        QDGetCompletion query;
        quest().process(qc_get_completion, &query);
        return {query.m_done, query.m_total};
    }
    std::vector<std::string> hints()
    {
        QDGetHints query;
        quest().process(qc_get_hints, &query);
        std::vector<std::string> out;
        for (const auto& [room, hint] : query.m_hints)
            out.push_back(std::to_string(room) + " " + hint);
        return out;
    }
    void click_door()
    {
        // The pointed zone is set before posting, because the trigger reads it from the quest
        // state and not from the mouse data.
        quest().m_state.m_pointed_zone = &door;
        post(qc_mouse_click, SharedPtr<QuestData>(new QDMouseClick));
    }

    test::QuestLocation room{3, {"door"}};
    Zone door{"quest.3", "door", 2, ""};
    // The tag name is the profile key that records whether the trigger is done: 0 while pending, 1
    // afterwards.
    ClickTrigger click{"quest.3.tag1", &door};
    EnterTrigger enter_trigger{"quest.3.tag2"};
    bool enabled = true;
    bool counted = true;
    int actions = 0;
};

TEST_F(TriggerBookkeeping, FiringMakesATriggerDoneAndTheEventHandled)
{
    EXPECT_EQ(hints(), (std::vector<std::string>{"3 *door", "3 m"})); // one room's hints in order
    // Nothing done out of two counted triggers; the click then makes it one of two, and the door's
    // hint disappears with it.
    EXPECT_EQ(completion(), (std::pair<int, int>{0, 2}));
    click_door();
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(profile.m_tags.at("quest.3.tag1"), 1);
    EXPECT_EQ(completion(), (std::pair<int, int>{1, 2}));
    EXPECT_EQ(hints(), (std::vector<std::string>{"3 m"}));
    // Done triggers fire again; the click was handled, so the held-thing fallback stays out.
    click_door();
    // Being done ends the hint but does not block the action, so the script's counter rises again.
    EXPECT_EQ(actions, 2);

    post(qc_reset);
    // A new game sets both tags back to 0, which makes the triggers pending again.
    EXPECT_EQ(profile.m_tags.at("quest.3.tag1"), 0);
    EXPECT_EQ(profile.m_tags.at("quest.3.tag2"), 0);
    EXPECT_EQ(actions, 2); // nothing fires on a new game
}

TEST_F(TriggerBookkeeping, ADisabledTriggerStaysPending)
{
    enabled = false;
    counted = false; // the enter trigger counts for nothing
    click_door();
    EXPECT_EQ(actions, 0);
    // The click hit the right zone, but the disabled state reached update(), so the tag remains 0.
    EXPECT_EQ(profile.m_tags.at("quest.3.tag1"), 0);
    // Pending work is enough for the plain question even while disabled. When a hint is required
    // the same location is refused.
    EXPECT_TRUE(usable(false));
    EXPECT_FALSE(usable(true)); // its hint does not count while it is disabled
    EXPECT_TRUE(hints().empty());

    // The uncounted one still fires and becomes done, but counts nowhere.
    post(qc_location_shown);
    EXPECT_EQ(profile.m_tags.at("quest.3.tag2"), 1);
    // The total is 1 because the click trigger alone is counted, and it is still not done.
    EXPECT_EQ(completion(), (std::pair<int, int>{0, 1}));
}

TEST_F(TriggerBookkeeping, ALocationWhosePendingWorkHasNoHint)
{
    door.set_state(Zone::shown); // the click trigger has no active zone: no hint
    // Takes the enter trigger out of the answer, as its own hint would make the location usable in
    // both senses.
    counted = false;
    EXPECT_TRUE(usable(false));
    EXPECT_FALSE(usable(true));
    // The zone need not be active for the click to fire: pointing at it is enough, although no
    // hint is given for it.
    click_door(); // done now
    counted = true;
    post(qc_location_shown);
    // Both triggers count again, but both are done, so no pending work is left to make the
    // location usable.
    EXPECT_FALSE(usable(false));
}

} // namespace
} // namespace tev
