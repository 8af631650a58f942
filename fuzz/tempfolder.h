#pragma once

// A folder of this process's own under the system temp folder, removed at exit, for readers that
// take file names. The working folder stays as it is, so corpus folders named relative to it work.

#include <string>

#include "fuzz/fuzz.h"

namespace tev::fuzz {

// Writes the file in the folder, replacing an older one, and gives its absolute path.
std::string write_work_file(const std::string& name, const std::uint8_t* data, std::size_t size);

} // namespace tev::fuzz
