// The quest panel as the program ships it: the content's panel reads with its knapsack caption,
// the hint filler and the notepad's lines, and the records it plays from (every pickup, task and
// hint effect, each telling "end"; the two sounds; the words of the captions; things of two and
// three pieces; the tasks) are there.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/anim/eventcontroller.h"
#include "engine/sprites/textsprite.h"
#include "engine/ui/controliniter.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/screens/questpanel.h"
#include "tests/engine/ui/widgettest.h"
#include "tests/support/logcapture.h"

namespace tev::test {
namespace {

const char* const k_documents[] = {"data/skin/game/field.sdt", "skin/game/effects.sdt", "skin/game/items.sdt",
                                   "skin/game/sounds.sdt",     "skin/game/things.sdt",  "skin/game/tasks.sdt",
                                   "skin/game/panels.sdt"};

class QuestPanelContentTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        use_program_art();
        for (const char* file : k_documents)
            attach(content(file));
    }
    void TearDown() override
    {
        GameData::unload();
        WidgetTest::TearDown();
    }
};

// An event controller of the effect or of one of its children raises "end" at the end.
bool tells_end(Sprite& effect)
{
    bool found = false;
    effect.visit(
        [&found](SpriteBase* object) {
            const auto* events = dynamic_cast<EventController*>(object);
            if (events && events->event_name() == StrCache("end") && events->events().count(1.0f))
                found = true;
        },
        SpriteBase::VISIT_ALL);
    return found;
}

TEST_F(QuestPanelContentTest, TheShippedPanelShowsTheProfile)
{
    LogCapture errors("error");
    GameData::load();
    Profile profile;
    profile.m_slots = {{StrCache("amulet"), 1}, {StrCache("old_map"), 3}};
    profile.m_tasks = {StrCache("find_amulet"), StrCache("mend_map"), StrCache("light_lamps")};
    profile.m_hint_charge = 15000;
    profile.activate();
    {
        QuestPanel panel(CIIndependent(SkinPath("panels.quest")), nullptr);
        root().attach(&panel);
        pump();
        ASSERT_NE(panel.filler(), nullptr);
        EXPECT_EQ(panel.filler()->position().y, -36.0f);
        EXPECT_EQ(panel.knapsack().slots().size(), 2u);
        EXPECT_TRUE(panel.knapsack().is_complete(1));
        EXPECT_FALSE(panel.knapsack().is_complete(0));
        ASSERT_EQ(panel.notepad().lines().size(), 3u);
        EXPECT_EQ(panel.notepad().lines()[2].sprite->text(), "- Light the lamps of the mine");
        // Every line fits the notepad's sprite at 16 apart.
        EXPECT_EQ(panel.notepad().line_position(2).y, 32.0f);
        panel.detach_from_parent();
    }
    for (const char* sound : {"collect_thing", "hint_full"})
        EXPECT_NE(GameData::sound(StrCache(sound)), nullptr) << sound;
    for (const char* effect :
         {"effects.pickup_thing.disappear", "effects.pickup_thing.appear", "effects.pickup_thing.add",
          "effects.pickup_thing.complete", "effects.task_appear", "effects.task_disappear", "effects.hint_ready"}) {
        SCOPED_TRACE(effect);
        std::unique_ptr<Sprite> sprite(create_sprite<Sprite>(SkinPath(effect)));
        ASSERT_NE(sprite, nullptr);
        EXPECT_TRUE(tells_end(*sprite));
    }
    EXPECT_EQ(GameData::thing(StrCache("amulet")).m_components, 2);
    EXPECT_EQ(GameData::thing(StrCache("old_map")).m_components, 3);
    EXPECT_EQ(errors.text(), "");
}

} // namespace
} // namespace tev::test
