// Hints from the hint button, the glint of a random zone and the zone under the pointer.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/crtrand.h"
#include "engine/sprites/sprite.h"
#include "game/data/quest.h"
#include "game/data/zone.h"
#include "tests/support/questharness.h"

namespace tev {
namespace {

class QuestHintButton : public test::QuestTest {
protected:
    void SetUp() override
    {
        QuestTest::SetUp();
        trace.add(quest(), "hints", [this](Quest*, QuestState*, int code, QuestData* data) {
            if (code == qc_get_hints) {
                auto* query = static_cast<QDGetHints*>(data);
                for (const auto& entry : query->m_all ? all : current)
                    query->m_hints.insert(entry);
            }
        });
        host.calls.clear();
        signals->clear();
    }

    // The sounds, hints and charges of one press of the hint button.
    std::vector<std::string> press()
    {
        host.calls.clear();
        signals->clear();
        quest().use_hint();
        std::vector<std::string> seen = host.calls;
        for (const std::string& line : signals->lines)
            seen.push_back(line);
        return seen;
    }

    Quest::HintList current;
    Quest::HintList all;
    test::QuestLocation location{3, {"door"}};
};

TEST_F(QuestHintButton, TheChargeDecidesWhetherAndHowMuchAHintCosts)
{
    struct Case {
        const char* what;
        int charge;
        bool in_location;
        Quest::HintList hints;
        std::vector<std::string> seen;
        int left;
    };
    const Case cases[] = {
        {"not ready", 29999, true, {{3, "*door"}}, {"sound hint_unready"}, 29999},
        {"room hint",
         30000,
         true,
         {{3, "*door"}},
         {"sound hint_use", "hint_shown(*door)", "hint_charge_changed(0)"},
         0},
        {"roomless hint",
         30000,
         true,
         {{5, "*far"}, {-1, "!key"}},
         {"sound hint_use", "hint_shown(!key)", "hint_charge_changed(0)"},
         0},
        {"fallback",
         30000,
         true,
         {{5, "*far"}},
         {"sound hint_use", "hint_shown(m)", "hint_charge_changed(15000)"},
         15000},
        {"reachable room on the map",
         30000,
         false,
         {},
         {"sound hint_use", "hint_shown(@1)", "hint_charge_changed(7500)"},
         7500},
    };
    // Once the quest runs, room 1 is the one room reachable: 5 is opened and the store's way is shut.
    quest().start(nullptr);
    profile.room_opened(5) = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        current = c.hints;
        enter(c.in_location ? &location : nullptr);
        profile.m_hint_charge = c.charge;
        EXPECT_EQ(press(), c.seen);
        EXPECT_EQ(profile.m_hint_charge, c.left);
    }
}

TEST_F(QuestHintButton, OnTheMapReachableRoomsComeFirstThenAnyHintThenNothing)
{
    quest().start(nullptr);
    all = current = {{-1, "!rope"}, {8, "*well"}};
    crt_srand(7);
    std::map<std::string, int> shown;
    for (int i = 0; i < 40; ++i) {
        profile.m_hint_charge = 30000;
        press();
        for (const std::string& line : signals->of("hint_shown"))
            ++shown[line];
    }
    // Rooms 1 and 5 are reachable from the opened 8; both are drawn, and nothing else.
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown.count("hint_shown(@1)"), 1u);
    EXPECT_EQ(shown.count("hint_shown(@5)"), 1u);

    // No reachable room: one entry of the whole list, roomless at full price, a room's on its mark.
    profile.m_rooms.clear();
    profile.room_opened(8) = false;
    std::map<std::string, int> charges;
    for (int i = 0; i < 40; ++i) {
        profile.m_hint_charge = 30000;
        press();
        charges[signals->lines.at(0) + " " + signals->lines.at(1)]++;
    }
    EXPECT_EQ(charges.size(), 2u);
    EXPECT_EQ(charges.count("hint_shown(!rope) hint_charge_changed(0)"), 1u);
    EXPECT_EQ(charges.count("hint_shown(@8) hint_charge_changed(7500)"), 1u);

    // Nothing to show: no sound, no charge spent.
    current.clear();
    profile.m_hint_charge = 30000;
    EXPECT_TRUE(press().empty());
    EXPECT_EQ(profile.m_hint_charge, 30000);
}

TEST_F(QuestHintButton, TheMineHintIsDroppedOnlyWhenAnotherRemains)
{
    struct Case {
        Quest::HintList given, kept;
    };
    const Case cases[] = {
        {{{12, "*mine"}}, {{12, "*mine"}}},
        {{{12, "*mine"}, {3, "*door"}}, {{3, "*door"}}},
        {{{12, "*mine"}, {12, "*mine"}}, {{12, "*mine"}}}, // only the first goes
        {{{12, "*mines"}, {3, "*door"}}, {{12, "*mines"}, {3, "*door"}}},
    };
    for (const Case& c : cases) {
        current = all = c.given;
        Quest::HintList out{{99, "stale"}};
        quest().hints(out);
        EXPECT_EQ(out, c.kept);
        quest().all_hints(out);
        EXPECT_EQ(out, c.given); // the whole list, nothing dropped
    }
    // In the location of room 12 the button never picks the mine while the door is there.
    test::QuestLocation mine{12, {"mine"}};
    enter(&mine);
    current = {{12, "*mine"}, {12, "*shaft"}};
    crt_srand(3);
    for (int i = 0; i < 20; ++i) {
        profile.m_hint_charge = 30000;
        press();
        EXPECT_EQ(signals->of("hint_shown"), std::vector<std::string>{"hint_shown(*shaft)"});
    }
}

TEST_F(QuestHintButton, TheSameSeedGivesTheSameHints)
{
    enter(&location);
    current = {{3, "*a"}, {3, "*b"}, {3, "*c"}, {3, "*d"}};
    const auto run = [this] {
        crt_srand(11);
        std::vector<std::string> seen;
        for (int i = 0; i < 12; ++i) {
            profile.m_hint_charge = 30000;
            press();
            seen.push_back(signals->of("hint_shown").at(0));
        }
        return seen;
    };
    const std::vector<std::string> first = run();
    EXPECT_EQ(run(), first);
    // All four are drawn in a dozen presses with this seed.
    std::map<std::string, int> distinct;
    for (const std::string& s : first)
        ++distinct[s];
    EXPECT_EQ(distinct.size(), 4u);
}

class QuestGlints : public test::QuestTest {
protected:
    void SetUp() override
    {
        QuestTest::SetUp();
        attach("effects { glint [class tev::Sprite] : gsprite {} }");
        trace.add(quest(), "zones", [this](Quest*, QuestState* state, int code, QuestData* data) {
            for (Zone* zone : zones)
                zone->handle(data, code, state);
        });
        enter(&room);
        post(qc_load_location);
        signals->clear();
    }

    // The glints under a sprite, at any depth: the fleeting sprites other than the test's own.
    int glints(Sprite* root) const
    {
        int n = 0;
        root->visit_sprites([&n, this](Sprite* s) { n += s->transient() && s != flash.get(); }, SpriteBase::VISIT_ALL);
        return n;
    }

    SharedPtr<Sprite> flash{new Sprite};

    test::QuestLocation room{3, {"door", "bell"}};
    Zone door{"quest.3", "door", 2, "Door"};
    Zone bell{"quest.3", "bell", 2, "Bell"};
    std::vector<Zone*> zones{&door, &bell};
};

TEST_F(QuestGlints, OneZoneGlintsEveryTimeTwoAlternate)
{
    bell.set_state(Zone::shown); // not active: never glints
    for (int i = 0; i < 3; ++i) {
        quest().show_glint();
        EXPECT_EQ(quest().m_glint_zone, &door);
    }
    bell.set_state(Zone::active);
    crt_srand(5);
    Zone* last = quest().m_glint_zone;
    for (int i = 0; i < 6; ++i) {
        quest().show_glint();
        EXPECT_NE(quest().m_glint_zone, last);
        last = quest().m_glint_zone;
    }
}

TEST_F(QuestGlints, AGlintGoesToEachPickedSpriteOfTheZoneAndNeverToAGlint)
{
    bell.set_state(Zone::hidden);
    Sprite* door_sprite = room.sprite("door");
    // Below the door: a picked knob with a picked screw, a plain frame, and a fleeting picked sprite.
    SharedPtr<Sprite> knob(new Sprite), screw(new Sprite), frame(new Sprite);
    knob->set_pick_mode(2);
    screw->set_pick_mode(2);
    frame->set_pick_mode(1);
    flash->set_pick_mode(2);
    flash->set_transient(true);
    knob->add_child(screw);
    door_sprite->add_child(knob);
    door_sprite->add_child(frame);
    door_sprite->add_child(flash);

    quest().show_glint();
    EXPECT_EQ(quest().m_glint_zone, &door);
    EXPECT_EQ(glints(door_sprite), 3); // the door, the knob and the screw
    EXPECT_EQ(glints(knob.get()), 2);
    EXPECT_EQ(glints(frame.get()), 0);
    EXPECT_EQ(glints(flash.get()), 0);
    quest().show_glint();
    EXPECT_EQ(glints(door_sprite), 6); // the first glints got none of their own
    EXPECT_EQ(glints(room.sprite("bell")), 0);

    // Not in a location: nothing.
    enter(nullptr);
    quest().m_glint_zone = nullptr;
    quest().show_glint();
    EXPECT_EQ(quest().m_glint_zone, nullptr);
}

TEST_F(QuestGlints, ThePointerSignalsOnlyChanges)
{
    quest().set_mouse(room.center("door"));
    quest().set_mouse(room.center("door") + Vector2<float>(3.0f, 3.0f));
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"pointed_text_changed(Door)", "cursor_changed(action)"}));
    EXPECT_EQ(quest().pointed_zone_text(), "Door");

    signals->clear();
    quest().set_mouse(room.center("bell"));
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"pointed_text_changed(Bell)"}));

    // While busy the pointer is not taken and the text is hidden.
    signals->clear();
    quest().begin_busy();
    EXPECT_EQ(quest().pointed_zone_text(), "");
    quest().set_mouse(Vector2<float>(-1.0f, -1.0f));
    quest().end_busy();
    EXPECT_EQ(quest().m_state.m_pointed_zone, &bell);
    EXPECT_EQ(quest().pointed_zone_text(), "Bell");
    EXPECT_EQ(signals->of("pointed_text_changed"), std::vector<std::string>{});

    // A script's cursor state comes before the cursor; leaving every zone empties the text.
    trace.add(quest(), "state", [](Quest*, QuestState*, int code, QuestData* data) {
        if (code == qc_get_pointed_zone && static_cast<QDGetPointedZone*>(data)->m_zone)
            static_cast<QDGetPointedZone*>(data)->m_cursor_state = 4;
    });
    signals->clear();
    quest().set_mouse(room.center("door"));
    quest().set_mouse(Vector2<float>(-1.0f, -1.0f));
    EXPECT_EQ(
        signals->lines,
        (std::vector<std::string>{"pointed_text_changed(Door)", "cursor_state_changed(4)", "pointed_text_changed()",
                                  "cursor_state_changed(0)", "cursor_changed(default)"}));
    EXPECT_EQ(quest().pointed_zone_text(), "");
}

} // namespace
} // namespace tev
