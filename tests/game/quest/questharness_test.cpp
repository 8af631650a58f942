// The quest harness itself: the fake host's waits run the scheduler on fake time, its talks answer
// scripted replies, and the location tree finds its named sprites.
#include <gtest/gtest.h>

#include "engine/app/mainframe.h"
#include "engine/sprites/sprite.h"
#include "tests/support/fakeclock.h"
#include "tests/support/questharness.h"

namespace tev {
namespace {

using QuestHarness = test::QuestTest;

TEST_F(QuestHarness, WaitsRunOtherTasksOnFakeTime)
{
    const int before = clock().now();
    bool ran = false;
    Mainframe::instance()->add_task([&ran] { ran = true; }, 0, 100, Mainframe::run_once);
    host.wait(300);
    EXPECT_TRUE(ran);
    EXPECT_EQ(clock().now() - before, 300);
    EXPECT_EQ(Mainframe::instance()->task_count(), 0u);
}

TEST_F(QuestHarness, TalksAnswerTheirScriptedReplies)
{
    // Replies queue up per talk and are used once each. The talk "other" takes none of them, and
    // the fourth call finds the queue empty and gets an empty answer.
    host.answer("hello", "yes");
    host.answer("hello", "no");
    EXPECT_EQ(host.talk(StrCache("hello"), true), StrCache("yes"));
    EXPECT_EQ(host.talk(StrCache("other"), false), StrCache());
    EXPECT_EQ(host.talk(StrCache("hello"), true), StrCache("no"));
    EXPECT_EQ(host.talk(StrCache("hello"), true), StrCache());
    EXPECT_EQ(host.talks(), (std::vector<std::string>{"hello", "other", "hello", "hello"}));
    // The full call log marks a talk that does not wait; talks() gives the bare name.
    EXPECT_EQ(host.calls[1], "talk other (no wait)");
}

TEST_F(QuestHarness, LocationsAreTreesOfNamedSprites)
{
    test::QuestLocation room(8, {"door", "bell"});
    EXPECT_EQ(room.holder.owner_value, 8);
    ASSERT_NE(room.sprite("bell"), nullptr);
    EXPECT_EQ(room.sprite("nothing"), nullptr);
    // The centre must pick the sprite itself, since pointer tests aim with it.
    const Vector2<float> c = room.center("bell");
    EXPECT_EQ(room.holder.sprite->pick(c), room.sprite("bell"));
    enter(&room);
    EXPECT_TRUE(quest().in_room(8));
}

} // namespace
} // namespace tev
