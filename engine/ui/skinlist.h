#pragma once

// Lists of child nodes in a control's skin node (a menu's options, a share box's shares): the list
// node itself is a required key, its children may be none.

#include <vector>

#include "engine/base/strcache.h"
#include "engine/skin/skinpath.h"

namespace tev {

// The child ids of the node at the path in the skin's order; a missing node fails with the skin's
// "node not found [<path>]".
std::vector<StrCache> required_child_ids(const SkinPath& path);

} // namespace tev
