# SPDX-License-Identifier: MIT
# Cross build for 64-bit Windows with Debian's mingw-w64 compiler (POSIX threads variant, package
# g++-mingw-w64-x86-64-posix), tests run under wine:
#   cmake -S . -B build-win -G Ninja --toolchain cmake/toolchain-mingw64.cmake -DCMAKE_BUILD_TYPE=Release \
#         -DRV_WERROR=ON -DRV_BUILD_BENCH=OFF
# (the Qt GUI is off by default here: Debian has no Qt for Windows). The POSIX-threads compiler is
# the one whose libstdc++ has std::thread, std::mutex and std::condition_variable.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RV_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${RV_MINGW_TRIPLE}-windres)

# -O2: at -O3, GCC 12 warns falsely (-Wrestrict) inside libstdc++'s string code, and warnings are
# errors here.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of Release builds")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of Release builds")

# Libraries and headers of the target only; programs (wine, zip) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${RV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs (and CTest) run the .exe files through wine64.
find_program(RV_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT RV_WINE)
    find_program(RV_WINE NAMES wine)
endif()
if(RV_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${RV_WINE})
endif()
