#pragma once

// The game's notices (a level that cannot be played, a save that failed): modal message boxes
// that lie over everything the screen shows, a talk included. The game keeps its talk on the UI's
// root above the frames, so a notice hung from a frame would be drawn under a talk shown meanwhile
// and lose words to it: a notice is run on the root, where its skin's layer puts it above the talk.

#include "engine/base/strcache.h"

namespace tev {

class Dialog;
class Control;

// Runs the notice modally over the root of the UI the control is attached to, or over the control
// itself when it has none; the notice's result.
StrCache run_notice(Dialog& notice, Control* over);

} // namespace tev
