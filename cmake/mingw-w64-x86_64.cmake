# Cross build of the Windows x86-64 program with Debian's mingw-w64 compilers.
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DTOLVANE_WINDOWS_DEPS=<prefix holding yaml-cpp, toml++ and GoogleTest for mingw>
# scripts/build-windows.sh prepares that prefix and runs the build.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model: std::thread, std::mutex and sleep_for need it with GCC 12.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(TOLVANE_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH "${TOLVANE_WINDOWS_DEPS}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: libstdc++, libgcc and winpthreads are linked in, so only the
# system's own DLLs are needed beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under wine (ctest prefixes every test command with this).
find_program(TOLVANE_WINE wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(TOLVANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${TOLVANE_WINE}")
endif()
