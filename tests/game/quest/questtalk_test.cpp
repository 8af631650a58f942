// Tasks, talks and the first meeting with a kind of match-3 item.
#include <gtest/gtest.h>

#include "engine/base/exception.h"
#include "engine/sprites/sprite.h"
#include "game/data/gamedata.h"
#include "game/data/quest.h"
#include "tests/support/questharness.h"

namespace tev {
namespace {

using QuestTalks = test::QuestTest;

// The list works as a set that keeps its order: a second add of "bell", removing the absent "gate"
// and a second removal of "bell" pass silently, leaving three signals for six calls.
TEST_F(QuestTalks, TasksAreListedOnceAndAnnouncedOnlyWhenTheListChanges)
{
    Quest& q = quest();
    q.add_task(StrCache("bell"));
    q.add_task(StrCache("rope"));
    q.add_task(StrCache("bell"));
    q.remove_task(StrCache("gate"));
    q.remove_task(StrCache("bell"));
    q.remove_task(StrCache("bell"));
    EXPECT_EQ(profile.m_tasks, (std::vector<StrCache>{StrCache("rope")}));
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"task_added(bell)", "task_added(rope)", "task_removed(bell)"}));
}

TEST_F(QuestTalks, TalksWaitForTheReply)
{
    // The prepared answer serves one talk; the second "hello" finds none and returns the empty
    // name.
    host.answer("hello", "yes");
    EXPECT_EQ(quest().talk(StrCache("hello")), StrCache("yes"));
    EXPECT_EQ(quest().talk(StrCache("hello")), StrCache());
    host.answer("home_click_father3", "no");
    // The number is appended to the id, giving "home_click_father3". With an empty id the number
    // alone is the talk's name.
    quest().talk_numbered(StrCache("home_click_father"), 3);
    quest().talk_numbered(StrCache(), 12);
    quest().talk_numbered(StrCache::unique(), 4); // an id without text counts as the empty text
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"talk hello", "talk hello", "talk home_click_father3", "talk 12", "talk 4"}));
}

TEST_F(QuestTalks, ANewTokenIsShownOnceWithItsPicture)
{
    SharedPtr<Sprite> source(new Sprite);
    source->set_name(StrCache("zone"));
    const Sprite& picture = *GameData::cargo(StrCache("coins")).m_sprite;
    // The record's sprite must start with IF_STATE set, or the later checks that the copy lost it
    // and the record kept it would prove nothing.
    ASSERT_NE(picture.inherit() & IF_STATE, 0u);

    quest().introduce_token(StrCache("coins"), source);
    // Name, description and picture are handed over before the first talk, so they are in place
    // when it opens.
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"talk_param token_name=Coins", "talk_param token_desc=Shiny",
                                        "talk_sprite sprite", "talk common_new_token", "talk common_new_token2"}));
    ASSERT_TRUE(host.talk_sprite);
    // The talk gets a copy, because clearing the flag and setting state 3 on the record's sprite
    // would change it for other users.
    EXPECT_NE(host.talk_sprite.get(), &picture);
    EXPECT_EQ(host.talk_sprite->inherit() & IF_STATE, 0u);
    EXPECT_EQ(host.talk_sprite->state(), 3u);
    EXPECT_NE(picture.inherit() & IF_STATE, 0u); // the record's own sprite is left alone
    // The gold comes before the introduction and names the source sprite, here "zone".
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"gold_given(200, zone)", "token_introduced(coins)"}));
    EXPECT_EQ(profile.m_known_tokens.count(StrCache("coins")), 1u);

    // Known now: nothing is shown or announced.
    host.calls.clear();
    signals->clear();
    quest().introduce_token(StrCache("coins"), source);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(signals->lines.empty());
}

TEST_F(QuestTalks, ATokenThatIsNotGoldGivesNoGold)
{
    // A null source is accepted here, and no gold signal follows that would have to name it.
    quest().introduce_token(StrCache("heart"), SharedPtr<Sprite>());
    EXPECT_EQ(host.talks(), (std::vector<std::string>{"common_new_token", "common_new_token2"}));
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"token_introduced(heart)"}));
}

TEST_F(QuestTalks, AnUnknownTokenIsRefusedAndStaysUnknown)
{
    // The lookup fails before any talk and before the token is noted as known, so a later attempt
    // is not mistaken for a repeat.
    EXPECT_THROW(quest().introduce_token(StrCache("ghost"), SharedPtr<Sprite>()), Exception);
    EXPECT_EQ(profile.m_known_tokens.count(StrCache("ghost")), 0u);
    EXPECT_TRUE(host.calls.empty());
}

} // namespace
} // namespace tev
