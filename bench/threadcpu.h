#pragma once

// The calling thread's CPU time, for benchmarks that time parts of a run on a core other work
// shares.

#include <ctime>

namespace bench_cpu {

inline double thread_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

} // namespace bench_cpu
