// The program's quest host: the quest engine's talks, sounds and waits reach the game service and
// the scheduler.
#include <gtest/gtest.h>

#include <memory>

#include "engine/app/mainframe.h"
#include "game/data/gamehost.h"
#include "game/data/profile.h"
#include "game/service/game.h"
#include "tests/support/enginetest.h"
#include "tests/support/fakeclock.h"
#include "tests/support/gamedatatest.h"
#include "tests/support/logcapture.h"

namespace tev::test {
namespace {

class GameHost : public GameDataTest {
protected:
    void SetUp() override
    {
        GameDataTest::SetUp();
        // The text has to be attached before load reads it, and the profile is made active once
        // the data is there.
        attach(gd_full_skin());
        GameData::load();
        profile.activate();
    }
    void TearDown() override
    {
        // The singletons go after the base class has finished its own teardown. The profile and
        // the host are members, so they outlive both steps.
        GameDataTest::TearDown();
        teardown_singletons();
    }

    Profile profile;
    GameQuestHost host;
};

TEST_F(GameHost, TalksGoToTheGameService)
{
    EXPECT_EQ(host.talk(StrCache("t1"), true), StrCache()); // no game service
    EXPECT_TRUE(profile.m_talks_shown.empty());
    Game game;
    // With the count at 0 the gate stays shut, and the talk would be dropped without being
    // recorded.
    game.m_talk_screens = 1;
    host.talk(StrCache("t1"), true);
    EXPECT_EQ(profile.m_talks_shown.count(StrCache("t1")), 1u);
}

TEST_F(GameHost, SoundsAreTheGameDataSounds)
{
    LogCapture errors("error");
    host.play_sound(StrCache("missing"));
    EXPECT_TRUE(errors.contains("No sound"));
}

TEST_F(GameHost, WaitsRunTheScheduler)
{
    host.wait(100); // no Mainframe: nothing to run
    Mainframe::create(std::make_unique<FakeClock>());
    // The cast holds because the Mainframe was created with a FakeClock just above.
    auto& clock = static_cast<FakeClock&>(Mainframe::instance()->clock());
    bool ran = false;
    Mainframe::instance()->add_task([&ran] { ran = true; }, 0, 200, Mainframe::run_once);
    const int before = clock.now();
    // The wait of 250 goes past the task's 200, so the task must have run by its end. The clock is
    // checked for at least 200, not for exactly 250.
    host.wait(250);
    EXPECT_TRUE(ran);
    EXPECT_GE(clock.now() - before, 200);
}

} // namespace
} // namespace tev::test
