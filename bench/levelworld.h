#pragma once

// The whole-level tests' world for the benchmarks that play levels on the level harness, opened
// and closed by hand, and the full 22 x 17 board with a plate of state 2 on every cell.

#include <string>
#include <vector>

#include "tests/support/leveltest.h"

namespace bench_level {

class LevelWorld : public tev::test::WholeLevelTest {
public:
    LevelWorld() { SetUp(); }
    ~LevelWorld() override { TearDown(); }
    void TestBody() override {}
    using WholeLevelTest::profile;
    using WholeLevelTest::start_level;
};

// The full 22 x 17 board of plates of state 2, as a level text.
inline std::string full_board() { return tev::test::board_of(22, 17, "p2"); }

} // namespace bench_level
