#pragma once
// The image file formats. Each format lives in a file of its own; these are
// the operations that the D3DX9 stand-in dispatches to.
//
// Each format's signature test says whether a file is of the format; the
// reader checks it first, so that it reads no file that the test would
// send elsewhere. Readers get the whole file in memory and never read
// outside it. The
// *_info readers look at the header only and fill an ImageInfo: the sides,
// the level count (1 where the format has none), the D3DFORMAT that holds
// the file's pixels without loss, and the file format. The full readers
// deliver the pixels in exactly the format that *_info reports.
// Each refusal names its reason (refusal.h): OUT_OF_MEMORY when an
// allocation within the limits fails.
//
// Writers other than DDS write the top level only. They get it in
// D3DFMT_A8R8G8B8, except write_hdr and write_pfm, which get it in
// D3DFMT_A32B32G32R32F; the table of formats converts before calling them.
// Every writer checks what it was given before it creates its file at
// `path`, then holds the file in a common::OutputFile, so that it leaves no
// file behind when it refuses or fails (common/output_file.h).

#include <cstdio>
#include <span>
#include <vector>

#include "common/output_file.h"
#include "imagecodec/image.h"
#include "imagecodec/refusal.h"

namespace imagecodec {

using FileBytes = std::span<const std::uint8_t>;

// How every writer ends: its file kept, or WRITE_FAILED when any byte did
// not reach it, and then no file is left.
inline WriteError keep_written_file(common::OutputFile& file) {
  return file.keep() ? WriteError::NONE : WriteError::WRITE_FAILED;
}

// The file formats read and written here. A DIB file is a BMP file without
// its 14-byte file header (a packed bitmap).
enum class FileFormat { BMP, JPG, TGA, PNG, DDS, PPM, HDR, PFM, DIB };

// The header query's answer: what a file holds, without its pixels.
struct ImageInfo {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t mip_levels = 1;  // 1 for the formats that hold one level
  D3DFORMAT format = D3DFMT_UNKNOWN;
  FileFormat file_format = FileFormat::BMP;
};

// True when the file opens with "BM".
bool has_bmp_signature(FileBytes file);
// True when the file opens with the size of a BMP info header: a DIB. The
// BMP reader takes both kinds and says which it read.
bool has_dib_signature(FileBytes file);
ReadError read_bmp_info(FileBytes file, ImageInfo& info);
ReadError read_bmp(FileBytes file, Image& image);
WriteError write_bmp(const ImageLevel& level, const char* path);
// The same bitmap without the file header.
WriteError write_dib(const ImageLevel& level, const char* path);

// TGA files carry no signature: a header that reads as a whole, with the
// data it declares, stands in for one.
bool has_tga_header(FileBytes file);
ReadError read_tga_info(FileBytes file, ImageInfo& info);
ReadError read_tga(FileBytes file, Image& image);
// 32-bit uncompressed true-colour with 8 alpha bits, top row first.
WriteError write_tga(const ImageLevel& level, const char* path);

// True when the file opens with the eight-byte PNG signature.
bool has_png_signature(FileBytes file);
ReadError read_png_info(FileBytes file, ImageInfo& info);
ReadError read_png(FileBytes file, Image& image);
WriteError write_png(const ImageLevel& level, const char* path);
// The same PNG file into memory: `bytes` holds the whole file, or nothing
// after a refusal.
WriteError encode_png(const ImageLevel& level, std::vector<std::uint8_t>& bytes);
// The same for an A8R8G8B8 or an L8 level: the bytes that write_png(level,
// format, stream) writes.
WriteError encode_png(const ImageLevel& level, D3DFORMAT format, std::vector<std::uint8_t>& bytes);
// An A8R8G8B8 level as write_png writes it, or an L8 level as a grey PNG,
// into a stream that the caller holds (one file of a
// common::OutputFileSet): INVALID_IMAGE, with nothing written, for another
// format or a level that does not match its sides.
WriteError write_png(const ImageLevel& level, D3DFORMAT format, std::FILE* stream);

// True when the file opens with the start-of-image marker and the first byte of the next marker.
bool has_jpeg_signature(FileBytes file);
ReadError read_jpeg_info(FileBytes file, ImageInfo& info);
ReadError read_jpeg(FileBytes file, Image& image);
WriteError write_jpeg(const ImageLevel& level, const char* path);

// DDS keeps every level in the image's own format.
// True when the file opens with "DDS ".
bool has_dds_signature(FileBytes file);
ReadError read_dds_info(FileBytes file, ImageInfo& info);
ReadError read_dds(FileBytes file, Image& image);
WriteError write_dds(const Image& image, const char* path);
// The same file into a stream that the caller holds (one file of a
// common::OutputFileSet): INVALID_IMAGE, with nothing written, for an image
// that a DDS file cannot hold; WRITE_FAILED when a byte did not go out.
WriteError write_dds(const Image& image, std::FILE* stream);

// True when the file opens with "P", a digit 1 to 7 and whitespace or a comment: the whole Netpbm family, whose
// variants the reader tells apart.
bool has_ppm_signature(FileBytes file);
ReadError read_ppm_info(FileBytes file, ImageInfo& info);
ReadError read_ppm(FileBytes file, Image& image);
WriteError write_ppm(const ImageLevel& level, const char* path);

// True when the file opens with "#?RADIANCE" or "#?RGBE".
bool has_hdr_signature(FileBytes file);
ReadError read_hdr_info(FileBytes file, ImageInfo& info);
ReadError read_hdr(FileBytes file, Image& image);
WriteError write_hdr(const ImageLevel& level, const char* path);

// True when the file opens with "PF" or "Pf" and whitespace, or "PF4" and whitespace.
bool has_pfm_signature(FileBytes file);
ReadError read_pfm_info(FileBytes file, ImageInfo& info);
ReadError read_pfm(FileBytes file, Image& image);
WriteError write_pfm(const ImageLevel& level, const char* path);

}  // namespace imagecodec
