#pragma once
// The one way into Direct3D 9 and D3DX9 for the texture converter, with the
// windowing and module-loading calls of the device bring-up. Windows builds
// use the system's own headers; elsewhere the software stand-in provides the
// same names. Beyond this header the converter's code is the same on both.

#include <cstdint>

#if defined(_WIN32)
// Windows only: the system's own Direct3D 9 and D3DX9 headers.
#include "common/windows_headers.h"
#include <d3d9.h>
#include <d3dx9.h>

// Windows only: the system headers have no constexpr way to turn a 32-bit
// result code such as 0x8876086C into the signed HRESULT; the stand-in
// defines this helper itself.
inline constexpr HRESULT make_hresult(std::uint32_t code) { return static_cast<HRESULT>(code); }
#else
#include "softd3d/d3d9.h"
#include "softd3d/d3dx9.h"
#endif
