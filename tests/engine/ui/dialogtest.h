#pragma once

// The widget fixture (widgettest.h) for the dialog tests, with helpers that run work inside a
// modal loop at given times of the fake clock.

#include <functional>

#include "engine/app/mainframe.h"
#include "tests/engine/ui/widgettest.h"

namespace tev::test {

class DialogTest : public WidgetTest {
protected:
    // Runs f once, ms milliseconds from now on the scheduler's clock.
    void at(int ms, std::function<void()> f) { mainframe().add_task(std::move(f), 0, ms, Mainframe::run_once); }

    // The mouse moved there and a press and release of the key at once, as the UI routes them.
    // Unlike the widget helper it runs nothing posted: inside a modal run the loop does.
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
