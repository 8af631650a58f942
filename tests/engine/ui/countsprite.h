#pragma once

// A sprite that counts how often it is drawn, for the widgets that draw sprites of their own.

#include "engine/sprites/sprite.h"

namespace tev::test {

class CountSprite : public Sprite {
public:
    void draw_self(Artist& artist) override
    {
        (void)artist;
        ++draws;
    }
    int draws = 0;
};

} // namespace tev::test
