// Visiting locations: what entering and leaving tell the scripts and the screens, in which order,
// and the screens' requests to go elsewhere.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/sound/sound.h"
#include "game/data/quest.h"
#include "game/data/questtag.h"
#include "game/data/zone.h"
#include "tests/support/logcapture.h"
#include "tests/support/questharness.h"
#include "tests/support/thrown.h"

namespace tev {
namespace {

using test::ScriptCall;
using Lines = std::vector<std::string>;

// Room 8 of the fixture has the ambient "a8.ogg" and the music "mu8.ogg"; room 1 has neither.
class QuestVisit : public test::QuestTest {
protected:
    void SetUp() override
    {
        QuestTest::SetUp();
        // The first two names are room 8's own sounds; the last two are the ones a script picks in
        // the second test.
        for (const char* file : {"a8.ogg", "mu8.ogg", "castle.ogg", "tune.ogg"})
            stand_in_sample(file);
    }
    static ResHandle<Sample> sample(const char* file) { return ResHandle<Sample>(file, 1); }

    // The quest keeps the address of a location's holder in m_location, so the locations are
    // fixture members and outlive each single call.
    test::QuestLocation room8{8, {"door"}};
    test::QuestLocation room1{1, {"hole"}};
};

TEST_F(QuestVisit, ARoomWhoseScriptsChooseNothingPlaysItsOwnAmbientAndMusic)
{
    Quest& q = quest();
    int during = -1;
    bool quiet = false;
    // The sounds are sampled inside code 3 because by the time load_location returns the room's
    // own have already filled the empty slots.
    trace.add(q, "look", [&](Quest* quest, QuestState* s, int code, QuestData*) {
        if (code == qc_load_location) {
            during = quest->current_room();
            quiet = !s->m_ambient.shared() && !s->m_music.shared();
        }
    });
    // Left over from before: emptied without a word, so the room's own sample is announced anew.
    q.m_state.m_ambient = sample("a8.ogg");
    q.m_state.m_music = sample("mu8.ogg");
    q.load_location(&room8.holder);

    EXPECT_EQ(during, 8);
    EXPECT_TRUE(quiet);
    EXPECT_EQ(q.m_state.m_location, &room8.holder);
    EXPECT_EQ(trace.scripts_for(qc_load_location), (Lines{"look"}));
    // The busy pair belongs to the script call, so the room's own sounds come after it, once no
    // script has chosen any. The ambient signal tells no name, hence the separate check on
    // m_ambient.
    EXPECT_EQ(signals->lines,
              (Lines{"busy(true)", "busy(false)", "ambient_changed(sample)", "music_changed(mu8.ogg)"}));
    EXPECT_EQ(q.m_state.m_ambient.name(), FilePath("a8.ogg"));
    EXPECT_EQ(q.m_state.m_music.name(), FilePath("mu8.ogg"));
}

TEST_F(QuestVisit, TheScriptsChoiceOnLoadingStandsForTheVisit)
{
    Quest& q = quest();
    QuestTag mood("quest.8", "mood", 1);
    trace.add(q, "castle", [&mood](Quest* quest, QuestState*, int code, QuestData* data) {
        if (quest->in_location(code, 8, data)) {
            // Both calls ask for value 1, the value mood is constructed with, so both choices
            // apply at once.
            mood.play_ambient_when(quest, code, data, 1, "castle.ogg");
            mood.play_music_when(quest, code, data, 1, "tune.ogg");
        }
    });
    q.load_location(&room8.holder);
    // Here the sounds change inside the busy pair, while the script runs, and nothing follows it:
    // a slot the script has filled is not overwritten or announced again.
    EXPECT_EQ(signals->lines,
              (Lines{"busy(true)", "ambient_changed(sample)", "music_changed(tune.ogg)", "busy(false)"}));
    EXPECT_EQ(q.m_state.m_ambient.name(), FilePath("castle.ogg"));
    EXPECT_EQ(q.m_state.m_music.name(), FilePath("tune.ogg"));

    // A room without sound: no ambient to announce, but its (empty) music is announced all the same.
    signals->clear();
    // Room 8 is still loaded, so this call leaves it first, and that produces the
    // ambient_changed(-) expected below.
    q.load_location(&room1.holder);
    EXPECT_EQ(signals->of("music_changed").back(), "music_changed()");
    EXPECT_EQ(signals->of("ambient_changed"), (Lines{"ambient_changed(-)"})); // only the leaving
    EXPECT_FALSE(q.m_state.m_ambient.shared());
}

TEST_F(QuestVisit, EnteringAnotherRoomLeavesTheCurrentOneFirst)
{
    Quest& q = quest();
    std::vector<std::pair<int, int>> seen; // code, current room
    trace.add(q, "look", [&](Quest* quest, QuestState*, int code, QuestData*) {
        if (code == qc_load_location || code == qc_leave_location)
            seen.emplace_back(code, quest->current_room());
    });
    q.load_location(&room8.holder);
    q.load_location(&room1.holder);
    // Code 5 still sees room 8 as current although room 1 was already asked for; the number
    // changes before code 3 is sent for the new room.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{3, 8}, {5, 8}, {3, 1}}));
    EXPECT_EQ(q.current_room(), 1);
}

TEST_F(QuestVisit, LeavingFiresThePendingAlarmsDropsTheThingAndFallsSilentBeforeCodeFive)
{
    Quest& q = quest();
    Zone zone("quest.8", "door", Zone::active, "");
    q.load_location(&room8.holder);
    q.select_thing(StrCache("key"));
    // Neither delay has to run out, since leaving fires whatever is pending. The longer one is
    // added first to tell order of adding from order of time.
    q.add_alarm(StrCache("late"), 5000);
    q.add_alarm(StrCache("early"), 10);
    q.m_state.m_pointed_zone = &zone;
    q.m_glint_zone = &zone;
    std::vector<std::string> fired;
    bool current_on_leaving = false;
    trace.add(q, "look", [&](Quest* quest, QuestState* s, int code, QuestData* data) {
        if (code == qc_alarm) {
            // The cast holds because code qc_alarm comes with a QDAlarmTimer as its data.
            fired.push_back(static_cast<QDAlarmTimer*>(data)->m_alarm.str());
            quest->add_alarm(StrCache("echo"), 0); // goes with the location
        }
        if (code == qc_leave_location)
            current_on_leaving = quest->in_room(8) && s->m_pointed_zone == &zone;
    });
    // Entering the room and taking up the key have signals of their own; they are cleared so that
    // the list below holds just those of leaving.
    signals->clear();
    trace.clear();

    q.leave_location();
    // Alarms fire in the order they were added, 5000 before 10. The "echo" added by each firing is
    // dropped unfired, so leaving cannot go on forever.
    EXPECT_EQ(fired, (Lines{"late", "early"}));
    EXPECT_TRUE(q.m_alarms.empty());
    // Scripts can still ask for the room and the pointed zone during code 5; both are reset after
    // it.
    EXPECT_TRUE(current_on_leaving);
    // Two alarms fired, yet there is one busy pair, for code 5, and it comes last: the hand is
    // empty and the sounds are off before the scripts hear of leaving.
    EXPECT_EQ(signals->lines,
              (Lines{"held_thing_changed()", "ambient_changed(-)", "music_changed()", "busy(true)", "busy(false)"}));
    EXPECT_EQ(q.m_state.m_location, nullptr);
    EXPECT_EQ(q.m_state.m_pointed_zone, nullptr);
    EXPECT_EQ(q.m_glint_zone, nullptr);
    EXPECT_TRUE(q.m_state.m_held_thing.empty());
}

TEST_F(QuestVisit, AScriptThatFailsOnLeavingLeavesTheEngineIdle)
{
    Quest& q = quest();
    q.load_location(&room8.holder);
    trace.add(q, "broken", [](Quest*, QuestState*, int code, QuestData*) {
        if (code == qc_leave_location)
            throw std::runtime_error("broken script");
    });
    signals->clear();
    EXPECT_EQ(test::thrown_text([&] { q.leave_location(); }), "broken script");
    // The exception reaches the caller, but the depth is unwound on the way; a count left at 1
    // would keep the engine busy for good.
    EXPECT_EQ(q.m_busy_depth, 0);
    EXPECT_EQ(signals->of("busy"), (Lines{"busy(true)", "busy(false)"}));
}

TEST_F(QuestVisit, AnUnknownRoomChangesNothing)
{
    Quest& q = quest();
    q.load_location(&room8.holder);
    test::QuestLocation nowhere(77, {});
    signals->clear();
    trace.clear();
    EXPECT_EQ(test::thrown_text([&] { q.load_location(&nowhere.holder); }), "No room found: 77");
    // The room is looked up before the current one is left, so a failed request keeps room 8
    // loaded and sends no signal.
    EXPECT_EQ(q.current_room(), 8);
    EXPECT_TRUE(trace.calls.empty());
    EXPECT_TRUE(signals->lines.empty());
}

TEST_F(QuestVisit, RequestsToTheScreens)
{
    Quest& q = quest();
    // An empty function still gets its calls recorded, which is all this test needs.
    trace.add(q, "look", {});
    test::LogCapture errors("error");
    q.exit_location(5); // on the map: nobody to ask
    EXPECT_TRUE(signals->lines.empty());
    EXPECT_TRUE(errors.contains("Unreachable point in function"));
    // On the map the request becomes enter_location(5); with a room loaded, goto_location(1) below
    // becomes exit_location(1), as that room must be left first.
    q.goto_location(5);
    q.map_shown();
    // This puts the room in place without code 3 or any signal, as the expected lists show.
    enter(&room8);
    q.goto_location(1);
    q.exit_location(-1);
    q.location_shown();
    EXPECT_EQ(signals->lines,
              (Lines{"enter_location(5)", "busy(true)", "busy(false)", "exit_location(1)", "exit_location(-1)",
                     "busy(true)", "busy(false)"}));
    // The requests to go elsewhere reach the screens alone; scripts hear just the two "shown"
    // codes, each within its own busy pair.
    EXPECT_EQ(trace.calls, (std::vector<ScriptCall>{{"look", qc_map_shown}, {"look", qc_location_shown}}));
}

} // namespace
} // namespace tev
