#pragma once

// A folder of this process's own under the system temp folder, made the working folder on first
// use and removed at exit, for readers that take file names.

#include <string>

#include "fuzz/fuzz.h"

namespace tev::fuzz {

// Enters the folder (once) and writes the file there, replacing an older one.
void write_work_file(const std::string& name, const std::uint8_t* data, std::size_t size);

} // namespace tev::fuzz
