#pragma once

// The system's one random source: the classic C run-time generator, so that a seed replays the
// same game on every platform.

#include <cstddef>
#include <cstdint>
#include <utility>

namespace tev {

// 0..32767.
int crt_rand();
void crt_srand(std::uint32_t seed);
// The generator's state: crt_srand with it continues the sequence from here, so that a second
// stream can borrow the generator and hand it back untouched.
std::uint32_t crt_state();
// rand() * n / 32768 computed in 64 bits: 0..n-1 for n > 0.
int rand_below(int n);

// for i = 1..n-1 swap a[i] with a[crt_rand() % (i + 1)].
template <class RandomIt>
void crt_random_shuffle(RandomIt first, RandomIt last)
{
    const auto n = last - first;
    for (decltype(last - first) i = 1; i < n; ++i) {
        using std::swap;
        swap(first[i], first[crt_rand() % (i + 1)]);
    }
}

} // namespace tev
