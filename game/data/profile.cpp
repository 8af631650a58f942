#include "game/data/profile.h"

namespace tev {

Profile::Profile() = default;

void Profile::activate() { StaticProfile<Profile, ShellProfile>::apply(); }

} // namespace tev
