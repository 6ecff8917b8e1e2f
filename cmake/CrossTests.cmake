# SPDX-License-Identifier: MIT
# Tests of a cross build run through CMAKE_CROSSCOMPILING_EMULATOR (wine for Windows). Listing
# every test case at build time would start the emulator once per test program during the build,
# and one CTest test per case would start it once per case: each test program is one CTest test
# here instead, and its own output names every case.
function(gtest_discover_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "DISCOVERY_TIMEOUT" "EXTRA_ARGS;PROPERTIES")
    add_test(NAME ${target} COMMAND ${target} ${arg_EXTRA_ARGS})
    # The properties were meant for a single case (its time-out); a whole program gets more.
    set_tests_properties(${target} PROPERTIES TIMEOUT 600)
endfunction()
