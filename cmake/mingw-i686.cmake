# 32-bit Windows (x86): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR x86)
set(MINGW_TRIPLET i686-w64-mingw32)
# Floating point in SSE2 registers, as on x86-64, not in the x87 unit,
# whose wider intermediate results round otherwise: every product and sum is
# rounded to its type as it is made, so the codecs' conversions and DXT fits
# and the glTF export's poses give the very bits of the 64-bit and Linux
# builds. Needs a processor with SSE2, as Windows 8 and later do.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
