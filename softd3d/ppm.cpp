// Placeholder until the ppm reader and writer land: every call fails cleanly.
#include "softd3d/formats.h"

HRESULT read_ppm_info(FileBytes, D3DXIMAGE_INFO&) { return D3DXERR_INVALIDDATA; }
HRESULT read_ppm(FileBytes, Image&) { return D3DXERR_INVALIDDATA; }
HRESULT write_ppm(const ImageLevel&, std::FILE*) { return D3DERR_INVALIDCALL; }
