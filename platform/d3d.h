#pragma once
// The one way into Direct3D 9 and D3DX9 for the texture converter, with the
// windowing and module-loading calls of the device bring-up. Windows builds
// use the system's own headers, unless they link the stand-in
// (direct3d_stand_in, which defines PLATFORM_D3D_STAND_IN); elsewhere the
// software stand-in provides the same names. Beyond this header the
// converter's code is the same on both. PLATFORM_SYSTEM_D3D tells which:
// 1 for the system's Direct3D 9, 0 for the stand-in.

#include <cstdint>

#if defined(_WIN32) && !defined(PLATFORM_D3D_STAND_IN)
#define PLATFORM_SYSTEM_D3D 1
// Windows only: the system's own Direct3D 9 and D3DX9 headers.
#include "common/windows_headers.h"
#include <d3d9.h>
#include <d3dx9.h>

// Windows only: the system headers have no constexpr way to turn a 32-bit
// result code such as 0x8876086C into the signed HRESULT; the stand-in
// defines this helper itself.
inline constexpr HRESULT make_hresult(std::uint32_t code) { return static_cast<HRESULT>(code); }
#else
#define PLATFORM_SYSTEM_D3D 0
#include "softd3d/d3d9.h"
#include "softd3d/d3dx9.h"
#endif
