// What the engine does after the scripts: unhandled clicks with a thing in hand and unhandled
// knapsack clicks; and picking things up and dropping them.
#include <gtest/gtest.h>

#include "engine/base/exception.h"
#include "game/data/quest.h"
#include "game/data/zone.h"
#include "tests/support/questharness.h"

namespace tev {
namespace {

// Tests what the engine does itself once the scripts have seen a click. One script stands in for
// them all, and its two switches decide what the engine finds: handle marks each message as
// handled, keep_held asks for the thing to stay in hand. The script reads the switches through the
// fixture, so a test can flip them between posts without installing it again. Results are read
// from the quest state, the signals and the host's calls.
class QuestFallback : public test::QuestTest {
protected:
    void SetUp() override
    {
        QuestTest::SetUp();
        trace.replace(quest(), {{"script", [this](Quest*, QuestState* state, int code, QuestData* data) {
                                     // The cast is unchecked, so the code has to be tested first:
                                     // only a mouse click is known to carry this type.
                                     if (code == qc_mouse_click && keep_held)
                                         static_cast<QDMouseClick*>(data)->m_keep_held = true;
                                     if (handle)
                                         state->m_handled = true;
                                 }}});
    }

    bool handle = false;
    bool keep_held = false;
    Zone door{"quest.8", "door", 2, ""};
};

TEST_F(QuestFallback, AnUnhandledClickDropsTheHeldThing)
{
    struct Case {
        const char* name;
        bool held, pointed, handled, keep;
        bool still_held;
        bool bad_use;
    };
    // Two separate rules cover the table. The thing stays only if it was held and kept; being
    // handled does not save it. The bad-use talk needs a held thing, a zone and an unhandled
    // click, and keeping does not silence it. So "kept over a zone" both stays in hand and talks,
    // while "handled over a zone" drops in silence.
    const Case cases[] = {
        {"over a zone", true, true, false, false, false, true},
        {"over nothing", true, false, false, false, false, false},
        {"handled over a zone", true, true, true, false, false, false},
        {"kept over a zone", true, true, false, true, true, true},
        {"kept and handled", true, true, true, true, true, false},
        {"empty-handed over a zone", false, true, false, false, false, false},
        {"empty-handed, handled over a zone", false, true, true, false, false, false},
        {"empty-handed over nothing", false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quest().m_state.m_held_thing = c.held ? StrCache("key") : StrCache();
        quest().m_state.m_pointed_zone = c.pointed ? &door : nullptr;
        handle = c.handled;
        keep_held = c.keep;
        // The fixture serves all the cases, so lines left by the one before would be counted here.
        host.calls.clear();
        signals->clear();

        SharedPtr<QuestData> click(new QDMouseClick);
        quest().post(qc_mouse_click, click);

        EXPECT_EQ(quest().m_state.m_held_thing.empty(), !c.still_held);
        const bool dropped = c.held && !c.still_held;
        EXPECT_EQ(signals->of("held_thing_changed"),
                  dropped ? std::vector<std::string>{"held_thing_changed()"} : std::vector<std::string>{});
        EXPECT_EQ(host.talks(), c.bad_use ? std::vector<std::string>{"common_bad_use"} : std::vector<std::string>{});
        // An empty hand is the scripts' business alone.
        if (!c.held)
            EXPECT_TRUE(host.calls.empty()) << testing::PrintToString(host.calls);
    }
}

TEST_F(QuestFallback, AnUnhandledKnapsackClickPicksTheThingUp)
{
    SharedPtr<QDClickThing> click(new QDClickThing);
    click->m_thing = StrCache("key");
    // A handled click must leave the hand empty; the second post sends the same message unhandled.
    handle = true;
    post(qc_click_thing, click);
    EXPECT_TRUE(quest().m_state.m_held_thing.empty());

    handle = false;
    post(qc_click_thing, click);
    EXPECT_EQ(quest().m_state.m_held_thing, StrCache("key"));
    // The first pair is the handled click, with nothing inside it. In the second the signal falls
    // between busy(true) and busy(false), so the thing is picked up before the event ends.
    EXPECT_EQ(signals->lines,
              (std::vector<std::string>{"busy(true)", "busy(false)", "busy(true)", "held_thing_changed(key)",
                                        "busy(false)"}));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"sound select_thing"}));

    // A click on no thing is offered to every receiver and then drops the held thing.
    click->m_thing = StrCache();
    trace.clear();
    post(qc_click_thing, click);
    EXPECT_EQ(trace.scripts_for(qc_click_thing), (std::vector<std::string>{"script"}));
    EXPECT_TRUE(quest().m_state.m_held_thing.empty());
}

TEST_F(QuestFallback, SelectingAThing)
{
    Quest& q = quest();
    // A known thing that cannot be selected is ignored without a signal or an error, unlike the
    // unknown name further down, which throws.
    q.select_thing(StrCache("rock")); // not selectable
    EXPECT_TRUE(q.m_state.m_held_thing.empty());
    q.select_thing(StrCache()); // already nothing held
    q.select_thing(StrCache("rope"));
    q.select_thing(StrCache("rope")); // already held
    q.select_thing(StrCache("key"));
    q.drop_thing();
    // Six calls give three signals: rock, the empty name and the second rope change nothing. Going
    // from rope to key sends no empty line in between.
    EXPECT_EQ(
        signals->lines,
        (std::vector<std::string>{"held_thing_changed(rope)", "held_thing_changed(key)", "held_thing_changed()"}));
    // Only the two real selections make a sound; dropping is silent.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"sound select_thing", "sound select_thing"}));
    EXPECT_THROW(q.select_thing(StrCache("nothing")), Exception);
    EXPECT_TRUE(q.m_state.m_held_thing.empty());
}

} // namespace
} // namespace tev
