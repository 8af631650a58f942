#pragma once

// An X display number nothing serves: no socket in /tmp/.X11-unix and no server lock file, the
// first such number from a high start, so a test that needs a display "that is not there" does
// not meet a server another program happens to run.

#include <filesystem>
#include <string>

namespace tev::test {

inline std::string absent_display()
{
    namespace fs = std::filesystem;
    for (int n = 4000;; ++n) {
        std::error_code ec;
        const std::string number = std::to_string(n);
        if (!fs::exists("/tmp/.X11-unix/X" + number, ec) && !fs::exists("/tmp/.X" + number + "-lock", ec))
            return ":" + number;
    }
}

} // namespace tev::test
