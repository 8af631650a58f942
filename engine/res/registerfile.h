#pragma once

// The text of a register file, which the resource manager writes back when it manages one and the
// build writes for the program folder.

#include "engine/res/res.h"

namespace tev {

class TStream;

// Per type a "TYPE" line with the quoted type name, a "RES" line per identity in ResID order, and
// an empty line; CR LF line ends.
void write_register(TStream& s, const Res::Registry& registry);

} // namespace tev
