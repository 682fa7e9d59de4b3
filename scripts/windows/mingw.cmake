# SPDX-License-Identifier: MIT
# Cross-builds for 64-bit Windows with mingw-w64's POSIX-thread compilers (std::thread needs them).
# The libraries and Qt built by scripts/windows.sh are found under NEWYEAR_WINDOWS_PREFIX, passed
# with -D or in the environment.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)
set(CMAKE_ASM_NASM_COMPILER nasm)

if(NOT NEWYEAR_WINDOWS_PREFIX AND DEFINED ENV{NEWYEAR_WINDOWS_PREFIX})
    set(NEWYEAR_WINDOWS_PREFIX $ENV{NEWYEAR_WINDOWS_PREFIX})
endif()
# try_compile projects run with the toolchain again and need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NEWYEAR_WINDOWS_PREFIX)

# Headers and libraries come from the mingw-w64 tree and the prefix only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${triplet} ${NEWYEAR_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the prefix's .pc files, never the host's.
if(NEWYEAR_WINDOWS_PREFIX)
    set(ENV{PKG_CONFIG_LIBDIR} ${NEWYEAR_WINDOWS_PREFIX}/lib/pkgconfig)
    set(ENV{PKG_CONFIG_PATH} "")
endif()
