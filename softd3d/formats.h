#pragma once
// The image file formats. Each format lives in a file of its own; these are
// the operations that the D3DX9 stand-in dispatches to.
//
// Readers get the whole file in memory and never read outside it. The
// *_info readers look at the header only and fill Width, Height, Depth (1),
// MipLevels (1 where the format has none), Format (the D3DFORMAT that holds
// the file's pixels without loss), ResourceType and ImageFileFormat. The
// full readers deliver the pixels in exactly the format that *_info reports.
// Every failure of a hostile or damaged file is D3DXERR_INVALIDDATA (or
// E_OUTOFMEMORY when an allocation within the limits fails).
//
// Writers other than DDS write the top level only. They get it in
// D3DFMT_A8R8G8B8, except write_hdr and write_pfm, which get it in
// D3DFMT_A32B32G32R32F; the dispatcher converts before calling them.

#include <cstdio>
#include <span>

#include "softd3d/d3dx9.h"
#include "softd3d/image.h"

using FileBytes = std::span<const std::uint8_t>;

// The header query's answer for a 2D texture file.
inline D3DXIMAGE_INFO describe_image(std::uint32_t width, std::uint32_t height, std::uint32_t mip_levels,
                                     D3DFORMAT format, D3DXIMAGE_FILEFORMAT file_format) {
  return D3DXIMAGE_INFO{width, height, 1, mip_levels, format, D3DRTYPE_TEXTURE, file_format};
}

// "BM", or the info header size that opens a DIB (a BMP without its file header).
bool has_bmp_signature(FileBytes file);
HRESULT read_bmp_info(FileBytes file, D3DXIMAGE_INFO& info);
HRESULT read_bmp(FileBytes file, Image& image);
HRESULT write_bmp(const ImageLevel& level, std::FILE* file);
HRESULT write_dib(const ImageLevel& level, std::FILE* file);

HRESULT read_tga_info(FileBytes file, D3DXIMAGE_INFO& info);
HRESULT read_tga(FileBytes file, Image& image);
// 32-bit uncompressed true-colour with 8 alpha bits, top row first.
HRESULT write_tga(const ImageLevel& level, std::FILE* file);

HRESULT read_png_info(FileBytes file, D3DXIMAGE_INFO& info);
HRESULT read_png(FileBytes file, Image& image);
HRESULT write_png(const ImageLevel& level, std::FILE* file);

HRESULT read_jpeg_info(FileBytes file, D3DXIMAGE_INFO& info);
HRESULT read_jpeg(FileBytes file, Image& image);
HRESULT write_jpeg(const ImageLevel& level, std::FILE* file);

// DDS keeps every level in the image's own format.
HRESULT read_dds_info(FileBytes file, D3DXIMAGE_INFO& info);
HRESULT read_dds(FileBytes file, Image& image);
HRESULT write_dds(const Image& image, std::FILE* file);

HRESULT read_ppm_info(FileBytes file, D3DXIMAGE_INFO& info);
HRESULT read_ppm(FileBytes file, Image& image);
HRESULT write_ppm(const ImageLevel& level, std::FILE* file);

HRESULT read_hdr_info(FileBytes file, D3DXIMAGE_INFO& info);
HRESULT read_hdr(FileBytes file, Image& image);
HRESULT write_hdr(const ImageLevel& level, std::FILE* file);

HRESULT read_pfm_info(FileBytes file, D3DXIMAGE_INFO& info);
HRESULT read_pfm(FileBytes file, Image& image);
HRESULT write_pfm(const ImageLevel& level, std::FILE* file);
