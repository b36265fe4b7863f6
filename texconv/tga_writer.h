#pragma once
// Writes the top level of a 32-bit A8R8G8B8 texture as an uncompressed
// 24-bit TGA file: an 18-byte header, then blue, green, red of every pixel,
// top row first. Does not write an identification field, a colour map or a
// footer.
// Kept as designed: 24 bits a pixel, so alpha is dropped, whatever the
// texture holds.

#include <string>

#include "platform/d3d.h"

namespace texconv {

// Kept as designed: the tool's own result code for a TGA file that cannot be
// written, printed like a D3DX result.
inline constexpr HRESULT TGA_WRITE_FAILED = make_hresult(0xDEADC0DE);

// Returns D3D_OK; D3DERR_INVALIDCALL for no texture or a top level that is
// not A8R8G8B8 (no file is created then, and a file already at `path` is
// left alone); the lock's own code when the level cannot be locked (no file
// either); TGA_WRITE_FAILED when the file cannot be created or a write to it
// fails, which leaves no file (common/output_file.h).
HRESULT save_tga(const std::string& path, IDirect3DTexture9* texture);

}  // namespace texconv
