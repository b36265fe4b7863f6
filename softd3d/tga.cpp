/*
 * Refuses every TGA info query, read and write with a fixed failure code, leaving its arguments
 * untouched.
 */
#include "softd3d/formats.h"
HRESULT read_tga_info(FileBytes, D3DXIMAGE_INFO&) { return D3DXERR_INVALIDDATA; }
HRESULT read_tga(FileBytes, Image&) { return D3DXERR_INVALIDDATA; }
HRESULT write_tga(const ImageLevel&, std::FILE*) { return D3DERR_INVALIDCALL; }
