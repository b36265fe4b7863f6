#pragma once
// The image file formats. Each format lives in a file of its own; these are
// the operations that the D3DX9 stand-in dispatches to.
//
// Readers get the whole file in memory and never read outside it. The
// *_info readers look at the header only and fill an ImageInfo: the sides,
// the level count (1 where the format has none), the D3DFORMAT that holds
// the file's pixels without loss, and the file format. The full readers
// deliver the pixels in exactly the format that *_info reports.
// Each refusal names its reason (refusal.h): OUT_OF_MEMORY when an
// allocation within the limits fails.
//
// Writers other than DDS write the top level only. They get it in
// D3DFMT_A8R8G8B8, except write_hdr and write_pfm, which get it in
// D3DFMT_A32B32G32R32F; the dispatcher converts before calling them.

#include <cstdio>
#include <span>

#include "imagecodec/image.h"
#include "imagecodec/refusal.h"

namespace imagecodec {

using FileBytes = std::span<const std::uint8_t>;

// The file formats read and written here. A DIB file is a BMP file.
enum class FileFormat { BMP, JPG, TGA, PNG, DDS, PPM, HDR, PFM };

// The header query's answer: what a file holds, without its pixels.
struct ImageInfo {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t mip_levels = 1;  // 1 for the formats that hold one level
  D3DFORMAT format = D3DFMT_UNKNOWN;
  FileFormat file_format = FileFormat::BMP;
};

ReadError read_bmp_info(FileBytes file, ImageInfo& info);
ReadError read_bmp(FileBytes file, Image& image);
WriteError write_bmp(const ImageLevel& level, std::FILE* file);

ReadError read_tga_info(FileBytes file, ImageInfo& info);
ReadError read_tga(FileBytes file, Image& image);
// 32-bit uncompressed true-colour with 8 alpha bits, top row first.
WriteError write_tga(const ImageLevel& level, std::FILE* file);

ReadError read_png_info(FileBytes file, ImageInfo& info);
ReadError read_png(FileBytes file, Image& image);
WriteError write_png(const ImageLevel& level, std::FILE* file);

ReadError read_jpeg_info(FileBytes file, ImageInfo& info);
ReadError read_jpeg(FileBytes file, Image& image);
WriteError write_jpeg(const ImageLevel& level, std::FILE* file);

// DDS keeps every level in the image's own format.
ReadError read_dds_info(FileBytes file, ImageInfo& info);
ReadError read_dds(FileBytes file, Image& image);
WriteError write_dds(const Image& image, std::FILE* file);

ReadError read_ppm_info(FileBytes file, ImageInfo& info);
ReadError read_ppm(FileBytes file, Image& image);
WriteError write_ppm(const ImageLevel& level, std::FILE* file);

ReadError read_hdr_info(FileBytes file, ImageInfo& info);
ReadError read_hdr(FileBytes file, Image& image);
WriteError write_hdr(const ImageLevel& level, std::FILE* file);

ReadError read_pfm_info(FileBytes file, ImageInfo& info);
ReadError read_pfm(FileBytes file, Image& image);
WriteError write_pfm(const ImageLevel& level, std::FILE* file);

}  // namespace imagecodec
