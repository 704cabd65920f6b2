# Cross-build for 64-bit Windows with Debian's mingw-w64 (the posix thread
# variant, which has std::thread and std::mutex). Test programs run under Wine;
# the program itself builds without it.
#   cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QELVO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QELVO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QELVO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QELVO_MINGW_TRIPLE}-windres)

# Libraries, headers and packages come from the mingw sysroot only; build
# tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${QELVO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program carries its own C and C++ runtime: nothing to copy beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# CTest and test discovery run the .exe files through Wine. A release build
# (-DQELVO_TESTS=OFF, as scripts/package.sh makes it) needs no Wine.
find_program(QELVO_WINE wine)
if(QELVO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QELVO_WINE})
endif()
