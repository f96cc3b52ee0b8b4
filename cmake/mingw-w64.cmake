# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads) and runs what it
# builds under wine64. FVD_MINGW_PREFIX names the folder scripts/build-windows-deps filled with
# bzip2, SQLite, ICU and GoogleTest; zlib comes from the system's mingw sysroot.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(FVD_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${FVD_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FVD_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${FVD_MINGW_TRIPLET}-windres)

# Try-compiles see the prefix too.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FVD_MINGW_PREFIX)
if(NOT FVD_MINGW_PREFIX AND DEFINED ENV{FVD_MINGW_PREFIX})
  set(FVD_MINGW_PREFIX "$ENV{FVD_MINGW_PREFIX}")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${FVD_MINGW_TRIPLET} ${FVD_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: no libgcc, libstdc++ or winpthread DLL to ship beside it, and zlib
# linked in too (the mingw sysroot also has its import library, for a zlib1.dll that Windows
# does not have; scripts/windows-package-test checks what the programs import).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(ZLIB_USE_STATIC_LIBS ON)

# Test programs (and the template written at build time) run through wine; scripts/test
# prepares its prefix. A program that hangs under wine is ended instead of blocking the build
# or the tests.
find_program(FVD_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(FVD_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR timeout --kill-after=10 900 ${FVD_WINE})
endif()
