# tev_library(<folder> DEPS ...): the static library tev_<folder with _> from the folder's .cpp files.
# A folder without sources yet becomes an interface library, so dependants link the same way.
function(tev_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  string(REPLACE "/" "_" name "tev_${folder}")
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  # A program's entry stays out of its folder's library.
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# tev_test(<folder> DEPS ... [PROGRAM name] [ENV ...] [POINTER test ...] [EXCLUDE file ...]): the
# tests of tests/<folder>/*.cpp less the files named (a library builds them), as the executable
# test_<folder with _>, each test registered with ctest separately so they run in parallel.
# With sharding (TEV_TEST_SHARDS, CI's sanitizer build) a folder that names a PROGRAM is the object
# library test_<folder with _>, linked with the other folders of that name into one test program:
# a few links per layer, not one per folder. Its ctest entries run the program on the folder's
# tests alone (TEV_TEST_FOLDER, tests/support/test_main.cpp), with the folder's environment, shards
# and timeout. The folders of one program must not share a test suite's name, nor a class's name
# outside an anonymous namespace.
# POINTER names the tests (Suite.Name) that move the X server's pointer and read it back: the
# server has one pointer for every program under it, so those tests never run at the same time
# (sharded, the program's shards take turns).
function(tev_test folder)
  cmake_parse_arguments(ARG "" "TIMEOUT;PROGRAM" "DEPS;ENV;POINTER;EXCLUDE" ${ARGN})
  string(REPLACE "/" "_" name "test_${folder}")
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  foreach(file IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/tests/${folder}/${file})
  endforeach()
  if(NOT sources)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(program ${name})
  if(TEV_TEST_SHARDS GREATER 0 AND ARG_PROGRAM)
    # The folder keeps its target's name, so its objects and their build commands stay as they were.
    add_library(${name} OBJECT ${sources})
    set(program ${ARG_PROGRAM})
    if(NOT TARGET ${program})
      add_executable(${program})
      target_link_libraries(${program} PRIVATE tev_test_main tev_test_support GTest::gtest GTest::gmock)
    endif()
    target_link_libraries(${program} PRIVATE ${name})
  else()
    add_executable(${name} ${sources})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} tev_test_main tev_test_support GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE ${TEV_TEST_UNITY_BATCH})
  if(TEV_TEST_PCH)
    # Every test file parses the framework's and the standard library's headers first: one
    # precompiled header serves every folder (tests/CMakeLists.txt).
    target_precompile_headers(${name} REUSE_FROM tev_test_pch)
  endif()
  set(env "BRINDLEWOOD_NO_MESSAGEBOX=1" ${ARG_ENV})
  if(NOT program STREQUAL name)
    list(APPEND env "TEV_TEST_FOLDER=${folder}")
  endif()
  if(TEV_TEST_SHARDS GREATER 0)
    # A sanitizer process takes a good part of a second to start and end, longer than most tests
    # take: here a few processes run all of a program's tests (gtest's sharding), and a failure
    # names its test in the shard's output. TEV_TEST_SHARDS_<program> gives a program its own
    # count and TEV_TEST_COST_<program> its shards' ctest cost (ctest starts the costliest first),
    # so that the long programs spread over the cores and do not finish last.
    set(shards ${TEV_TEST_SHARDS})
    if(DEFINED TEV_TEST_SHARDS_${name})
      set(shards ${TEV_TEST_SHARDS_${name}})
    endif()
    math(EXPR last "${shards} - 1")
    math(EXPR timeout "${ARG_TIMEOUT} * 10")
    # Under the sanitizers a test takes many times its normal length, up to half an hour; a program
    # that asks more than that (the walkthrough) gets what it asks.
    if(timeout GREATER 1800)
      set(timeout 1800)
      if(ARG_TIMEOUT GREATER 1800)
        set(timeout ${ARG_TIMEOUT})
      endif()
    endif()
    foreach(i RANGE ${last})
      add_test(NAME ${name}/${i} COMMAND ${program})
      set_tests_properties(${name}/${i} PROPERTIES TIMEOUT ${timeout}
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i};${env}")
      if(DEFINED TEV_TEST_COST_${name})
        set_tests_properties(${name}/${i} PROPERTIES COST ${TEV_TEST_COST_${name}})
      endif()
      if(ARG_POINTER)
        set_tests_properties(${name}/${i} PROPERTIES RESOURCE_LOCK x_pointer)
      endif()
    endforeach()
    return()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  # The environment goes on after discovery: gtest_discover_tests splits a list-valued property
  # into separate arguments, so only its first entry would reach ctest.
  set(env_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cmake")
  file(WRITE "${env_script}"
    "if(DEFINED ${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==])\n"
    "endif()\n")
  foreach(test IN LISTS ARG_POINTER)
    file(APPEND "${env_script}"
      "list(FIND ${name}_TESTS \"${test}\" at)\n"
      "if(at GREATER -1)\n"
      "  set_tests_properties(${test} PROPERTIES RESOURCE_LOCK x_pointer)\n"
      "else()\n"
      "  message(WARNING \"${name} has no test ${test} to keep off the pointer\")\n"
      "endif()\n")
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_script}")
endfunction()
