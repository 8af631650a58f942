#pragma once

// A filled cursor that, once drawn (the last thing of the frame), hands the frame to the test: the
// GL read-back tests of the toolkit and the screens read the frame at that moment.

#include <functional>

#include "engine/render/artist.h"
#include "engine/sprites/framesprite.h"
#include "engine/sprites/uicursorset.h"
#include "engine/ui/control.h"

namespace tev::test {

class ReadingCursor : public FrameSprite {
public:
    void draw_post(Artist& artist) override
    {
        // A kept frame reaches the device first, so that the picture is there to read.
        artist.commit_kept();
        artist.flush();
        if (on_drawn)
            on_drawn();
    }
    std::function<void()> on_drawn;
};

// Makes an invisible reading cursor (solid, no size, inheriting nothing) the control's software
// cursor, so the frame is read after everything else is drawn.
inline SharedPtr<ReadingCursor> install_reading_cursor(Control& control)
{
    SharedPtr<ReadingCursor> reader(new ReadingCursor);
    reader->set_solid();
    reader->set_size(Vector2<float>(0, 0));
    reader->set_inherit_bits(IF_ALL, 0);
    UICursor cursor;
    cursor.software = reader;
    control.set_cursor(cursor);
    return reader;
}

} // namespace tev::test
