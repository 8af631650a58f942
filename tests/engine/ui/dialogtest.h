#pragma once

// The UI fixture with the toolkit's content nodes from the program folder (the sprite bases and
// the controls: dialog, button, "ui.help_dialog"), for the dialog and widget tests, and helpers
// that run work inside a modal loop at given times of the fake clock.

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "engine/app/mainframe.h"
#include "tests/support/uitest.h"

namespace tev::test {

class DialogTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        for (const char* file : {"data/skin/art/sprites.sdt", "data/skin/ui/controls.sdt"}) {
            std::ifstream in(std::string(TEV_PROGRAM_DIR) + "/" + file, std::ios::binary);
            ASSERT_TRUE(in) << file;
            attach(std::string(std::istreambuf_iterator<char>(in), {}));
        }
    }

    // Runs f once, ms milliseconds from now on the scheduler's clock.
    void at(int ms, std::function<void()> f) { mainframe().add_task(std::move(f), 0, ms, Mainframe::run_once); }

    // The mouse moved there and a press and release of the key at once, as the UI routes them.
    void click(Vector2<int> p, Key key = key_mouse_left)
    {
        ui->on_mouse_move(p);
        ui->on_key(key, ks_press);
        ui->on_key(key, ks_release);
    }

    // Runs the tasks posted for one step each (the deferred calls come first).
    void run_posted() { mainframe().step(); }
};

} // namespace tev::test
