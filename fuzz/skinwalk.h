#pragma once

// Uses a skin tree the way the system does after loading it: attached to a skin service of its own
// (with the built-in functions), its directives run, and lookups, child lists and values asked for
// the first nodes of the tree. Failures of single lookups are the service's own and pass quietly.

#include "engine/base/sharedptr.h"
#include "engine/skin/skinnode.h"

namespace tev::fuzz {

void walk_skin_tree(const SharedPtr<SkinNode>& root);

// The tree written in binary and read back must read; with text_too, so must its text. (A tree
// read from binary may hold names the text form cannot spell.)
void check_skin_round_trips(const SharedPtr<SkinNode>& root, bool text_too);

} // namespace tev::fuzz
