// Prize tags: kept in the current profile's tag map under the mission and prize numbers.
#include <gtest/gtest.h>

#include "game/data/profile.h"
#include "game/data/quest.h"
#include "tests/game/data/gamedatafixture.h"
#include "tests/support/gamedatatest.h"
#include "tests/support/logcapture.h"

namespace tev {
namespace {

// Checks how taking, asking about and resetting a prize work on the tags of the current profile.
// The fixture loads one mission with two prizes and makes its own profile current, since the
// static calls are given no profile and find it themselves. The cases then compare the answers
// with the raw tag map.
class QuestPrize : public test::GameDataTest {
protected:
    void SetUp() override
    {
        GameDataTest::SetUp();
        // Mission 1300 has two prizes.
        attach("map {\n" +
               test::gd_room(13, " 0 <mission> " +
                                     test::gd_mission("m1300", " p0 <prize> { sprite " GD_SPRITE " event e }\n"
                                                               " p1 <prize> { sprite " GD_SPRITE " event \"\" }\n")) +
               "}\n");
        GameData::load();
        profile.activate();
    }

    Profile profile;
};

TEST_F(QuestPrize, PrizeTagsLiveInTheCurrentProfile)
{
    EXPECT_EQ(Quest::prize_key(13, 0), "quest.prize.m13p0");
    EXPECT_FALSE(Quest::prize_taken(1300, 1));
    EXPECT_EQ(profile.m_tags.count("quest.prize.m1300p1"), 1u); // asking creates the tag

    // The tag is written by hand under the key checked above, so the answer below can only come
    // from that key.
    profile.set_tag("quest.prize.m13p0", 1);
    EXPECT_TRUE(Quest::prize_taken(13, 0));

    Quest& quest = GameData::quest();
    quest.take_prize(1300, 1);
    EXPECT_TRUE(Quest::prize_taken(1300, 1));
    EXPECT_EQ(profile.m_tags.at("quest.prize.m1300p1"), 1);
    Quest::reset_prize(1300, 1);
    EXPECT_FALSE(Quest::prize_taken(1300, 1));
    // A reset sets the tag to 0 and keeps it in the map; at() would throw if it had been erased.
    EXPECT_EQ(profile.m_tags.at("quest.prize.m1300p1"), 0);

    EXPECT_THROW(quest.take_prize(4242, 0), Exception); // no such mission
}

TEST_F(QuestPrize, APrizeOutsideTheMissionsListIsLoggedAndIgnored)
{
    test::LogCapture errors("error");
    // Even asking about a prize creates its tag, so an unchanged count shows that the number is
    // refused before any tag is touched.
    const std::size_t tags = profile.m_tags.size();
    GameData::quest().take_prize(1300, 2);
    GameData::quest().take_prize(1300, -1);
    EXPECT_TRUE(errors.contains("No prize 2 in mission 1300"));
    EXPECT_TRUE(errors.contains("No prize -1 in mission 1300"));
    EXPECT_EQ(profile.m_tags.size(), tags);
}

TEST_F(QuestPrize, WithoutACurrentProfilePrizesChangeNothing)
{
    Profile other;
    other.activate();
    {
        // While it lives this is the current profile. Its end leaves no current profile at all:
        // neither other nor the fixture's profile takes its place.
        Profile gone;
        gone.activate();
    }
    ASSERT_EQ(Profile::current(), nullptr);
    GameData::quest().take_prize(1300, 0);
    Quest::reset_prize(1300, 0);
    // With no profile to hold the tag the answer is false, and no tag is made anywhere.
    EXPECT_FALSE(Quest::prize_taken(1300, 0));
    EXPECT_TRUE(profile.m_tags.empty());
    EXPECT_TRUE(other.m_tags.empty());
}

} // namespace
} // namespace tev
