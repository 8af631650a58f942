// The main panel on a pushed play frame, drawn by the UI on the fake clock: the gold counter, the
// icon's arrival state, the caption and the menu button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sprites/textsprite.h"
#include "game/screens/mainpanel.h"
#include "tests/game/screens/playtest.h"
#include "tests/support/logcapture.h"

namespace tev::test {
namespace {

class MainPanelTest : public PlayFrameTest {
protected:
    // The values the panel shows while it counts towards the profile's gold, and how long after
    // the change it reached it; a run that never ends gives -1.
    struct Run {
        std::vector<int> values;
        int took = -1;
    };
    Run count_to(MainPanel& panel, int gold)
    {
        Run run;
        profile().m_gold[ct_gold] = gold;
        run.values.push_back(panel.gold().m_value);
        const int start = mainframe().clock().now();
        while (mainframe().clock().now() - start <= 4000) {
            play(5);
            if (panel.gold().m_value != run.values.back())
                run.values.push_back(panel.gold().m_value);
            if (panel.gold().m_value == gold && !panel.is_counting()) {
                run.took = mainframe().clock().now() - start;
                break;
            }
        }
        return run;
    }
    static std::vector<int> range(int from, int to)
    {
        std::vector<int> out;
        for (int v = from;; v += from < to ? 1 : -1) {
            out.push_back(v);
            if (v == to)
                return out;
        }
    }
};

// 100 ms a unit, at most 2000 ms, down as well as up, stopping exactly at the gold.
TEST_F(MainPanelTest, TheGoldCountsTowardsTheProfile)
{
    struct Case {
        int from, to, run_ms;
        bool every_value;
    };
    for (const Case c : {Case{120, 125, 500, true}, Case{100, 110, 1000, true}, Case{100, 120, 2000, true},
                         Case{100, 160, 2000, false}, Case{125, 120, 500, true}, Case{500, 30, 2000, false}}) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        profile().m_gold[ct_gold] = c.from;
        SharedPtr<TestPlayFrame> frame = push_play();
        MainPanel& panel = frame->main_panel();
        // Attached: the gold at once.
        EXPECT_EQ(panel.gold().m_value, c.from);
        EXPECT_FALSE(panel.is_counting());
        const Run run = count_to(panel, c.to);
        // The run starts at the first drawing after the change. The counter books whole
        // milliseconds for each step, so a run of several units a step ends a little early.
        EXPECT_GE(run.took, c.run_ms * 9 / 10);
        EXPECT_LE(run.took, c.run_ms + 40);
        if (c.every_value) {
            EXPECT_EQ(run.values, range(c.from, c.to));
        } else {
            EXPECT_EQ(run.values.back(), c.to);
            for (int v : run.values)
                EXPECT_TRUE(c.from < c.to ? v <= c.to : v >= c.to) << v;
        }
        frames().pop(nullptr, FrameFade());
    }
}

TEST_F(MainPanelTest, AChangeDuringARunStartsAgainFromTheValueShown)
{
    profile().m_gold[ct_gold] = 100;
    MainPanel& panel = push_play()->main_panel();
    profile().m_gold[ct_gold] = 120;
    play(1000);
    const int shown = panel.gold().m_value;
    EXPECT_GT(shown, 105);
    EXPECT_LT(shown, 115);
    const Run run = count_to(panel, 90);
    EXPECT_EQ(run.values, range(shown, 90));
    EXPECT_GE(run.took, 1800);
    EXPECT_LE(run.took, 2040);
}

TEST_F(MainPanelTest, HidingOrShowingShowsTheGoldAtOnce)
{
    MainPanel& panel = push_play()->main_panel();
    profile().m_gold[ct_gold] = 200;
    play(50);
    EXPECT_TRUE(panel.is_counting());
    panel.hide();
    EXPECT_EQ(panel.gold().m_value, 200);
    EXPECT_FALSE(panel.is_counting());
    profile().m_gold[ct_gold] = 250;
    panel.set_hidden(false);
    EXPECT_EQ(panel.gold().m_value, 250);
    play(50);
    EXPECT_EQ(panel.gold().m_value, 250);
    EXPECT_EQ(panel.gold_text().text(), "250");
}

TEST_F(MainPanelTest, TheIconPlaysTheArrivalOnlyWithALogic)
{
    MainPanel& panel = push_play()->main_panel();
    const SharedPtr<Sprite>& gems = panel.gems();
    ASSERT_TRUE(gems);
    EXPECT_EQ(gems->state(StrCache("state")), 0);
    panel.play_gold_arrival();
    EXPECT_EQ(gems->state(StrCache("state")), 1);
    // The icon's own effect sets it back when it has played.
    play(1000);
    EXPECT_EQ(gems->state(StrCache("state")), 0);

    gems->set_logic(SharedPtr<SpriteLogic>());
    const u32 word = gems->state();
    panel.play_gold_arrival();
    EXPECT_EQ(gems->state(), word);
}

TEST_F(MainPanelTest, HidingTheGoldLeavesADeadSpriteAlone)
{
    MainPanel& panel = push_play()->main_panel();
    panel.set_gold_hidden(true);
    EXPECT_EQ(panel.gems()->visibility(), 1);
    EXPECT_EQ(panel.gold_text().visibility(), 1);
    panel.gems()->kill();
    panel.set_gold_hidden(false);
    EXPECT_EQ(panel.gems()->visibility(), 2);
    EXPECT_EQ(panel.gold_text().visibility(), 0);
}

TEST_F(MainPanelTest, TheCaptionShowsTheScreensTitle)
{
    MainPanel& panel = push_play()->main_panel();
    panel.set_caption("The mill");
    play(20);
    auto* caption = dynamic_cast<TextSprite*>(panel.caption().sprite().get());
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->display_text(), u"The mill");
    ASSERT_TRUE(caption->is_prepared());
    panel.set_caption("The mill");
    EXPECT_TRUE(caption->is_prepared());
    panel.set_caption("The map");
    EXPECT_EQ(caption->display_text(), u"The map");
}

// A click of the menu button is told once, after the click's own handling.
TEST_F(MainPanelTest, TheMenuButtonTellsItsClick)
{
    MainPanel panel(CIIndependent(SkinPath("panels.main")));
    root().attach(&panel);
    int menus = 0;
    sign_instant(panel.m_menu, this, [&menus] { ++menus; });
    panel.menu_button().m_click.emit();
    EXPECT_EQ(menus, 0);
    pump();
    EXPECT_EQ(menus, 1);
    panel.m_menu.disconnect_owner(this);
    panel.detach_from_parent();
}

TEST_F(MainPanelTest, APanelWithoutIconIsLoggedAndStillWorks)
{
    attach("test_panels { bare : control { menu : button { } caption : control { } gold : text_sprite { } } }\n");
    LogCapture errors("error");
    MainPanel panel(CIIndependent(SkinPath("test_panels.bare")));
    EXPECT_TRUE(errors.contains("no \"gems\"")) << errors.text();
    EXPECT_FALSE(panel.gems());
    profile().m_gold[ct_gold] = 7;
    root().attach(&panel);
    panel.play_gold_arrival();
    panel.set_gold_hidden(true);
    panel.set_gold_hidden(false);
    play(50);
    EXPECT_EQ(panel.gold_text().text(), "7");
    panel.detach_from_parent();
}

} // namespace
} // namespace tev::test
