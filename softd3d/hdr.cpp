// Placeholder until the hdr reader and writer land: every call fails cleanly.
#include "softd3d/formats.h"

HRESULT read_hdr_info(FileBytes, D3DXIMAGE_INFO&) { return D3DXERR_INVALIDDATA; }
HRESULT read_hdr(FileBytes, Image&) { return D3DXERR_INVALIDDATA; }
HRESULT write_hdr(const ImageLevel&, std::FILE*) { return D3DERR_INVALIDCALL; }
