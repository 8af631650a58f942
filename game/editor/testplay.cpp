#include "game/editor/testplay.h"

#include "game/screens/gameframe.h"

namespace tev {

SharedPtr<Frame> make_test_frame(int level) { return SharedPtr<Frame>(new GameFrame(level)); }

int test_end_time(const Frame& frame)
{
    (void)frame;
    return 0;
}

} // namespace tev
