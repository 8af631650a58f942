// The quest engine's dispatch: the receivers in order, nested events, the busy signal, the way
// rules and errors passing through.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/base/log.h"
#include "game/data/quest.h"
#include "game/data/questtag.h"
#include "tests/support/questharness.h"

namespace tev {
namespace {

using test::ScriptCall;

// Drives the quest engine with recording scripts and reads the outcome from the trace, the signal
// lines, the profile's tags and the host's calls. A message sent with post is wrapped in a busy
// pair, while process runs the same receivers without one. Scripts run in list order, and whatever
// they post is finished before the outer message goes on. The engine's own rules, such as the way
// rules, act on what the scripts leave in the message.
class QuestDispatch : public test::QuestTest {
protected:
    // Seven scripts s1..s7 that only leave their trace; the one at `at` also runs `act`.
    void seven_scripts(int at = -1, QuestScript::Run act = {})
    {
        std::vector<QuestScript> list;
        // Counting from 1 makes `at` the number in the script's name: 2 gives the action to s2.
        // The default -1 matches none, so each script gets an empty Run.
        for (int i = 1; i <= 7; ++i) {
            list.push_back({"s" + std::to_string(i), i == at ? act : QuestScript::Run()});
        }
        trace.replace(quest(), std::move(list));
    }
};

TEST_F(QuestDispatch, ATagChangedDuringAnEventRunsThroughEveryScriptFirst)
{
    QuestTag tag("quest.3", "door", 0);
    seven_scripts(2, [&tag](Quest* q, QuestState*, int code, QuestData*) {
        // The tag change comes back to s2 itself, so this check keeps the set to the location
        // event and out of the nested one.
        if (code == qc_load_location)
            tag.set(q, 1);
    });
    QuestTag* changed = nullptr;
    trace.add(quest(), "watch", [&changed](Quest*, QuestState*, int code, QuestData* data) {
        if (code == qc_tag_change)
            changed = static_cast<QDTagChange*>(data)->m_tag;
    });
    post(qc_load_location);

    // Code 3 is the location event and 9 the tag change. s2 is recorded before its action runs,
    // then the nested 9 passes through all eight scripts, and only then does s3 get its 3. That
    // makes 8 + 8 = 16 calls.
    const std::vector<ScriptCall> expected = {{"s1", 3}, {"s2", 3}, // s2 sets the tag
                                              {"s1", 9}, {"s2", 9}, {"s3", 9},    {"s4", 9},   {"s5", 9},
                                              {"s6", 9}, {"s7", 9}, {"watch", 9}, {"s3", 3},   {"s4", 3},
                                              {"s5", 3}, {"s6", 3}, {"s7", 3},    {"watch", 3}};
    EXPECT_EQ(trace.calls, expected);
    // The message carries the address of the tag itself, so a script can tell which tag changed by
    // comparing pointers.
    EXPECT_EQ(changed, &tag);
    EXPECT_EQ(profile.m_tags.at("quest.3.door"), 1);
    // Two messages ran but one pair was sent, because the nested post found the engine already
    // busy.
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"busy(true)", "busy(false)"}));
    EXPECT_EQ(quest().m_busy_depth, 0);
}

TEST_F(QuestDispatch, QueriesAndAlarmsAreProcessedWithoutTheBusySignal)
{
    seven_scripts();
    QDGetCompletion completion;
    // Calling process directly skips the busy bracket that post adds. The alarm below takes the
    // same quiet way, yet both reach the seven scripts.
    quest().process(qc_get_completion, &completion);
    quest().fire_alarm(StrCache("bell"));
    EXPECT_EQ(trace.scripts_for(qc_get_completion).size(), 7u);
    EXPECT_EQ(trace.scripts_for(qc_alarm).size(), 7u);
    EXPECT_TRUE(signals->lines.empty());
}

TEST_F(QuestDispatch, EveryScriptSeesEveryMessageHandledOrNot)
{
    // The very first script marks the click as handled, so the seven calls after it show that the
    // flag does not stop the round. It is only information for later receivers and for the
    // engine's own fallback.
    seven_scripts(1, [](Quest*, QuestState* state, int, QuestData*) { state->m_handled = true; });
    bool seen_handled = false;
    trace.add(quest(), "last", [&](Quest*, QuestState* state, int, QuestData*) { seen_handled = state->m_handled; });
    SharedPtr<QDMouseClick> click(new QDMouseClick);
    post(qc_mouse_click, click);
    EXPECT_EQ(trace.scripts_for(qc_mouse_click).size(), 8u);
    EXPECT_TRUE(seen_handled);
}

// The handled flag is cleared before events (codes below 14) and kept for queries.
TEST_F(QuestDispatch, TheHandledFlagIsClearedOnlyBeforeEvents)
{
    bool at_start = true;
    trace.replace(quest(), {{"look", [&](Quest*, QuestState* s, int, QuestData*) { at_start = s->m_handled; }}});
    // The flag is raised by hand before each call, so a false seen by the script can only come
    // from process clearing it. 13 is the last code on the clearing side.
    for (int code : {0, 5, 6, 13}) {
        quest().m_state.m_handled = true;
        quest().process(code, nullptr);
        EXPECT_FALSE(at_start) << code;
    }
    // The loop above left at_start false, so the first true here must have been read by the
    // script. Code 42 belongs to no message and still keeps the flag: the number alone decides.
    for (int code : {15, 17, 21, 22, 42}) {
        quest().m_state.m_handled = true;
        quest().process(code, nullptr);
        EXPECT_TRUE(at_start) << code;
    }
}

TEST_F(QuestDispatch, AnUnknownCodePassesThroughWithoutEffect)
{
    seven_scripts();
    // A copy, not a reference; otherwise the comparison below would hold whatever happened to the
    // tags.
    const auto tags = profile.m_tags;
    // A held thing is what the engine drops after an unhandled click. The key surviving 42 and -1
    // shows that this fallback is tied to the click codes and not to unhandled messages in
    // general.
    quest().m_state.m_held_thing = StrCache("key");
    post(42);
    quest().process(-1, nullptr);
    EXPECT_EQ(trace.scripts_for(42).size(), 7u);
    EXPECT_EQ(profile.m_tags, tags);
    EXPECT_EQ(quest().m_state.m_held_thing, StrCache("key"));
    EXPECT_TRUE(host.calls.empty());
}

// The global tags exist from the first message on, keep their objects, and code 0 zeroes them.
TEST_F(QuestDispatch, GlobalTagsAreKeptAndResetOnANewGame)
{
    Quest& q = quest();
    // An ASSERT, because the lines below dereference the tag pointers and must not run on a null
    // one.
    ASSERT_TRUE(q.m_global_tags[gt_trap]);
    EXPECT_EQ(q.m_global_tags[gt_global_snow]->m_key, "quest.global_snow");
    EXPECT_EQ(q.m_global_tags[gt_way22to26]->m_key, "quest.way22to26");
    QuestTag* trap = q.m_global_tags[gt_trap].get();
    trap->set(&q, 2);
    EXPECT_EQ(profile.m_tags.at("quest.trap"), 2);
    // Setting the tag posted a change event with a busy pair of its own. Clearing it leaves only
    // what the reset sends.
    signals->clear();
    post(qc_reset);
    EXPECT_EQ(q.m_global_tags[gt_trap].get(), trap);
    EXPECT_EQ(profile.m_tags.at("quest.trap"), 0);
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"busy(true)", "busy(false)"})); // no tag-change event
    for (const auto& tag : q.m_global_tags) {
        // With start position 0, rfind can match only at the front, so a result of 0 means the key
        // begins with "quest.".
        EXPECT_EQ(tag->m_key.rfind("quest.", 0), 0u);
        EXPECT_EQ(profile.m_tags.count(tag->m_key), 1u) << tag->m_key;
    }
}

// A failure inside a posted event reaches the caller unchanged, and the busy depth comes back down
// however deep the failure started.
TEST_F(QuestDispatch, AThrowingScriptLeavesTheEngineIdle)
{
    // A type of its own: the catch below matches only if the exception arrives as a Fault and was
    // not turned into a more general one on the way.
    struct Fault : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    QuestTag tag("quest", "deep", 0);
    trace.replace(quest(), {{"raise", [&tag](Quest* q, QuestState*, int code, QuestData*) {
                                 // The event sets the tag, the set posts a change, and the same
                                 // script throws on that change. The failure therefore starts two
                                 // posts deep.
                                 if (code == qc_event)
                                     tag.set(q, 1); // nested post
                                 if (code == qc_tag_change)
                                     throw Fault("broken script");
                             }}});
    SharedPtr<QDEvent> event(new QDEvent);
    try {
        post(qc_event, event);
        FAIL() << "no exception";
    } catch (const Fault& e) {
        EXPECT_STREQ(e.what(), "broken script");
    }
    // Both levels have to give back their depth while the exception passes. If one did not, the
    // depth would stay above 0 and later events would send no busy pair.
    EXPECT_EQ(quest().m_busy_depth, 0);
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"busy(true)", "busy(false)"}));

    // The engine goes on: the next event gets its own busy pair and the clock runs.
    trace.replace(quest(), {});
    signals->clear();
    post(qc_map_shown);
    quest().update(10);
    EXPECT_EQ(signals->of("busy"), (std::vector<std::string>{"busy(true)", "busy(false)"}));
    EXPECT_EQ(quest().m_clock, 10);
}

TEST_F(QuestDispatch, BusyIsSignalledOnlyAtTheOutermostLevel)
{
    // Taking the outer level by hand makes the post below a nested one, so it adds no line.
    // busy(false) comes only with the matching end_busy.
    quest().begin_busy();
    post(qc_map_shown);
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"busy(true)"}));
    quest().end_busy();
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"busy(true)", "busy(false)"}));
}

// Code 22: the way rules answer whatever the scripts do; a closed query never reads the tag.
TEST_F(QuestDispatch, WayRulesNeedTheirGlobalTag)
{
    struct Case {
        int a, b;
        const char* tag; // null: no rule
    };
    // The store's tag guards two pairs, 8/91 and 90/91, in both directions. The last three rows
    // show that one ruled room is not enough: 22 and 91 each appear in a rule, but not together.
    const Case cases[] = {{91, 8, "quest.way8to_store"},
                          {8, 91, "quest.way8to_store"},
                          {90, 91, "quest.way8to_store"},
                          {91, 90, "quest.way8to_store"},
                          {22, 26, "quest.way22to26"},
                          {26, 22, "quest.way22to26"},
                          {8, 1, nullptr},
                          {91, 92, nullptr},
                          {22, 91, nullptr}};
    // `connected` is the answer the query starts with, so passing false stands for a way closed
    // before the rule is reached.
    const auto ask = [this](int a, int b, bool connected) {
        QDRoomsConnected query;
        query.m_room_a = a;
        query.m_room_b = b;
        query.m_connected = connected;
        quest().process(qc_rooms_connected, &query);
        return query.m_connected;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + "/" + std::to_string(c.b));
        // Reading a missing tag creates it with 0. Erasing both first lets the count below tell
        // whether the rule looked at the tag at all.
        profile.m_tags.erase("quest.way8to_store");
        profile.m_tags.erase("quest.way22to26");
        if (c.tag) {
            EXPECT_FALSE(ask(c.a, c.b, false));
            EXPECT_EQ(profile.m_tags.count(c.tag), 0u); // already closed: the tag is not read
            // An open query makes the rule read the tag: 0 closes the way and leaves an entry
            // behind, 1 lets the answer stand. The rule never turns a false into a true.
            EXPECT_FALSE(ask(c.a, c.b, true));
            EXPECT_EQ(profile.m_tags.at(c.tag), 0);
            profile.m_tags[c.tag] = 1;
            EXPECT_TRUE(ask(c.a, c.b, true));
        } else {
            EXPECT_TRUE(ask(c.a, c.b, true));
            EXPECT_FALSE(ask(c.a, c.b, false));
        }
    }
    // A script closes a way the rule would let through.
    profile.m_tags["quest.way8to_store"] = 1;
    trace.replace(quest(), {{"close", [](Quest*, QuestState*, int code, QuestData* d) {
                                 if (code == qc_rooms_connected)
                                     static_cast<QDRoomsConnected*>(d)->m_connected = false;
                             }}});
    EXPECT_FALSE(ask(8, 91, true));
}

TEST_F(QuestDispatch, ACodeWithoutItsDataIsLeftToTheScripts)
{
    seven_scripts();
    // These codes normally carry data. With null the scripts still get the call, so a script must
    // check the pointer before using it, and the engine must skip its own part.
    for (int code : {6, 7, 15, 16, 19, 22})
        quest().process(code, nullptr);
    // Data of another message's type must be treated like no data at all, not read as a rooms
    // query.
    QDEvent wrong;
    quest().process(qc_rooms_connected, &wrong);
    // Seven calls for code 22 without data in the loop, and seven more for the wrong type.
    EXPECT_EQ(trace.scripts_for(qc_rooms_connected).size(), 14u);
    EXPECT_TRUE(host.calls.empty());
}

// Each engine listens to the console from construction to destruction; a gone engine hears nothing.
TEST(QuestConsole, TheListenerLivesWithTheEngine)
{
    int first = -1;
    {
        Quest a;
        Quest b;
        first = a.m_listener_id;
        EXPECT_GE(first, 0);
        EXPECT_NE(b.m_listener_id, first);
        // Both engines are alive here and each listens under its own id. They go at the end of
        // this block, so the next broadcast must not reach either.
        broadcast_debug_message("command", "quest.tags");
    }
    broadcast_debug_message("command", "quest.tags");
    Quest c;
    // A gone engine's id is not handed out again; a reused one could let a late removal hit the
    // wrong listener.
    EXPECT_GT(c.m_listener_id, first);
}

} // namespace
} // namespace tev
