// Quest tags: values in the current profile's tag map, and a change event for every real change.
#include <gtest/gtest.h>

#include "engine/sound/sound.h"
#include "engine/sprites/sprite.h"
#include "game/data/quest.h"
#include "game/data/questtag.h"
#include "tests/support/questharness.h"

namespace tev {
namespace {

// Fixture whose single script notes the tag pointer of each qc_tag_change, so a test can tell a
// posted change from a silent write to the profile.
class QuestTags : public test::QuestTest {
protected:
    void SetUp() override
    {
        QuestTest::SetUp();
        trace.replace(quest(), {{"watch", [this](Quest*, QuestState*, int code, QuestData* data) {
                                     // The code has to be tested before the cast: the data is a
                                     // QDTagChange for this code, and other codes bring other
                                     // data.
                                     if (code == qc_tag_change)
                                         changes.push_back(static_cast<QDTagChange*>(data)->m_tag);
                                 }}});
    }

    std::vector<QuestTag*> changes;
};

TEST_F(QuestTags, OnlyARealChangeIsPosted)
{
    // The key joins scope and name with a dot; the 3 is the value the tag has while the profile
    // holds no entry for it.
    QuestTag tag("quest.4", "lever", 3);
    EXPECT_EQ(tag.m_key, "quest.4.lever");
    // The entry is written even though the value stays 3, so storing and announcing are separate
    // decisions.
    tag.set(&quest(), 3); // absent, set to its default
    EXPECT_EQ(profile.m_tags.at("quest.4.lever"), 3);
    tag.set(&quest(), 3);
    EXPECT_TRUE(changes.empty());
    tag.set(&quest(), 5);
    EXPECT_EQ(changes, (std::vector<QuestTag*>{&tag}));
    EXPECT_EQ(tag.value(), 5);
    // Three sets but one busy pair: the two sets to 3 did not reach the scripts, and the step from
    // 3 to 5 did.
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"busy(true)", "busy(false)"}));
}

TEST_F(QuestTags, IncrementingAnAbsentTagStartsFromItsDefault)
{
    // With no entry the count reads as its default 0, so one increment stores 0 + 1 = 1 and posts
    // a single change.
    QuestTag count("quest", "count", 0);
    count.increment(&quest());
    EXPECT_EQ(profile.m_tags.at("quest.count"), 1);
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(QuestTags, InitRestoresTheDefaultOnlyOnANewGameAndPostsNothing)
{
    QuestTag tag("quest.2", "gate", 1);
    // 7 differs from the default 1, so an unwanted restore would show.
    profile.m_tags["quest.2.gate"] = 7;
    for (int code : {1, 3, 9, 22})
        tag.init(code);
    EXPECT_EQ(tag.value(), 7);
    tag.init(qc_reset);
    EXPECT_EQ(tag.value(), 1);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(signals->lines.empty());
}

// A tag bound four ways, driven by a script as the location scripts do; the scene sprites have a
// state field "snow".
class QuestTagBindings : public test::QuestTest {
protected:
    void SetUp() override
    {
        QuestTest::SetUp();
        stand_in_sample("storm.ogg");
        // Map and room sprites get the same field name, which lets one tag drive both through
        // separate bindings.
        for (Sprite* scene : {map.get(), room.holder.sprite.get()})
            scene->logic_for_edit()->events().push_back(SpriteLogic::EventEntry{StrCache("snow"), 4, {}, 0});
        trace.replace(quest(), {{"bind", [this](Quest* q, QuestState*, int code, QuestData* data) {
                                     snow.bind_map_state(q, code, data, StrCache("snow"));
                                     snow.bind_location_state(q, code, data, StrCache("snow"));
                                     snow.play_ambient_when(q, code, data, 1, "storm.ogg");
                                     snow.play_music_when(q, code, data, 1, "storm.ogg");
                                 }}});
        // The state takes a bare pointer here; the fixture's SharedPtr keeps the sprite alive.
        quest().m_state.m_map_scene = map.get();
        enter(&room);
    }

    int map_snow() { return map->state(StrCache("snow")); }
    int room_snow() { return room.holder.sprite->state(StrCache("snow")); }

    QuestTag snow{"quest", "snow", 0};
    QuestTag other{"quest", "other", 0};
    SharedPtr<Sprite> map{new Sprite};
    test::QuestLocation room{8, {}};
};

TEST_F(QuestTagBindings, EachBindingActsOnItsOwnCodeAndOnChangesOfItsTag)
{
    // 1 serves twice: it is the number copied into the scene states and the value the two sound
    // bindings wait for.
    profile.m_tags["quest.snow"] = 1;
    struct Case {
        const char* name;
        int code;
        bool map, room, sound;
    };
    const Case cases[] = {
        {"map started", qc_start, true, false, false},
        {"location loaded", qc_load_location, false, true, true},
        {"other events", qc_map_shown, false, false, false},
        {"another tag changed", qc_tag_change, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both state words go back to 0, or the 1 written by an earlier case would pass for a
        // write in this one.
        map->set_state_word(0);
        room.holder.sprite->set_state_word(0);
        // Sounds are emptied as well, since choosing music that is already set announces nothing.
        // The signals are cleared after this, so the resets themselves are not counted.
        quest().set_ambient(ResHandle<Sample>());
        quest().set_music(ResHandle<Sample>(), true);
        signals->clear();
        if (c.code == qc_tag_change) {
            // Going through set() gives the event real QDTagChange data naming the other tag. Its
            // absent value 0 becomes 1, which is a real change and therefore posted.
            other.set(&quest(), 1);
        } else {
            post(c.code);
        }
        EXPECT_EQ(map_snow(), c.map ? 1 : 0);
        EXPECT_EQ(room_snow(), c.room ? 1 : 0);
        EXPECT_EQ(signals->of("ambient_changed").size(), c.sound ? 1u : 0u);
        EXPECT_EQ(signals->of("music_changed"),
                  c.sound ? std::vector<std::string>{"music_changed(storm.ogg)"} : std::vector<std::string>{});
    }

    // A change of the tag itself reaches every binding, and the sounds only while it has the value.
    snow.set(&quest(), 2);
    // 2 is copied to both scenes without a map start or a location load. It is not the value the
    // sounds wait for, so the music emptied in the loop stays empty.
    EXPECT_EQ(map_snow(), 2);
    EXPECT_EQ(room_snow(), 2);
    EXPECT_EQ(quest().m_state.m_music.name(), FilePath(""));
    snow.set(&quest(), 1);
    EXPECT_EQ(quest().m_state.m_music.name(), FilePath("storm.ogg"));
    EXPECT_EQ(quest().m_state.m_ambient.name(), FilePath("storm.ogg"));
}

TEST_F(QuestTagBindings, TheMusicChosenAlreadyIsKept)
{
    profile.m_tags["quest.snow"] = 1;
    // The first load starts the sounds; clearing the signals afterwards leaves the second load to
    // be judged alone.
    post(qc_load_location);
    signals->clear();
    post(qc_load_location); // the same music again: not forced, so nothing is announced
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"busy(true)", "busy(false)"}));
}

TEST_F(QuestTagBindings, WithoutAMapSceneOrALocationTheStatesAreLeftAlone)
{
    profile.m_tags["quest.snow"] = 3;
    // Both targets are taken away, then the three routes to a binding are tried: map start,
    // location load and a change of the tag. The sprites still belong to the fixture, so their
    // untouched 0 can be read.
    quest().m_state.m_map_scene = nullptr;
    enter(nullptr);
    post(qc_start);
    post(qc_load_location);
    snow.set(&quest(), 4);
    EXPECT_EQ(map_snow(), 0);
    EXPECT_EQ(room_snow(), 0);
}

} // namespace
} // namespace tev
