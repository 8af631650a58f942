// A small quest script made of the quest objects, run end to end on the harness as the location
// screen drives the engine.
#include <gtest/gtest.h>

#include "game/data/quest.h"
#include "game/data/questhost.h"
#include "game/data/questtag.h"
#include "game/data/questtrigger.h"
#include "game/data/zone.h"
#include "tests/support/questharness.h"

namespace tev {
namespace {

// Location 3: a bell to ring once; ringing it hides it, opens the door and makes the keeper talk.
struct BellScript {
    QuestTag rung{"quest.3", "rung", 0};
    Zone bell{"quest.3", "bell", Zone::active, "{#zones.bell}"};
    Zone door{"quest.3", "door", Zone::shown, ""};
    // The trigger is given the address of the bell beside it, so a copied script would still watch
    // the first one's bell. The test therefore hands the script over by reference.
    ClickTrigger ring{"quest.3.tag1", &bell};

    void operator()(Quest* quest, QuestState* state, int code, QuestData* data)
    {
        if (!quest->in_location(code, 3, data))
            return;
        // The tag and both zones take part in each event of this location, before the trigger is
        // checked and even for the codes that leave at the next test.
        rung.init(code);
        bell.handle(data, code, state);
        door.handle(data, code, state);
        if (code > qc_get_completion)
            return;
        TriggerState s;
        // check fills s, the reaction below runs only if the trigger is both enabled and fired,
        // and update then receives the same s.
        ring.check(s, code, state);
        if (s.m_enabled && s.m_fired) {
            rung.set(quest, 1);
            bell.set_state(Zone::hidden);
            door.set_state(Zone::active);
            quest->host().talk(StrCache("hello"), true);
        }
        ring.update(3, code, data, state, s);
    }
};

using QuestScriptRun = test::QuestTest;

TEST_F(QuestScriptRun, ABellRungInALocation)
{
    BellScript script;
    trace.replace(quest(), {{"bell", [&script](Quest* q, QuestState* s, int c, QuestData* d) { script(q, s, c, d); }}});
    test::QuestLocation room(3, {"bell", "door"});
    host.answer("hello", "yes");

    post(qc_reset);
    quest().start(nullptr);
    // The location is entered before the load event, so the zones find its sprites when the script
    // handles it.
    enter(&room);
    post(qc_load_location);
    EXPECT_FALSE(room.sprite("bell")->is_dead());

    QDGetPointedZone query;
    query.m_point = room.center("bell");
    quest().process(qc_get_pointed_zone, &query);
    ASSERT_EQ(query.m_zone, &script.bell);
    EXPECT_EQ(query.m_cursor, StrCache("action"));
    // The click event carries no zone of its own. The pointed zone is stored in the state first,
    // as it is what ties the click to the bell.
    quest().m_state.m_pointed_zone = query.m_zone;

    // From here both lists hold only what the click causes.
    signals->clear();
    trace.clear();
    post(qc_mouse_click, SharedPtr<QuestData>(new QDMouseClick));

    EXPECT_EQ(host.talks(), (std::vector<std::string>{"hello"}));
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"busy(true)", "busy(false)"}));
    // One click gives one tag change event, although the reaction writes the rung tag and the
    // states of both zones.
    EXPECT_EQ(trace.calls, (std::vector<test::ScriptCall>{{"bell", qc_mouse_click}, {"bell", qc_tag_change}}));
    EXPECT_EQ(profile.m_tags.at("quest.3.rung"), 1);
    EXPECT_EQ(profile.m_tags.at("quest.3.bell.state"), Zone::hidden);
    EXPECT_EQ(profile.m_tags.at("quest.3.door.state"), Zone::active);
    // The trigger's own mark, kept in the profile under the name it was built with.
    EXPECT_EQ(profile.m_tags.at("quest.3.tag1"), 1);
    EXPECT_EQ(room.sprite("bell")->visibility(), Sprite::hidden);
    EXPECT_TRUE(quest().m_state.m_handled);

    // The bell is no longer pointed; the door is.
    QDGetPointedZone again;
    again.m_point = room.center("bell");
    quest().process(qc_get_pointed_zone, &again);
    EXPECT_EQ(again.m_zone, nullptr);
    again.m_point = room.center("door");
    quest().process(qc_get_pointed_zone, &again);
    EXPECT_EQ(again.m_zone, &script.door);
}

} // namespace
} // namespace tev
