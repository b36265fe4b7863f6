// Placeholder until the png reader and writer land: every call fails cleanly.
#include "softd3d/formats.h"

HRESULT read_png_info(FileBytes, D3DXIMAGE_INFO&) { return D3DXERR_INVALIDDATA; }
HRESULT read_png(FileBytes, Image&) { return D3DXERR_INVALIDDATA; }
HRESULT write_png(const ImageLevel&, std::FILE*) { return D3DERR_INVALIDCALL; }
