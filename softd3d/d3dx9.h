/*
 * Declares the entry points that move textures between files and memory, with the records and
 * constants they exchange. A caller may query a file first, but loading does not depend on it.
 * Results come back as HRESULTs, with the data in out parameters.
 */
#pragma once
// The D3DX9 file operations of the software stand-in: query, load with
// format conversion, and save of texture files.

#include "softd3d/d3d9.h"

// The values run without gaps up to D3DXIFF_PFM, which the save call uses as its upper bound.
enum D3DXIMAGE_FILEFORMAT : std::uint32_t {
  D3DXIFF_BMP = 0,
  D3DXIFF_JPG = 1,
  D3DXIFF_TGA = 2,
  D3DXIFF_PNG = 3,
  D3DXIFF_DDS = 4,
  D3DXIFF_PPM = 5,
  D3DXIFF_DIB = 6,
  D3DXIFF_HDR = 7,
  D3DXIFF_PFM = 8,
};

// Filled by position in aggregate initialisers, so reordering the fields would silently mix up the
// values.
struct D3DXIMAGE_INFO {
  UINT Width;
  UINT Height;
  UINT Depth;
  UINT MipLevels;
  D3DFORMAT Format;
  D3DRESOURCETYPE ResourceType;
  D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

struct PALETTEENTRY {
  std::uint8_t peRed, peGreen, peBlue, peFlags;
};

inline constexpr HRESULT D3DXERR_INVALIDDATA = make_hresult(0x88760B59);

// As a size it keeps the file's own, as a level count it asks for the full chain, and as a format
// it keeps the file's.
inline constexpr UINT D3DX_DEFAULT = 0xFFFFFFFF;
inline constexpr UINT D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFE;
inline constexpr DWORD D3DX_FILTER_NONE = 1;
inline constexpr DWORD D3DX_FILTER_POINT = 2;
inline constexpr DWORD D3DX_FILTER_BOX = 5;

HRESULT D3DXGetImageInfoFromFileA(const char* pSrcFile, D3DXIMAGE_INFO* pSrcInfo);

// A non-null ppTexture is cleared first, so it holds null after any failure; pSrcInfo is written
// only on success.
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* pDevice, const char* pSrcFile, UINT Width,
                                     UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                     D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                     D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                     IDirect3DTexture9** ppTexture);

HRESULT D3DXSaveTextureToFileA(const char* pDestFile, D3DXIMAGE_FILEFORMAT DestFormat,
                               IDirect3DTexture9* pSrcTexture, const PALETTEENTRY* pSrcPalette);
