# 32-bit Windows (x86): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR x86)
set(MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# Floating point in SSE2 registers, as on x64, not in the x87 unit's 80-bit
# ones: every product and sum is rounded to its type as it is made, so the
# programs compute the very bits of the 64-bit and Linux builds (the glTF
# export's poses, for one). Every processor that runs Windows 8 or later
# has SSE2.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
