# Initial cache of CI's sanitizer build (.ci/run passes it with -C). clang: under the sanitizers it
# compiles this code in about two thirds of GCC's time, and its -O0 in half (scripts/setup installs
# it for CI). The libraries (the code the tests and the fuzz replay run) build at -O1 with the line
# tables that reports need; the tests' and the fuzz targets' own code, which mostly calls them, at
# -O0 without debug information: line tables there cost a fifth of its compile time, and a report's
# frames in that code still name their functions. gold links the sanitizer programs faster than the
# default linker. No libFuzzer hooks: CI only replays the corpora.
set(CMAKE_C_COMPILER clang CACHE STRING "")
set(CMAKE_CXX_COMPILER clang++ CACHE STRING "")
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -gline-tables-only -DNDEBUG" CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -gline-tables-only -DNDEBUG" CACHE STRING "")
set(TEV_TEST_COMPILE_OPTIONS "-O0;-g0" CACHE STRING "")
# The content tools (they run for seconds), the story's scripts and the level editor (run little by
# the tests) take two to four times as long to compile at -O1 under the sanitizers as at -O0.
set(TEV_COLD_COMPILE_OPTIONS "-O0" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS "-fuse-ld=gold" CACHE STRING "")
set(TEV_FUZZ_LIBFUZZER OFF CACHE BOOL "")
# The test files' common headers (gtest, gmock, the standard library) parsed once per test program.
set(TEV_TEST_PCH ON CACHE BOOL "")
# A sanitizer process takes a good part of a second to start and end: each test program runs as a
# few processes, not one per test.
set(TEV_TEST_SHARDS 4 CACHE STRING "")
# The programs whose tests take longest under the sanitizers run as more shards, started first;
# the walkthrough is one long test (about six minutes on two cores), so its program starts before
# all others.
foreach(program test_game_screens test_game_main test_game_field)
  set(TEV_TEST_SHARDS_${program} 8 CACHE STRING "")
  set(TEV_TEST_COST_${program} 100 CACHE STRING "")
endforeach()
set(TEV_TEST_COST_test_game_walk 1000 CACHE STRING "")
set(TEV_TEST_COST_test_engine_sprites 50 CACHE STRING "")
# Each target's files compiled in batches (the headers they share parsed once a batch): this build
# takes half the time on two cores. A library's batch of 16 files costs a sixth less than two of 8;
# a test folder's 32 files, which share the framework's templates and the engine's headers, a half
# less than four of 8 (about 1.3 GB at the most for one compiler).
set(TEV_UNITY_BUILD ON CACHE BOOL "")
set(TEV_UNITY_BATCH 16 CACHE STRING "")
set(TEV_TEST_UNITY_BATCH 32 CACHE STRING "")
