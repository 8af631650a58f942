// Quest tags: values in the current profile's tag map, and a change event for every real change.
#include <gtest/gtest.h>

#include "game/quest/quest.h"
#include "game/quest/questtag.h"
#include "tests/support/questharness.h"

namespace tev {
namespace {

class QuestTags : public test::QuestTest {
protected:
    void SetUp() override
    {
        QuestTest::SetUp();
        trace.replace(quest(), {{"watch", [this](Quest*, QuestState*, int code, QuestData* data) {
                                     if (code == qc_tag_change)
                                         changes.push_back(static_cast<QDTagChange*>(data)->m_tag);
                                 }}});
    }

    std::vector<QuestTag*> changes;
};

TEST_F(QuestTags, OnlyARealChangeIsPosted)
{
    QuestTag tag("quest.4", "lever", 3);
    EXPECT_EQ(tag.m_key, "quest.4.lever");
    tag.set(&quest(), 3); // absent, set to its default
    EXPECT_EQ(profile.m_tags.at("quest.4.lever"), 3);
    tag.set(&quest(), 3);
    EXPECT_TRUE(changes.empty());
    tag.set(&quest(), 5);
    EXPECT_EQ(changes, (std::vector<QuestTag*>{&tag}));
    EXPECT_EQ(tag.value(), 5);
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"busy(true)", "busy(false)"}));
}

TEST_F(QuestTags, IncrementingAnAbsentTagStartsFromItsDefault)
{
    QuestTag count("quest", "count", 0);
    count.increment(&quest());
    EXPECT_EQ(profile.m_tags.at("quest.count"), 1);
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(QuestTags, InitRestoresTheDefaultOnlyOnANewGameAndPostsNothing)
{
    QuestTag tag("quest.2", "gate", 1);
    profile.m_tags["quest.2.gate"] = 7;
    for (int code : {1, 3, 9, 22})
        tag.init(code);
    EXPECT_EQ(tag.value(), 7);
    tag.init(qc_reset);
    EXPECT_EQ(tag.value(), 1);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(signals->lines.empty());
}

} // namespace
} // namespace tev
