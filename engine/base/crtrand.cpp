/*
 * A linear congruential generator over one process-wide 32-bit state.
 */
#include "engine/base/crtrand.h"

namespace tev {

namespace {
std::uint32_t g_state = 1;
}

int crt_rand()
{
    g_state = g_state * 214013u + 2531011u;
    return static_cast<int>((g_state >> 16) & 0x7FFF);
}

void crt_srand(std::uint32_t seed) { g_state = seed; }

std::uint32_t crt_state() { return g_state; }

int rand_below(int n)
{
    // With n = 6, a draw of 32767 gives 196602 / 32768 = 5.
    return static_cast<int>(static_cast<std::int64_t>(crt_rand()) * n / 32768);
}

} // namespace tev
