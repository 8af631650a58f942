#pragma once

// Sound files made in memory (the tools' writers) and file callbacks that serve them. Shared by the
// audio tests, the fuzz seeds and the mixing benchmark (no gtest here).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/soundwriter.h"

namespace tev::audio::test {

using tools::Bytes;
using tools::constant;
using tools::make_ogg;
using tools::make_wav;
using tools::sine;
using tools::sine_f;

// Files served through the library's callbacks by name, with a log of the calls.
class MemFiles {
public:
    void install();
    std::map<std::string, Bytes> files;
    std::vector<std::string> calls; // "open name", "seek", "read", "close"
    int open_count = 0;
    int close_count = 0;

private:
    struct Open {
        const Bytes* bytes = nullptr;
        std::size_t pos = 0;
    };
    std::vector<Open> m_open;
};

} // namespace tev::audio::test
