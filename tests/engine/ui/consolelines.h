#pragma once

// The developer console's tests read what its message list shows.

#include <string>
#include <vector>

#include "engine/sprites/textsprite.h"
#include "engine/ui/consoledialog.h"

namespace tev::test {

// The lines the console's list shows, oldest first.
inline std::vector<std::string> console_lines(const ConsoleDialog& console)
{
    std::vector<std::string> out;
    for (int i = 0; i < console.messages().count(); ++i)
        out.push_back(static_cast<const TextSprite*>(console.messages().item(i).get())->text());
    return out;
}

} // namespace tev::test
