// Quest messages as receivers first see them: what every query answers when nobody touches it.
#include <gtest/gtest.h>

#include "game/data/quest.h"
#include "tests/support/questharness.h"

namespace tev {
namespace {

using QuestMessages = test::QuestTest;

// Sends freshly built messages straight through process and reads them back, pinning the values a
// caller gets when no receiver answers. Scripts and screens can rely on these as the meaning of
// "no answer", so a changed default changes behaviour far from the message type. The second test
// needs no engine and pins the order of the hint container alone.
TEST_F(QuestMessages, UntouchedQueriesKeepTheirCreationValues)
{
    QDLocationUsable usable;
    QDGetHints hints;
    QDGetCompletion completion;
    QDGetPointedZone pointed;
    QDGetGlintZones glint;
    QDGetAllZones zones;
    QDRoomsConnected connected;
    // Rooms 1 and 8 have no way rule, so the engine leaves the answer alone. A ruled pair such as
    // 8 and 91 would come back closed while its tag is 0.
    connected.m_room_a = 1;
    connected.m_room_b = 8;
    QDMouseClick click;
    quest().process(qc_location_usable, &usable);
    quest().process(qc_get_hints, &hints);
    quest().process(qc_get_completion, &completion);
    quest().process(qc_get_pointed_zone, &pointed);
    quest().process(qc_get_glint_zones, &glint);
    quest().process(qc_get_all_zones, &zones);
    quest().process(qc_rooms_connected, &connected);
    quest().process(qc_mouse_click, &click);

    EXPECT_FALSE(usable.m_usable);
    EXPECT_EQ(usable.m_sub_room, -1);
    EXPECT_TRUE(hints.m_hints.empty());
    EXPECT_EQ(completion.m_total, 0);
    EXPECT_EQ(completion.m_done, 0);
    EXPECT_EQ(pointed.m_zone, nullptr);
    EXPECT_EQ(pointed.m_cursor, StrCache("default"));
    EXPECT_EQ(pointed.m_cursor_state, 0);
    EXPECT_TRUE(glint.m_zones.empty());
    EXPECT_TRUE(zones.m_zones.empty());
    // This answer starts as true, unlike m_usable: a receiver closes a way, it does not have to
    // open one.
    EXPECT_TRUE(connected.m_connected);
    EXPECT_FALSE(click.m_keep_held);
}

TEST(QuestHints, OneRoomsHintsKeepTheirOrder)
{
    QDGetHints hints;
    hints.m_hints.emplace(12, "!key");
    hints.m_hints.emplace(3, "*door");
    hints.m_hints.emplace(12, "*bell");
    hints.m_hints.emplace(3, "m");
    using Entry = std::pair<const int, std::string>;
    // Rooms come out ascending, and entries of one room in the order they were added. "!key" went
    // in first but follows both entries of room 3, and still precedes "*bell".
    const std::vector<Entry> expected = {{3, "*door"}, {3, "m"}, {12, "!key"}, {12, "*bell"}};
    const std::vector<Entry> got(hints.m_hints.begin(), hints.m_hints.end());
    EXPECT_EQ(got, expected);
}

} // namespace
} // namespace tev
