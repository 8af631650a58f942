// The developer console and the statistics dialog, read from the program's own nodes.

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/sprites/textsprite.h"
#include "engine/ui/consoledialog.h"
#include "engine/ui/debugdialog.h"
#include "tests/engine/ui/consolelines.h"
#include "tests/engine/ui/widgettest.h"

namespace tev::test {
namespace {

// A visible console on the root, with a listener beside it that records what is broadcast on the
// "command" channel. Tests type through the UI and compare the list's lines with the recorded
// commands.
class ConsoleTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        use_program_art();
        // The content hides it.
        attach("shown_console : sui.console_dialog { hidden false }\n");
        // Held in an optional so that a test can destroy the console before the fixture ends.
        console.emplace(CIIndependent(SkinPath("shown_console")));
        root().attach(&*console);
        m_commands = add_debug_listener([this](const std::string& channel, const std::string& line) {
            if (channel == "command")
                commands.push_back(line);
        });
    }
    void TearDown() override
    {
        // The listener captures the fixture, so it must not outlive the test.
        remove_debug_listener(m_commands);
        console.reset();
        WidgetTest::TearDown();
    }

    std::vector<std::string> lines() const { return console_lines(*console); }
    // Typed into the focused input line, then Enter.
    void enter(const std::string& line)
    {
        // Each byte is sent as one character, so only ASCII lines arrive as written.
        for (char c : line)
            type(char32_t(c));
        key(key_enter);
    }

    std::optional<ConsoleDialog> console;
    std::vector<std::string> commands;

private:
    int m_commands = -1;
};

TEST_F(ConsoleTest, ATypedLineIsEchoedAndSentUnchanged)
{
    // The input line keeps the focus by itself, which is why enter() never sets it.
    EXPECT_TRUE(console->input().permanent_focus());
    // The double space shows that neither the echo nor the command is trimmed or split.
    enter("give gold  5");
    EXPECT_EQ(lines(), (std::vector<std::string>{"> give gold  5"}));
    EXPECT_EQ(commands, (std::vector<std::string>{"give gold  5"}));
    EXPECT_EQ(console->input().text(), "");

    // An empty line is echoed alone and sends nothing.
    key(key_enter);
    EXPECT_EQ(lines(), (std::vector<std::string>{"> give gold  5", "> "}));
    EXPECT_EQ(commands.size(), 1u);
}

TEST_F(ConsoleTest, AThrowingCommandIsAnsweredOnOut)
{
    // This listener throws from inside the broadcast that the console makes on Enter. A standard
    // exception is answered with its message, and anything else, such as the int, with "unknown".
    const int id = add_debug_listener([](const std::string& channel, const std::string& line) {
        if (channel != "command")
            return;
        if (line == "bad")
            throw std::runtime_error("no such command");
        throw 7;
    });
    enter("bad");
    enter("odd");
    // It throws on every command, so it has to go before the console is tried once more.
    remove_debug_listener(id);
    EXPECT_EQ(lines(), (std::vector<std::string>{"> bad", "> error: no such command", "> odd", "> error: unknown"}));
    // Still usable.
    enter("next");
    EXPECT_EQ(commands.back(), "next");
}

TEST_F(ConsoleTest, TheListKeepsTheLast64LinesOfOutWhileAttached)
{
    for (int i = 0; i < 70; ++i)
        broadcast_debug_message("out", "line " + std::to_string(i));
    broadcast_debug_message("error", "not shown");
    const std::vector<std::string> shown = lines();
    // Of the 70 lines, 0 to 5 have been pushed out, and the line on "error" took no place.
    ASSERT_EQ(shown.size(), 64u);
    EXPECT_EQ(shown.front(), "line 6");
    EXPECT_EQ(shown.back(), "line 69");

    root().detach(&*console);
    broadcast_debug_message("out", "while detached");
    root().attach(&*console);
    broadcast_debug_message("out", "back");
    EXPECT_EQ(lines().back(), "back");
    EXPECT_EQ(lines().at(62), "line 69");
}

TEST_F(ConsoleTest, AConsoleDestroyedWhileAttachedLeavesNoListener)
{
    LogCapture errors("error");
    console.reset();
    // A listener left behind would be called here on the destroyed console.
    broadcast_debug_message("out", "nobody listens");
    EXPECT_TRUE(errors.contains("Control destroyed before detach."));
}

TEST_F(ConsoleTest, AMessageNodeWithoutATextSpriteSkipsTheLineAndSaysSo)
{
    // The message node makes a plain Sprite, which has no text to set; the console has to notice
    // this instead of treating it as a text sprite.
    attach("odd_console : sui.console_dialog { message [class tev::Sprite] : sprite {} }\n");
    ConsoleDialog odd{CIIndependent(SkinPath("odd_console"))};
    root().attach(&odd);
    LogCapture errors("error");
    broadcast_debug_message("out", "lost");
    EXPECT_EQ(odd.messages().count(), 0);
    EXPECT_TRUE(errors.contains("gives no text sprite"));
    // A control destroyed while attached logs an error, so the local console is detached first.
    root().detach(&odd);
}

// ---- the statistics dialog ----------------------------------------------------------------

class StatsDialog : public DebugDialog {
public:
    using DebugDialog::DebugDialog;
    using DebugDialog::m_last_slept;
};

// A visible statistics dialog on the root. Its load text is driven by the main loop's timer or by
// calling update_load directly, while the other texts are read after draw().
class DebugDialogTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        use_program_art();
        // The content hides it.
        attach("shown_stats : sui.debug_dialog { hidden false }\n");
        stats.emplace(CIIndependent(SkinPath("shown_stats")));
        root().attach(&*stats);
    }
    void TearDown() override
    {
        stats.reset();
        WidgetTest::TearDown();
    }
    // Draws the dialog alone, outside the UI's own frame, which is enough to refresh its renderer
    // and position lines.
    void draw()
    {
        artist.begin_scene();
        stats->draw(artist);
        artist.end_scene();
    }

    ProbeArtist artist;
    std::optional<StatsDialog> stats;
};

TEST_F(DebugDialogTest, TheLoadIsTheShareOfTheLastSecondSpentAwake)
{
    EXPECT_EQ(stats->load_text().text(), "");
    // The timer shows the first load a second after the attach.
    mainframe().wait(990);
    EXPECT_EQ(stats->load_text().text(), "");
    // 990 + 20 ms passes the one-second mark. Only the prefix is compared, since the percentage
    // depends on how long the loop slept.
    mainframe().wait(20);
    EXPECT_EQ(stats->load_text().text().rfind("LOAD: ", 0), 0u);

    // 250 ms slept of the next 1000.
    stats->m_last_slept = mainframe().slept_total() - 250;
    stats->update_load(2000);
    EXPECT_EQ(stats->load_text().text(), "LOAD: 75%");
    // A second call at the same time keeps the text.
    stats->update_load(2000);
    EXPECT_EQ(stats->load_text().text(), "LOAD: 75%");
}

TEST_F(DebugDialogTest, TheRendererLinesAndTheAreaInScreens)
{
    draw();
    EXPECT_EQ(stats->fps().text(), "FPS: 0");
    EXPECT_EQ(stats->dips().text(), "DIPS: 0\nQUADS: 0\nAREA: 0");

    const struct {
        long hundredths;
        // Trailing zeros are dropped, and the point with them when nothing follows: 150 gives
        // "1.5" and 300 gives "3". A single digit is padded, so 7 gives "0.07".
        const char* text;
    } cases[] = {{150, "1.5"}, {205, "2.05"}, {300, "3"}, {0, "0"}, {7, "0.07"}, {1010, "10.1"}};
    for (const auto& c : cases)
        EXPECT_EQ(DebugDialog::hundredths_text(c.hundredths), c.text) << c.hundredths;
    // An area of 786432 counts as one screen, so one and a half of them give 150 hundredths.
    EXPECT_EQ(DebugDialog::area_hundredths(786432.0f * 1.5f), 150);
    // Half a hundredth rounds away from zero.
    EXPECT_EQ(DebugDialog::area_hundredths(786432.0f * 0.025f), 3);
}

TEST_F(DebugDialogTest, ThePositionIsTheMouseInTheHoveredControl)
{
    Probe target(journal, "target");
    target.place(100, 50, 40, 40);
    root().attach(&target);
    // The mouse at (110, 65) less the control's corner (100, 50) gives the (10, 15) shown.
    move({110, 65});
    ASSERT_EQ(ui->hovered(), &target);
    draw();
    EXPECT_EQ(stats->pos().text(), "P: 10, 15");

    ui->on_mouse_leave();
    pump();
    ASSERT_EQ(ui->hovered(), nullptr);
    draw();
    // With no hovered control there is no origin to measure from, so dashes replace the numbers.
    EXPECT_EQ(stats->pos().text(), "P: -, -");
    root().detach(&target);
}

} // namespace
} // namespace tev::test
