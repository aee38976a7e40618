# CMake toolchain for 64-bit Windows from Debian's MinGW-w64 (the -posix
# variant: the win32 one has no std::thread or std::mutex). Used for both
# Allegro and the game; tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Libraries built for this target (Allegro, GoogleTest) are installed below
# VORHALT_WIN_PREFIX; nothing of the build machine's own may leak in.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VORHALT_WIN_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${VORHALT_WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(_vorhalt_pc_dirs /usr/x86_64-w64-mingw32/lib/pkgconfig)
foreach(_prefix IN LISTS VORHALT_WIN_PREFIX)
  list(APPEND _vorhalt_pc_dirs ${_prefix}/lib/pkgconfig)
endforeach()
string(REPLACE ";" ":" _vorhalt_pc_dirs "${_vorhalt_pc_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${_vorhalt_pc_dirs}")
set(ENV{PKG_CONFIG_PATH} "")

# The C and C++ runtimes and winpthread linked in: the game needs no DLL
# beyond Windows' own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
