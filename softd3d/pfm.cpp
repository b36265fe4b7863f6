// Placeholder until the pfm reader and writer land: every call fails cleanly.
#include "softd3d/formats.h"

HRESULT read_pfm_info(FileBytes, D3DXIMAGE_INFO&) { return D3DXERR_INVALIDDATA; }
HRESULT read_pfm(FileBytes, Image&) { return D3DXERR_INVALIDDATA; }
HRESULT write_pfm(const ImageLevel&, std::FILE*) { return D3DERR_INVALIDCALL; }
