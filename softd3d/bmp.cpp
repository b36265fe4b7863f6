/*
 * Stands in for the BMP codec by refusing every call: reads report invalid data and writes an
 * invalid call, with all arguments untouched.
 */
#include "softd3d/formats.h"
HRESULT read_bmp_info(FileBytes, D3DXIMAGE_INFO&) { return D3DXERR_INVALIDDATA; }
HRESULT read_bmp(FileBytes, Image&) { return D3DXERR_INVALIDDATA; }
HRESULT write_bmp(const ImageLevel&, std::FILE*) { return D3DERR_INVALIDCALL; }
