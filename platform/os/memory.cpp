/*
 * Reserves inaccessible address ranges with mmap, opens parts of them through mprotect and hands
 * them back with munmap.
 */
#include "platform/os/memory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace tev::os {

void* reserve_address_space(std::size_t bytes)
{
    void* p = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // MAP_FAILED is not null, and release_address_space skips only null.
    return p == MAP_FAILED ? nullptr : p;
}

bool commit_address_space(void* address, std::size_t bytes)
{
    // mprotect fails unless address is a multiple of page_size(); bytes is rounded up to whole
    // pages.
    return mprotect(address, bytes, PROT_READ | PROT_WRITE) == 0;
}

void release_address_space(void* address, std::size_t bytes)
{
    if (address)
        munmap(address, bytes);
}

std::size_t page_size()
{
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace tev::os
