#pragma once

// Shared fixtures of the window tests: the Mainframe, a resource manager in a temporary folder
// and the skin service (without the standard start-up documents), with skin text attached
// straight to the skin root.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/base/tstream.h"
#include "engine/res/res.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinnode.h"
#include "tests/support/blocks.h"
#include "tests/support/enginetest.h"
#include "tests/support/tempdir.h"
#include "tests/support/thrown.h"

namespace tev::test {

inline void attach_skin(const std::string& text)
{
    StringStream s(text);
    SkinDocument doc;
    doc.read_text(s.stream());
    Skin::instance()->root().merge(*doc.root());
}

class SkinServicesTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::register_blocks();
        saved_actions = Skin::startup_actions();
        Skin::startup_actions().clear();
        cwd = std::make_unique<CurrentDirGuard>(tmp.path());
        Mainframe::create();
        Res::start_service();
        Skin::start_service();
    }

    void TearDown() override
    {
        teardown_singletons();
        Skin::startup_actions() = saved_actions;
        cwd.reset();
    }

    TempDir tmp{"window"};
    std::unique_ptr<CurrentDirGuard> cwd;
    std::vector<Skin::Action> saved_actions;
};

// Steps the Mainframe until `done` holds or `limit_ms` of its clock have passed; whether it holds.
// The window's pump and the UI's deferred handling of what the pump read run as separate steps, so
// on a loaded machine a fixed wait can end between them (or before the pump ran at all).
inline bool wait_until(const std::function<bool()>& done, int limit_ms = 5000)
{
    Mainframe* mainframe = Mainframe::instance();
    const int start = mainframe->clock().now();
    while (!done()) {
        if (mainframe->clock().now() - start >= limit_ms)
            return false;
        mainframe->wait(10);
    }
    return true;
}

// For tests that open windows: they run under the X server scripts/test starts.
inline void require_x11()
{
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "window tests need an X server: run them through scripts/test";
}

// The services for tests that open windows; without an X server the test fails and nothing starts.
class WindowServicesTest : public SkinServicesTest {
protected:
    void SetUp() override
    {
        require_x11();
        if (HasFatalFailure())
            return;
        SkinServicesTest::SetUp();
        started = true;
    }
    void TearDown() override
    {
        if (started)
            SkinServicesTest::TearDown();
    }

    bool started = false;
};

} // namespace tev::test
