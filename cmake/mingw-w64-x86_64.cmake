# Cross build for 64-bit Windows with Debian's MinGW-w64 (the posix threads
# variant, which the C++ standard library's threads need). The run-time
# libraries are linked in, so the programs run under Wine without extra DLLs,
# and Wine runs them for test discovery and ctest.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUELLMARK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUELLMARK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUELLMARK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUELLMARK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUELLMARK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

find_program(QUELLMARK_WINE wine)
if(QUELLMARK_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QUELLMARK_WINE})
endif()

# The tests are listed when ctest runs, in the Wine prefix made for that run,
# so that building needs no Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
