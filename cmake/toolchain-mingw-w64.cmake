# Cross build for 64-bit Windows with mingw-w64 (the posix threads variant, so std::thread works).
# Everything is linked statically: the test program then runs under Wine or on a bare Windows
# machine without any of the compiler's DLLs next to it.
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64.cmake \
#         -DVESKA_BUILD_APP=OFF -DVESKA_BUILD_BENCH=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VESKA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VESKA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VESKA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VESKA_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VESKA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Windows 7 API level at least (CancelIoEx). The lean headers keep out macros such as SetPort
# (a printing call) that would rename members of the port object.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX)

# ctest runs the test program under Wine (Debian keeps wine64 off PATH).
find_program(VESKA_WINE64 wine64 PATHS /usr/lib/wine /usr/lib/wine64 NO_CMAKE_FIND_ROOT_PATH)
if(VESKA_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VESKA_WINE64})
endif()
