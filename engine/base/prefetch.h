#pragma once

// Asking the memory for an object before it is read. A frame's draw walk reads a few hundred small
// heap objects that the rasteriser has pushed out of the caches since the last frame; read one by
// one, each waits for its own misses. Asked for together, the misses overlap.

#include <cstddef>

namespace tev {

constexpr std::size_t cache_line = 64;

// A hint only: never faults, never changes what is read.
inline void prefetch_lines(const void* p, std::size_t bytes)
{
    const char* c = static_cast<const char*>(p);
    for (std::size_t at = 0; at < bytes; at += cache_line)
        __builtin_prefetch(c + at);
}

template <class T>
inline void prefetch_object(const T* p)
{
    prefetch_lines(p, sizeof(T));
}

} // namespace tev
