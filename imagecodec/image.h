#pragma once
// An image in memory as the file readers deliver it and the file writers
// take it: one or more levels of pixels in one D3DFORMAT, rows tightly
// packed (rows of 4x4 blocks for DXTn).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagecodec/pixel_format.h"
#include "imagecodec/refusal.h"

namespace imagecodec {

// The largest side of an image, in pixels: a Direct3D 9 device's
// MaxTextureWidth and MaxTextureHeight are at most 16384, so no larger
// texture can exist there. Every reader and the header query refuse a file
// that declares more before taking pixel memory or decoding a row; it also
// bounds an image at 2^28 pixels (1 GiB as A8R8G8B8).
inline constexpr std::uint32_t MAX_IMAGE_SIDE = 16384;

struct ImageLevel {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // level_size(format, width, height) bytes
};

struct Image {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  std::vector<ImageLevel> levels;  // level 0 is the full-size image
};

// True for DXT1 to DXT5.
bool is_block_compressed(D3DFORMAT format);
// Bytes per pixel of an uncompressed format, 0 for DXTn and unknown formats.
std::uint32_t bytes_per_pixel(D3DFORMAT format);
// Bytes per 4x4 block of a DXTn format (8 or 16), 0 for others.
std::uint32_t bytes_per_block(D3DFORMAT format);
// True for the formats that textures and files can hold here.
bool is_supported_format(D3DFORMAT format);
// Bytes of one row (one row of blocks for DXTn) and of a whole level.
std::size_t row_pitch(D3DFORMAT format, std::uint32_t width);
std::size_t level_size(D3DFORMAT format, std::uint32_t width, std::uint32_t height);
// ZERO_SIZE or SIDE_TOO_LARGE for sides that no image here may have.
ReadError check_dimensions(std::uint32_t width, std::uint32_t height);
// False for a zero side or a side above MAX_IMAGE_SIDE.
inline bool dimensions_acceptable(std::uint32_t width, std::uint32_t height) {
  return check_dimensions(width, height) == ReadError::NONE;
}
// Size of level j of a width x height image: max(1, side >> j).
inline std::uint32_t mip_side(std::uint32_t side, std::uint32_t level) {
  std::uint32_t s = level < 32 ? side >> level : 0;
  return s == 0 ? 1 : s;
}
// Number of levels of a full mip chain down to 1x1.
std::uint32_t full_mip_count(std::uint32_t width, std::uint32_t height);
// True when the level's sides are acceptable and its pixels are exactly the
// bytes that its sides and `format` call for: what a writer checks first.
bool is_whole_level(const ImageLevel& level, D3DFORMAT format);
// Makes `level` the image's only level, in `format`: how every reader of a
// single-level file hands over its pixels, and only once they are complete.
void set_single_level(Image& image, D3DFORMAT format, ImageLevel&& level);

}  // namespace imagecodec
