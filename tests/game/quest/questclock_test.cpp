// Per-frame update: the hint charge, the quest clock and its alarms.
#include <gtest/gtest.h>

#include "game/data/quest.h"
#include "tests/support/questharness.h"

namespace tev {
namespace {

// Steps the quest with update(n) and checks what each step does to the hint charge in the profile,
// to m_clock and to the alarms. SetUp puts in a script that notes each alarm as id@clock in fired
// and then calls on_fire, if set, through which a test can change the alarm list while the update
// is still going on.
class QuestClock : public test::QuestTest {
protected:
    void SetUp() override
    {
        QuestTest::SetUp();
        trace.replace(quest(), {{"alarms", [this](Quest* q, QuestState*, int code, QuestData* data) {
                                     if (code != qc_alarm)
                                         return;
                                     const StrCache id = static_cast<QDAlarmTimer*>(data)->m_alarm;
                                     fired.push_back(id.str() + "@" + std::to_string(q->m_clock));
                                     if (on_fire)
                                         on_fire(*q, id);
                                 }}});
    }

    std::vector<std::string> fired;
    std::function<void(Quest&, StrCache)> on_fire;
};

TEST_F(QuestClock, TheHintRechargesUpToFullAndSignalsOnlyChanges)
{
    // 29000 + 600 gives 29600; the next 600 would give 30200 and stops at 30000; the third changes
    // nothing and sends no signal.
    profile.m_hint_charge = 29000;
    quest().update(600);
    quest().update(600);
    quest().update(600);
    EXPECT_EQ(profile.m_hint_charge, 30000);
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"hint_charge_changed(29600)", "hint_charge_changed(30000)"}));
    profile.m_hint_charge = 0;
    quest().update(0);
    EXPECT_EQ(signals->lines.size(), 2u);
}

TEST_F(QuestClock, WhileBusyTheHintRechargesButTheClockStands)
{
    profile.m_hint_charge = 0;
    quest().add_alarm(StrCache("bell"), 50);
    quest().begin_busy();
    signals->clear();
    quest().update(100);
    EXPECT_EQ(profile.m_hint_charge, 100);
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"hint_charge_changed(100)"}));
    EXPECT_EQ(quest().m_clock, 0);
    EXPECT_TRUE(fired.empty());
    quest().end_busy();
    // The 100 spent busy is not made up for: the clock goes from 0 to 50, and an alarm due at
    // exactly 50 fires.
    quest().update(50);
    EXPECT_EQ(fired, (std::vector<std::string>{"bell@50"}));
    EXPECT_TRUE(quest().m_alarms.empty());
}

TEST_F(QuestClock, AlarmsFireInListOrderAndSeeWhatAFiringChanged)
{
    quest().add_alarm(StrCache("late"), 300);
    quest().add_alarm(StrCache("b"), 100);
    // Due before b but added after it, so it fires second and reports 100, the clock after the
    // whole step.
    quest().add_alarm(StrCache("a"), 50);
    quest().add_alarm(StrCache("dropped"), 100);
    on_fire = [](Quest& q, StrCache id) {
        if (id == "b") {
            // Already due: fires in the same update. The removed one never fires.
            q.add_alarm(StrCache("echo"), -10);
            q.m_alarms.remove_if([](const QuestAlarm& a) { return a.m_id == "dropped"; });
        }
    };
    quest().update(100);
    EXPECT_EQ(fired, (std::vector<std::string>{"b@100", "a@100", "echo@100"}));
    ASSERT_EQ(quest().m_alarms.size(), 1u);
    // The clock goes from 100 to 350 in one step, so the alarm due at 300 reports 350.
    quest().update(250);
    EXPECT_EQ(fired.back(), "late@350");
    // Firing is at once: no busy signal.
    EXPECT_TRUE(signals->of("busy").empty());
}

} // namespace
} // namespace tev
