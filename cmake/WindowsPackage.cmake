# SPDX-License-Identifier: MIT
# The Windows package: a ZIP (CPack) of rvconfig.exe, rvconfig-cli.exe and rvunit-sim.exe with every DLL they
# need beyond those of Windows itself, found in the programs' import tables and copied from the
# cross toolchain. The programs are linked statically (cmake/MingwDeps.cmake), so today that list
# is empty; a build without -static would carry libstdc++, libgcc and winpthread here. A DLL that
# is neither Windows' own nor found in the toolchain stops the packaging.
#   cmake --build build-win --target package
install(TARGETS rvconfig rvconfig-cli rvunit-sim RUNTIME DESTINATION .)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../docs/windows-package.txt DESTINATION . RENAME README.txt)

get_filename_component(RV_MINGW_GCC_DIR ${CMAKE_CXX_COMPILER} DIRECTORY)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE RV_MINGW_LIBSTDCXX OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(RV_MINGW_RUNTIME_DIR "${RV_MINGW_LIBSTDCXX}" DIRECTORY)
set(RV_DLL_DIRS ${RV_MINGW_RUNTIME_DIR} /usr/${RV_MINGW_TRIPLE}/lib /usr/${RV_MINGW_TRIPLE}/bin)

install(CODE "
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND \"${CMAKE_OBJDUMP}\")
    file(GET_RUNTIME_DEPENDENCIES
        EXECUTABLES \"$<TARGET_FILE:rvconfig>\" \"$<TARGET_FILE:rvconfig-cli>\" \"$<TARGET_FILE:rvunit-sim>\"
        DIRECTORIES ${RV_DLL_DIRS}
        RESOLVED_DEPENDENCIES_VAR found
        UNRESOLVED_DEPENDENCIES_VAR missing)
    foreach(dll IN LISTS found)
        message(STATUS \"DLL from the toolchain: \${dll}\")
        file(INSTALL \${dll} DESTINATION \"\${CMAKE_INSTALL_PREFIX}\")
    endforeach()
    foreach(dll IN LISTS missing)
        string(TOLOWER \${dll} name)
        if(NOT name MATCHES [[^(kernel32|user32|gdi32|comctl32|comdlg32|advapi32|ws2_32|iphlpapi|msvcrt|ntdll|shell32|ole32|bcrypt)\\.dll$|^api-ms-win-]])
            message(FATAL_ERROR \"\${dll} is needed but is neither part of Windows nor of the cross toolchain\")
        endif()
    endforeach()
")

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME rvconfig)
set(CPACK_PACKAGE_VENDOR rvconfig)
set(CPACK_PACKAGE_FILE_NAME rvconfig-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
