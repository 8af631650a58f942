#pragma once

// The game frame a test play pushes, and what it tells afterwards: the one place where the editor
// meets the game's play screen.

#include <string>

#include "engine/base/sharedptr.h"
#include "engine/ui/frame.h"

namespace tev {

// The play screen of the level on "frames.game_frame", rewarding nothing and held by no room.
SharedPtr<Frame> make_test_frame(int level);
// When the frame's level could not start: tells the player under the parent; true then.
bool tell_unplayable(const Frame& frame, Control* parent);
// A level the editor cannot load: logged with its map and the cause, and told under the parent.
void report_unplayable(int level, const std::string& cause, Control* parent);
// The play time in milliseconds at which the frame's level was won or lost; 0 when it did not end.
int test_end_time(const Frame& frame);

} // namespace tev
