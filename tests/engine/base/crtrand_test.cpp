#include "engine/base/crtrand.h"

#include <gtest/gtest.h>

#include <vector>

namespace tev {
namespace {

TEST(CrtRand, SeedOneGivesTheClassicSequence)
{
    crt_srand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int e : expected)
        EXPECT_EQ(crt_rand(), e);
}

TEST(CrtRand, ReseedingReplays)
{
    crt_srand(12345);
    std::vector<int> a, b;
    for (int i = 0; i < 50; ++i) a.push_back(crt_rand());
    crt_srand(12345);
    for (int i = 0; i < 50; ++i) b.push_back(crt_rand());
    EXPECT_EQ(a, b);
    // The state taken in the middle continues the same sequence after other draws.
    crt_srand(12345);
    for (int i = 0; i < 20; ++i) crt_rand();
    const std::uint32_t middle = crt_state();
    crt_srand(99);
    crt_rand();
    crt_srand(middle);
    std::vector<int> rest;
    for (int i = 20; i < 50; ++i) rest.push_back(crt_rand());
    EXPECT_EQ(rest, std::vector<int>(a.begin() + 20, a.end()));
}

TEST(CrtRand, RandBelowScalesIn64Bits)
{
    crt_srand(1);
    // 41 * n / 32768, 18467 * n / 32768 with n large enough to overflow 32 bits.
    EXPECT_EQ(rand_below(1000000), static_cast<int>(41LL * 1000000 / 32768));
    EXPECT_EQ(rand_below(1000000), static_cast<int>(18467LL * 1000000 / 32768));
    for (int i = 0; i < 1000; ++i) {
        int v = rand_below(7);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 7);
    }
}

TEST(CrtRand, ShuffleFollowsTheSwapRule)
{
    crt_srand(1);
    std::vector<int> v{0, 1, 2, 3, 4};
    crt_random_shuffle(v.begin(), v.end());
    // i=1: 41%2=1 -> no move; i=2: 18467%3=2 -> none; i=3: 6334%4=2 -> swap 3,2; i=4: 26500%5=0.
    std::vector<int> expected{0, 1, 2, 3, 4};
    std::swap(expected[3], expected[2]);
    std::swap(expected[4], expected[0]);
    EXPECT_EQ(v, expected);
}

} // namespace
} // namespace tev
