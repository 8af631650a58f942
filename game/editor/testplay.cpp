/*
 * Wraps the play screen for the editor: it hands out a GameFrame as a plain Frame, and later
 * questions cast it back, answering false or 0 when the frame is of another class.
 */
#include "game/editor/testplay.h"

#include "engine/ui/controliniter.h"
#include "game/screens/gameframe.h"

namespace tev {

SharedPtr<Frame> make_test_frame(int level)
{
    return SharedPtr<Frame>(new GameFrame(level, nullptr, false, CIIndependent(SkinPath("frames.game_frame"))));
}

bool tell_unplayable(const Frame& frame, Control* parent)
{
    const auto* game = dynamic_cast<const GameFrame*>(&frame);
    return game && game->tell_unplayable(parent);
}

void report_unplayable(int level, const std::string& cause, Control* parent)
{
    GameFrame::log_unplayable(level, GameFrame::map_of(level), cause);
    GameFrame::show_unplayable(parent);
}

int test_end_time(const Frame& frame)
{
    const auto* game = dynamic_cast<const GameFrame*>(&frame);
    return game ? game->m_end_time : 0;
}

} // namespace tev
