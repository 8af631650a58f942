# Initial cache of CI's sanitizer build (.ci/run passes it with -C). Sanitizer reports need only
# the line tables (-g1); full debug information costs about a third more compiling.
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG" CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG" CACHE STRING "")
