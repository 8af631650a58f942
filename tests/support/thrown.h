#pragma once

#include <exception>
#include <functional>
#include <string>

namespace tev::test {

// The message of what f throws; "" when it returns.
inline std::string thrown_text(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

} // namespace tev::test
