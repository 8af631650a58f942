// Sounds, waits and the cursor; ambience and music, whose change is announced only for another
// sample (or a forced music).
#include <gtest/gtest.h>

#include "engine/app/mainframe.h"
#include "engine/sound/sound.h"
#include "game/data/quest.h"
#include "tests/support/fakeclock.h"
#include "tests/support/questharness.h"

namespace tev {
namespace {

// Checks the sounds, waits, cursor, ambience and music that the quest engine passes on. Setting an
// ambience or a music stores the handle in the engine's state and sends a signal only when the
// sample differs or, for music, when forced. Sounds and waits go to the host instead, and a wait
// also changes the cursor before and after. The cases read the signal list, the host's calls and
// the stored state side by side.
class QuestSound : public test::QuestTest {
protected:
    void SetUp() override
    {
        QuestTest::SetUp();
        stand_in_sample("castle.ogg");
        stand_in_sample("cave.ogg");
    }

    // Each call builds a new handle, so the cases can tell a comparison of samples from one of
    // handles. An empty name stands for no sample.
    static ResHandle<Sample> sample(const char* file) { return ResHandle<Sample>(file, 1); }
};

TEST_F(QuestSound, TheAmbientChangesOnlyForAnotherSample)
{
    Quest& q = quest();
    q.set_ambient(ResHandle<Sample>()); // none while none
    q.set_ambient(sample("castle.ogg"));
    q.set_ambient(sample("castle.ogg")); // a second handle of the same sample
    q.set_ambient(q.m_state.m_ambient); // the handle already set
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"ambient_changed(sample)"}));

    SharedPtr<Sample> heard;
    // The lambda writes to a local variable, so it must be disconnected before the test returns.
    q.m_ambient_changed.connect([&heard](SharedPtr<Sample> s) { heard = s; }, this);
    q.set_ambient(sample("cave.ogg"));
    EXPECT_EQ(heard.get(), sample("cave.ogg").get());
    EXPECT_EQ(q.m_state.m_ambient.name(), FilePath("cave.ogg"));

    signals->clear();
    // An empty handle reaches the receivers as a null sample, which is also why heard ends up
    // empty.
    q.set_ambient(ResHandle<Sample>()); // stops the loop
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"ambient_changed(-)"}));
    EXPECT_FALSE(heard);
    EXPECT_TRUE(q.m_state.m_ambient.name().empty());
    q.m_ambient_changed.disconnect_owner(this);
}

TEST_F(QuestSound, TheMusicChangesForAnotherSampleOrWhenForced)
{
    Quest& q = quest();
    struct Step {
        const char* file;
        bool force;
        bool announced;
    };
    // The steps build on each other, so their order matters: castle.ogg is silent the second time
    // because the step before set it. The last step changes nothing, yet is announced because it
    // is forced.
    const Step steps[] = {
        {"", false, false},         {"castle.ogg", false, true}, {"castle.ogg", false, false},
        {"castle.ogg", true, true}, {"cave.ogg", false, true},   {"", false, true},
        {"", true, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.file) + (step.force ? " forced" : ""));
        signals->clear();
        q.set_music(sample(step.file), step.force);
        EXPECT_EQ(signals->lines,
                  step.announced ? std::vector<std::string>{"music_changed(" + std::string(step.file) + ")"}
                                 : std::vector<std::string>{});
        // The state is compared on the silent steps too, where it must already hold the named
        // file.
        EXPECT_EQ(q.m_state.m_music.name(), FilePath(step.file));
    }
}

TEST_F(QuestSound, AWaitShowsTheWaitCursorWhileOtherTasksRunOnFakeTime)
{
    Quest& q = quest();
    q.set_cursor(StrCache("default"));
    signals->clear();
    bool ran = false;
    // This task must run while the engine waits, so the wait has to keep the mainframe working and
    // not merely move the clock.
    Mainframe::instance()->add_task([&ran] { ran = true; }, 0, 150, Mainframe::run_once);
    const int before = clock().now();
    q.play_sound_and_wait(StrCache("buy"), 400);
    EXPECT_TRUE(ran);
    EXPECT_EQ(clock().now() - before, 400);
    // The sound is started first and the wait follows, both through the host.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"sound buy", "wait 400"}));
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"cursor_changed(wait)", "cursor_changed(default)"}));

    // Already waiting: only the way back is announced.
    q.set_cursor(StrCache("wait"));
    signals->clear();
    // A wait ends on the default cursor and does not go back to the one before it, which here was
    // the wait cursor itself.
    q.wait(10);
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"cursor_changed(default)"}));
    EXPECT_EQ(q.m_state.m_cursor, StrCache("default"));

    // The cursor is already the default, so this call announces nothing; the first line expected
    // below is left from the wait.
    q.set_cursor(StrCache("default"));
    q.set_cursor(StrCache("take"));
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"cursor_changed(default)", "cursor_changed(take)"}));
}

TEST_F(QuestSound, GameSoundsGoThroughTheEnginesHost)
{
    // A free function that is given no engine, yet its sound must arrive at the host of the
    // fixture's engine.
    play_game_sound(StrCache("select_thing"));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"sound select_thing"}));
}

} // namespace
} // namespace tev
