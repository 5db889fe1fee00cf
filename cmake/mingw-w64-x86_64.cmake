# Cross-compiles the code without Qt (-DOPENFRAME_ENGINE_ONLY=ON) for 64-bit
# Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix); ctest runs
# what it builds under Wine. tools/test_windows.sh uses it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix flavour: std::thread and std::mutex need its winpthread.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime and winpthread linked in: an .exe runs as it is copied, with
# no DLL to look for beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# -O2 as in the Linux build: GCC 12 at -O3 warns of overlapping copies inside
# std::string that cannot happen (GCC bug 105651), which -Werror would fail.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "")
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "")

# Debian 12 keeps the 64-bit loader off PATH.
find_program(OPENFRAME_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(OPENFRAME_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${OPENFRAME_WINE})
endif()
# Listing a test program's cases runs it: under ctest, in the Wine prefix the
# caller set up (WINEPREFIX), never during the build.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# GoogleTest and nlohmann-json come from the host's sources and headers; see
# mingw-w64-deps.cmake.
set(openframe_mingw_deps ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-deps.cmake)
if(NOT openframe_mingw_deps IN_LIST CMAKE_PROJECT_TOP_LEVEL_INCLUDES)
    list(APPEND CMAKE_PROJECT_TOP_LEVEL_INCLUDES ${openframe_mingw_deps})
endif()
