// The quest panel as the program ships it: the content's panel reads with its knapsack caption,
// the hint filler and the notepad's lines, and the records it plays from (every pickup, task and
// hint effect, each telling "end"; the two sounds; the words of the captions; things of two and
// three pieces; the tasks) are there; and one frame on the OpenGL device (Mesa, offscreen) shows a
// play frame with the panel: a thing with its caption in the knapsack and a half-full hint filler,
// where the layout puts them.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include <memory>
#include <string>

#include "engine/anim/eventcontroller.h"
#include "engine/sprites/textsprite.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/screens/playframe.h"
#include "game/screens/questpanel.h"
#include "tests/engine/render/gltest.h"
#include "tests/engine/ui/programfile.h"
#include "tests/engine/ui/readingcursor.h"
#include "tests/engine/ui/widgettest.h"
#include "tests/game/screens/screengl.h"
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

// A plain play frame that owns a quest panel, as the adventure screens do.
class QuestScreen : public PlayFrame {
public:
    QuestScreen()
        : PlayFrame(CIIndependent(SkinPath("frames.quest_gl_frame"))),
          m_panel(CIIndependent(SkinPath("panels.quest")), this)
    {
        attach(&m_panel);
    }
    QuestPanel& panel() { return m_panel; }

private:
    QuestPanel m_panel;
};

class QuestPanelGlTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        drop_sprite_prototypes();
        attach(std::string(control_base_node) +
               "questwin { name questwin\n fullscreen false\n color_depth 32\n size \"(1024,768)\"\n fixed true }\n"
               "ui { name ui\n hw_cursor false\n dblclick_time 400\n root_control : control { } }\n"
               "frames { quest_gl_frame : control { sx 0 sy 0 sx_snap relative sy_snap relative music \"empty\" } }\n");
        for (const char* file : {"data/skin/art/sprites.sdt", "data/skin/ui/controls.sdt"})
            attach(program_file(file));
        for (const char* file : k_documents)
            attach(program_file(file));
    }
    void TearDown() override
    {
        if (screen && manager && manager->contains(screen.get()))
            manager->pop(screen.get(), FrameFade());
        screen.reset();
        manager.reset();
        GameData::unload();
        drop_sprite_prototypes();
        GlTest::TearDown();
    }

    std::optional<FrameManager> manager;
    SharedPtr<QuestScreen> screen;
};

TEST_F(QuestPanelGlTest, TheKnapsackAndTheHintFillerAreDrawnWhereTheLayoutPutsThem)
{
    SharedPtr<TestWindow> window = make_window("questwin", {1024, 768, 32, 60});
    DXArtist& artist = start_draw(window);
    SharedPtr<UI> ui = start_program_ui(window, artist);
    GameData::load();
    Profile profile;
    profile.m_slots = {{StrCache("old_map"), 1}};
    profile.m_hint_charge = 15000;
    profile.activate();
    manager.emplace(CIIndependent(SkinPath("ui.frame_manager")));
    ui->root()->attach(&*manager);
    screen = SharedPtr<QuestScreen>(new QuestScreen);
    manager->push(FrameFade(), screen);
    Mainframe::instance()->wait(100);

    SharedPtr<ReadingCursor> reader = install_reading_cursor(*ui->root());
    ui->on_mouse_move({1020, 4});
    std::vector<u32> shot;
    reader->on_drawn = [&] { shot = read({0, 0, 1024, 768}); };
    ui->draw();
    ASSERT_EQ(shot.size(), 1024u * 768u);
    const auto at = [&](Vector2<int> p) { return shot[std::size_t(p.y) * 1024 + std::size_t(p.x)] | 0xFF000000u; };
    {
        std::vector<unsigned char> rgba;
        for (u32 px : shot)
            rgba.insert(rgba.end(), {u8(px >> 16), u8(px >> 8), u8(px), 255});
        const std::filesystem::path png = std::filesystem::path(TEV_PROGRAM_DIR).parent_path() / "quest_panel.png";
        EXPECT_NE(stbi_write_png(png.c_str(), 1024, 768, 4, rgba.data(), 1024 * 4), 0);
    }

    QuestPanel& panel = screen->panel();
    Knapsack& knapsack = panel.knapsack();
    ASSERT_EQ(knapsack.slot_step(), 70);
    // The thing's centre: the middle of its own icon, the old map's paper (tools/art/icons.py).
    Vector2<int> centre = knapsack.slot_position(0);
    knapsack.to_screen(centre);
    EXPECT_EQ(centre, (Vector2<int>{12 + 35, 768 - 100 + 15 + 35}));
    EXPECT_THAT(at(centre), NearColor(0xFFE0C890u, 3));

    // The caption under the thing (64 x 16 from 18 below its centre, no wider than the thing's
    // place): dark text in its box, none in the same box three slots on.
    const auto dark_in = [&](int left) {
        int n = 0;
        for (int y = centre.y + 18; y < centre.y + 34; ++y)
            for (int x = std::max(left, 0); x < left + 64; ++x)
                n += ((at({x, y}) >> 16) & 0xFF) < 128 ? 1 : 0;
        return n;
    };
    EXPECT_GT(dark_in(centre.x - 32), 10);
    EXPECT_EQ(dark_in(centre.x - 32 + 3 * 70), 0);

    // The filler: amber in the lower half of its 72 rows, the dark well above.
    Vector2<int> top(22 + 8, 6);
    panel.hint_button().to_screen(top);
    int amber = 0;
    int first_amber = -1;
    for (int y = top.y; y < top.y + 72; ++y) {
        if (((at({top.x, y}) >> 16) & 0xFF) > 200) {
            ++amber;
            if (first_amber < 0)
                first_amber = y - top.y;
        }
    }
    EXPECT_EQ(amber, 36);
    EXPECT_EQ(first_amber, 36);
}

} // namespace
} // namespace tev::test
