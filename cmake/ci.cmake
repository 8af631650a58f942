# Initial cache of CI's sanitizer build (.ci/run passes it with -C). The sanitizers work at any
# optimisation level; the back end dominates compiling under them, so the libraries (the code the
# tests and the fuzz replay run) build at -O1 and the tests' and benchmarks' own code at -Og, which
# compiles in about half the time of -O2. Reports need only the line tables (-g1). gold links the
# sanitizer programs faster than the default linker.
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG" CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG" CACHE STRING "")
set(TEV_TEST_COMPILE_OPTIONS "-Og" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS "-fuse-ld=gold" CACHE STRING "")
