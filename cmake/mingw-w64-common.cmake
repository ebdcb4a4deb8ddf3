# Shared by the mingw-w64 toolchain files: each sets CMAKE_SYSTEM_PROCESSOR, then includes
# this. The posix thread model gives std::thread; its runtime is linked in, so the programs
# run without mingw DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(mingw_prefix ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# GoogleTest is built from Debian's source package inside the tree; nothing for Windows is
# installed to find.
set(CMAKE_PROJECT_pagescour_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-googletest.cmake)
