// Powerups and gold given by the scripts. The fixture's hammer needs 0, 10 and 25 at its levels.
#include <gtest/gtest.h>

#include "engine/sprites/sprite.h"
#include "game/data/quest.h"
#include "tests/support/logcapture.h"
#include "tests/support/questharness.h"

namespace tev {
namespace {

// Checks what the quest engine does with powerups and gold handed over by the scripts: a powerup
// is written to the profile and announced, gold is only announced. The profile's own level signal
// is written into the same list as the engine's signals, so one comparison covers what was sent
// and in which order.
class QuestPowerup : public test::QuestTest {
protected:
    void SetUp() override
    {
        QuestTest::SetUp();
        profile.m_level_changed.connect(
            [this](Powerup p, int level) {
                signals->lines.push_back("level_changed(" + std::to_string(p) + ", " + std::to_string(level) + ")");
            },
            this);
    }
    void TearDown() override
    {
        // The connected lambda captures this fixture and writes through signals, so it is cut off
        // before the base tears down.
        profile.m_level_changed.disconnect_owner(this);
        QuestTest::TearDown();
    }
};

TEST_F(QuestPowerup, TheChargeIsHeldToTheNewLevelsNeed)
{
    struct Case {
        int level;
        float charge, held;
    };
    // The charge becomes the smaller of what was held and the new level's need: 30 against 10
    // gives 10, 7.5 against 25 stays, and 4 against 0 gives 0.
    const Case cases[] = {{1, 30.0f, 10.0f}, {2, 7.5f, 7.5f}, {0, 4.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // Each case starts from level 1, so the first one gives the level already held;
        // level_changed is expected even then.
        profile.m_powerups[pu_hammer] = Profile::PowerupState{1, c.charge};
        signals->clear();
        quest().give_powerup(pu_hammer, c.level, SharedPtr<Sprite>());
        EXPECT_EQ(profile.m_powerups[pu_hammer].level, c.level);
        EXPECT_EQ(profile.m_powerups[pu_hammer].charge, c.held);
        const std::string level = std::to_string(c.level);
        EXPECT_EQ(signals->lines,
                  (std::vector<std::string>{"level_changed(0, " + level + ")", "powerup_given(0, " + level + ", -)"}));
    }
}

TEST_F(QuestPowerup, APowerupTheProfileDoesNotKeepOrALevelPastItsListIsRefused)
{
    struct Case {
        Powerup powerup;
        int level;
        const char* logged;
    };
    // The hammer's three levels are numbered 0 to 2, so 3 is the first number past the list.
    const Case cases[] = {
        {pu_relax_clock, 1, "No powerup 6 to give"}, {static_cast<Powerup>(-1), 0, "No powerup -1 to give"},
        {pu_hammer, 3, "No level 3 of powerup 0"},   {pu_hammer, -1, "No level -1 of powerup 0"},
        {pu_bomb, 1, "No level 1 of powerup 2"}, // no levels in the game data at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        // A copy taken before the call, so that a refusal that had already changed a level or a
        // charge would show.
        const Profile before = profile;
        test::LogCapture errors("error");
        signals->clear();
        quest().give_powerup(c.powerup, c.level, SharedPtr<Sprite>());
        EXPECT_TRUE(errors.contains(c.logged));
        EXPECT_EQ(profile.m_powerups, before.m_powerups);
        EXPECT_TRUE(signals->lines.empty());
    }
}

TEST_F(QuestPowerup, GoldIsOnlyAnnouncedForThePlayFrameToCredit)
{
    SharedPtr<Sprite> source(new Sprite);
    source->set_name(StrCache("coins"));
    quest().give_gold(300, source);
    quest().give_gold(50, SharedPtr<Sprite>());
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"gold_given(300, coins)", "gold_given(50, -)"}));
    EXPECT_EQ(profile.m_gold[0], 0);
}

} // namespace
} // namespace tev
