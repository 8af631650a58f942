#pragma once

// A filled cursor that, once drawn (the last thing of the frame), hands the frame to the test: the
// GL read-back tests of the toolkit and the screens read the frame at that moment.

#include <functional>

#include "engine/render/artist.h"
#include "engine/sprites/framesprite.h"

namespace tev::test {

class ReadingCursor : public FrameSprite {
public:
    void draw_post(Artist& artist) override
    {
        artist.flush();
        if (on_drawn)
            on_drawn();
    }
    std::function<void()> on_drawn;
};

} // namespace tev::test
