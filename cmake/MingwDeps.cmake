# SPDX-License-Identifier: MIT
# What the Windows cross build takes from the build machine: GoogleTest compiled from Debian's
# source package with the cross compiler, and the header-only JSON and command-line libraries.
# The headers are copied into the build tree so that the cross compiler never sees the build
# machine's /usr/include (glibc's headers would shadow the Windows ones).

# Programs that need no DLL of the toolchain: libstdc++, libgcc and winpthread are linked in, so
# rvconfig-cli.exe and rvunit-sim.exe run from any folder, and the package carries two files.
add_link_options(-static)

set(RV_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
function(rv_copy_host_headers name source)
    if(NOT EXISTS ${source})
        message(FATAL_ERROR "${source} is missing: install the packages of scripts/packages.txt (scripts/setup.sh)")
    endif()
    file(COPY ${source} DESTINATION ${RV_HOST_HEADERS}/include)
    file(WRITE ${RV_HOST_HEADERS}/${name}/${name}Config.cmake
         "if(NOT TARGET ${name}::${name})\n"
         "    add_library(${name}::${name} INTERFACE IMPORTED)\n"
         "    set_target_properties(${name}::${name} PROPERTIES\n"
         "        INTERFACE_INCLUDE_DIRECTORIES ${RV_HOST_HEADERS}/include)\n"
         "endif()\n")
    set(${name}_DIR ${RV_HOST_HEADERS}/${name} CACHE PATH "" FORCE)
endfunction()
rv_copy_host_headers(nlohmann_json /usr/include/nlohmann)
rv_copy_host_headers(CLI11 /usr/include/CLI)

if(RV_BUILD_TESTS)
    set(RV_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian package googletest)")
    if(NOT EXISTS ${RV_GTEST_SOURCE_DIR}/CMakeLists.txt)
        message(FATAL_ERROR "${RV_GTEST_SOURCE_DIR} is missing: install googletest (scripts/setup.sh)")
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    add_subdirectory(${RV_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    set(GTest_FOUND TRUE) # its CMakeLists gives GTest::gtest and GTest::gtest_main

endif()

# Windows 7 and later (GetAdaptersAddresses, inet_pton, WSA_FLAG_NO_HANDLE_INHERIT); windows.h
# without the min/max macros and without the old winsock.h.
add_compile_definitions(_WIN32_WINNT=0x0601 NOMINMAX WIN32_LEAN_AND_MEAN)
