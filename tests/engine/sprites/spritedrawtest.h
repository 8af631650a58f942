#pragma once

// A fixture that draws sprite trees through an Artist of a window on the recording device, with
// the node-test sprites registered.

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/render/rendertest.h"
#include "tests/engine/sprites/spritenode.h"

namespace tev::test {

class SpriteArtistTest : public RecTest {
protected:
    void SetUp() override
    {
        RecTest::SetUp();
        register_test_types();
        register_node_test_types();
        window = make_window("win");
        artist = &start_draw(window);
    }

    // One scene with the sprite drawn in it; the device keeps the draws of that scene only.
    void draw(Sprite& s)
    {
        device().clear_draws();
        ASSERT_TRUE(artist->begin_scene());
        s.draw(*artist);
        artist->end_scene();
    }

    // Every vertex drawn since the draws were last cleared, in drawing order.
    std::vector<gfx::DeviceVertex> vertices()
    {
        std::vector<gfx::DeviceVertex> out;
        for (const gfx::DrawRecord& d : device().draws())
            out.insert(out.end(), d.vertices.begin(), d.vertices.end());
        return out;
    }

    SharedPtr<TestWindow> window;
    Artist* artist = nullptr;
};

} // namespace tev::test
