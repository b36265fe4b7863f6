# Shared part of the MinGW-w64 toolchain files: cross-compiles for Windows
# with Debian's mingw-w64 compilers. Set MINGW_TRIPLET before including.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.1)

# The "posix" thread variant gives the full C++ thread library; its
# winpthread is linked statically below like libgcc and libstdc++, so the
# programs need no DLL beyond Windows' own.
find_program(CMAKE_C_COMPILER NAMES ${MINGW_TRIPLET}-gcc-posix ${MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${MINGW_TRIPLET}-g++-posix ${MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The libraries of the image codecs (libpng, libjpeg-turbo, libsquish),
# built for this architecture from Debian's sources by
# scripts/windows-libraries.sh, each installed in a folder of its own:
# WINDOWS_LIBRARY_PREFIXES lists those folders. pkg-config reads their .pc
# files and the MinGW-w64 root's (zlib), never the build machine's, and
# the searches for their headers and libraries may look there.
set(WINDOWS_LIBRARY_PREFIXES "" CACHE STRING "Folders of the Windows builds of the codec libraries")
# The compiler checks read this file again in projects of their own, which
# would otherwise set the environment below without the folders.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES WINDOWS_LIBRARY_PREFIXES)
set(pkg_config_dirs ${CMAKE_FIND_ROOT_PATH}/lib/pkgconfig)
foreach(library_prefix IN LISTS WINDOWS_LIBRARY_PREFIXES)
  list(APPEND CMAKE_FIND_ROOT_PATH ${library_prefix})
  list(APPEND pkg_config_dirs ${library_prefix}/lib/pkgconfig)
endforeach()
string(REPLACE ";" ":" pkg_config_dirs "${pkg_config_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${pkg_config_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
