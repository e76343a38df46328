# Cross-compiling the parts without Qt for 64-bit Windows with Debian's
# mingw-w64 (the posix thread model, which std::thread and std::mutex need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NORBIX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NORBIX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NORBIX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${NORBIX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NORBIX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The Windows x64 stack is only 16-byte aligned, and GCC spills AVX registers
# with aligned moves: the assembler turns those into unaligned ones.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
# The compiler's own run time (libgcc, libstdc++, winpthreads) goes into each
# file, so that a bare Windows runs them without the compiler's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Programs built here run under Wine: tests, and what the build itself runs.
find_program(NORBIX_WINE wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NORBIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NORBIX_WINE})
endif()
