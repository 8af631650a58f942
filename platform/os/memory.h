#pragma once

#include <cstddef>

namespace tev::os {

// Reserves address space without committing memory; null on failure.
void* reserve_address_space(std::size_t bytes);
// Makes [address, address + bytes) of a reservation usable. False on failure.
bool commit_address_space(void* address, std::size_t bytes);
// Gives back a whole reservation.
void release_address_space(void* address, std::size_t bytes);
std::size_t page_size();

} // namespace tev::os
