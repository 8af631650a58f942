#pragma once

// The game's registration: the blocks of every library the program links, which register_all
// (engine/base/registerall.h) runs in the fixed order. A library joining the program adds its
// block's row here; the program's tests read the same table.

#include <span>

#include "engine/base/registerall.h"

namespace tev {

std::span<const BlockEntry> program_blocks();

} // namespace tev
