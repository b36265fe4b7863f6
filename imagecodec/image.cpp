/*
 * Derives the byte sizes, size checks and mip counts for pixel levels from a D3DFORMAT and two
 * sides. The per-pixel and per-block sizes each return 0 for formats they do not cover, and the
 * support test, row pitch and level size build on those results, so a new format starts in those
 * switches.
 */
#include "imagecodec/image.h"

#include <utility>

namespace imagecodec {

bool is_block_compressed(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
      return true;
    default:
      return false;
  }
}

std::uint32_t bytes_per_pixel(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8:
    case D3DFMT_L8:
      return 1;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8L8:
      return 2;
    case D3DFMT_R8G8B8:
      return 3;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_R32F:
      return 4;
    case D3DFMT_A32B32G32R32F:
      return 16;
    default:
      return 0;
  }
}

std::uint32_t bytes_per_block(D3DFORMAT format) {
  if (format == D3DFMT_DXT1) return 8;
  return is_block_compressed(format) ? 16 : 0;
}

bool is_supported_format(D3DFORMAT format) {
  return bytes_per_pixel(format) != 0 || is_block_compressed(format);
}

// Partial blocks count as whole ones: a DXT1 row 5 pixels wide takes (5 + 3) / 4 = 2 blocks, 16
// bytes.
std::size_t row_pitch(D3DFORMAT format, std::uint32_t width) {
  if (is_block_compressed(format))
    return std::size_t{(width + 3) / 4} * bytes_per_block(format);
  return std::size_t{width} * bytes_per_pixel(format);
}

std::size_t level_size(D3DFORMAT format, std::uint32_t width, std::uint32_t height) {
  std::size_t rows = is_block_compressed(format) ? (std::size_t{height} + 3) / 4 : height;
  return row_pitch(format, width) * rows;
}

ReadError check_dimensions(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return ReadError::ZERO_SIZE;
  if (width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE) return ReadError::SIDE_TOO_LARGE;
  return ReadError::NONE;
}

// The longer side decides: 256x64 halves eight times to reach 1, giving 9 levels, while mip_side
// holds the shorter side at 1.
std::uint32_t full_mip_count(std::uint32_t width, std::uint32_t height) {
  std::uint32_t side = width > height ? width : height;
  std::uint32_t count = 1;
  while (side > 1) {
    side >>= 1;
    ++count;
  }
  return count;
}

// Sides are tested first, so level_size runs on bounded values.
bool is_whole_level(const ImageLevel& level, D3DFORMAT format) {
  return dimensions_acceptable(level.width, level.height) &&
         level.pixels.size() == level_size(format, level.width, level.height);
}

void set_single_level(Image& image, D3DFORMAT format, ImageLevel&& level) {
  image.format = format;
  image.levels.clear();
  image.levels.push_back(std::move(level));
}

}  // namespace imagecodec
