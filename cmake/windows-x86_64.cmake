# Cross-building kr for 64-bit Windows with the MinGW-w64 tools of Debian
# (g++-mingw-w64-x86-64). scripts/build-windows.sh passes it together with KR_WINDOWS_DEPS, the
# folder where SDL2, libpng and zlib were cross-built. The generators that run during the build
# (tiles, manual page, icon, the demonstration world) are Windows programs too and run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KR_MINGW x86_64-w64-mingw32)

# The posix flavour of the compiler: its libstdc++ has std::thread and friends.
find_program(KR_MINGW_CXX NAMES ${KR_MINGW}-g++-posix ${KR_MINGW}-g++ REQUIRED)
find_program(KR_MINGW_CC NAMES ${KR_MINGW}-gcc-posix ${KR_MINGW}-gcc REQUIRED)
set(CMAKE_CXX_COMPILER ${KR_MINGW_CXX})
set(CMAKE_C_COMPILER ${KR_MINGW_CC})
set(CMAKE_RC_COMPILER ${KR_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KR_MINGW} ${KR_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C99 printf family of MinGW-w64 rather than the system's, which lacks %zu and %lld and
# formats some numbers otherwise: every text kr writes is the same as on Linux. GCC still checks
# format strings against the system's printf here, so that check is left to the Linux builds.
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1 -Wno-format")
set(CMAKE_C_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")

# One kr.exe that needs no DLL of the compiler's: its C++ and C runtimes linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(KR_WINE NAMES wine wine64)
if(KR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KR_WINE})
endif()
