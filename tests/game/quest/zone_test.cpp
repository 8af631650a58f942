// Zones: their state in the profile, their sprite in the loaded location, and their answers to the
// pointer, glint and all-zones queries.
#include <gtest/gtest.h>

#include "engine/sprites/sprite.h"
#include "game/data/quest.h"
#include "game/data/zone.h"
#include "tests/support/questharness.h"

namespace tev {
namespace {

class Zones : public test::QuestTest {
protected:
    void SetUp() override
    {
        QuestTest::SetUp();
        trace.replace(quest(), {{"zones", [this](Quest*, QuestState* state, int code, QuestData* data) {
                                     for (Zone* zone : zones)
                                         zone->handle(data, code, state);
                                 }}});
        enter(&room);
    }

    void load() { post(qc_load_location); }

    Zone* pointed(Vector2<float> point)
    {
        QDGetPointedZone query;
        query.m_point = point;
        quest().process(qc_get_pointed_zone, &query);
        EXPECT_EQ(query.m_cursor.str(), query.m_zone ? "action" : "default");
        return query.m_zone;
    }

    test::QuestLocation room{3, {"door", "bell", "lamp"}};
    Zone door{"quest.3", "door", 2, "{#zones.door}"};
    Zone bell{"quest.3", "bell", 1, ""};
    Zone ghost{"quest.3", "ghost", 2, ""}; // no sprite of that name
    std::vector<Zone*> zones{&door, &bell, &ghost};
};

TEST_F(Zones, AnUnsetStateIsTheDefaultAndIsStored)
{
    EXPECT_EQ(door.state_key(), "quest.3.door.state");
    EXPECT_EQ(profile.m_tags.count("quest.3.door.state"), 0u);
    EXPECT_EQ(door.state(), 2);
    EXPECT_EQ(profile.m_tags.at("quest.3.door.state"), 2);
}

TEST_F(Zones, TheSpriteFollowsTheStateOnLoadAndOnChange)
{
    load();
    EXPECT_EQ(room.sprite("door")->visibility(), Sprite::visible);
    EXPECT_EQ(room.sprite("bell")->visibility(), Sprite::visible);
    door.set_state(Zone::hidden);
    EXPECT_EQ(room.sprite("door")->visibility(), Sprite::hidden);

    // Setting the state it has does not touch the sprite, even when they disagree.
    room.sprite("door")->set_hidden(false);
    door.set_state(Zone::hidden);
    EXPECT_EQ(room.sprite("door")->visibility(), Sprite::visible);

    // A new game stores the default but leaves the sprite until the next load.
    door.set_state(Zone::hidden);
    room.sprite("door")->set_hidden(true);
    post(qc_reset);
    EXPECT_EQ(profile.m_tags.at("quest.3.door.state"), 2);
    EXPECT_EQ(room.sprite("door")->visibility(), Sprite::hidden);
    load();
    EXPECT_EQ(room.sprite("door")->visibility(), Sprite::visible);

    // A dead sprite is never shown or hidden.
    room.sprite("bell")->kill();
    bell.set_state(Zone::hidden);
    bell.set_state(Zone::active);
    EXPECT_EQ(room.sprite("bell")->visibility(), Sprite::dead);
}

TEST_F(Zones, BindingFindsTheFirstSpriteOfTheNameAnywhereInTheRoom)
{
    // A deeper "lamp" under the door comes first, depth first; the room sprite itself counts too.
    SharedPtr<Sprite> inner(new Sprite);
    inner->set_name(StrCache("lamp"));
    room.sprite("door")->add_child(inner);
    Zone lamp{"quest.3", "lamp", 2, ""};
    Zone whole{"quest.3", "room3", 1, ""};
    zones = {&lamp, &whole};
    load();
    EXPECT_EQ(lamp.sprite().get(), inner.get());
    EXPECT_EQ(whole.sprite().get(), room.holder.sprite.get());
    post(qc_leave_location);
    EXPECT_FALSE(lamp.sprite());
    EXPECT_EQ(lamp.position(), Vector2<float>(512.0f, 384.0f));
}

TEST_F(Zones, OnlyAnActiveBoundZoneUnderThePointIsPointed)
{
    load();
    EXPECT_EQ(pointed(room.center("door")), &door);
    EXPECT_EQ(pointed(room.center("bell")), nullptr); // shown, not active
    bell.set_state(Zone::active);
    EXPECT_EQ(pointed(room.center("bell")), &bell);
    EXPECT_EQ(pointed(Vector2<float>(5.0f, 5.0f)), nullptr); // nothing pickable there
    EXPECT_EQ(door.position(), room.center("door"));
    EXPECT_EQ(ghost.position(), Vector2<float>(512.0f, 384.0f));

    // Of two active zones under the point the one handled later wins.
    room.sprite("bell")->set_position(room.sprite("door")->position());
    EXPECT_EQ(pointed(room.center("door")), &bell);
    zones = {&bell, &door};
    EXPECT_EQ(pointed(room.center("door")), &door);

    // A destroyed sprite counts as unbound.
    const Vector2<float> spot = room.center("door");
    SharedPtr<Sprite> keep = door.sprite();
    room.holder.sprite->remove_child(keep.get());
    keep = nullptr;
    EXPECT_FALSE(door.sprite());
    EXPECT_EQ(pointed(spot), &bell);
    EXPECT_EQ(door.position(), Vector2<float>(512.0f, 384.0f));
}

TEST_F(Zones, GlintAndAllZoneLists)
{
    load();
    bell.set_state(Zone::active);
    Zone quiet{"quest.3", "lamp", 2, ""};
    quiet.m_glint = false;
    zones.push_back(&quiet);
    load();
    QDGetGlintZones glint;
    QDGetAllZones all;
    quest().process(qc_get_glint_zones, &glint);
    quest().process(qc_get_all_zones, &all);
    EXPECT_EQ(glint.m_zones, (std::vector<Zone*>{&door, &bell})); // ghost is unbound, quiet never glints
    EXPECT_EQ(all.m_zones, (std::vector<Zone*>{&door, &bell, &ghost, &quiet}));
}

} // namespace
} // namespace tev
