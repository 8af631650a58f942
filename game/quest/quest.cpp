/*
 * Both special members are defaulted, so creating or destroying the engine runs no code of its
 * own.
 */
#include "game/quest/quest.h"

namespace tev {

Quest::Quest() = default;

Quest::~Quest() = default;

} // namespace tev
