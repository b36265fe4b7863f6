// Placeholder until the jpeg reader and writer land: every call fails cleanly.
#include "softd3d/formats.h"

HRESULT read_jpeg_info(FileBytes, D3DXIMAGE_INFO&) { return D3DXERR_INVALIDDATA; }
HRESULT read_jpeg(FileBytes, Image&) { return D3DXERR_INVALIDDATA; }
HRESULT write_jpeg(const ImageLevel&, std::FILE*) { return D3DERR_INVALIDCALL; }
