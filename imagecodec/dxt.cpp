#include "imagecodec/dxt.h"

#include <squish.h>

#include <cstring>

#include "imagecodec/image.h"

namespace imagecodec {

// The block loops are ours rather than squish's CompressImage and
// DecompressImage: those run under OpenMP, whose worker threads spin on a
// shared machine and cost more CPU than they save, and the tools are
// single-threaded. Looping here also lets pixels be gathered and scattered
// straight from and to either 32-bit byte order.

namespace {

int squish_flags(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_DXT1:
      return squish::kDxt1;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
      return squish::kDxt3;
    default:
      return squish::kDxt5;
  }
}

// Cluster fit orders the pixels along one axis and may give a pixel an
// index whose colour, as decoders round it, is not the nearest one; on
// pixels that were themselves decoded from DXTn (the recompress pass) that
// costs exactness. Keeping the endpoints and picking each pixel's nearest
// decoded palette colour can only lower the error. DXT1 blocks in their
// three-colour mode (transparency) are left as they are.
void refine_colour_indices(const std::uint8_t* rgba, int mask, std::uint8_t* colour_block, bool is_dxt1) {
  const std::uint32_t c0 = colour_block[0] | colour_block[1] << 8;
  const std::uint32_t c1 = colour_block[2] | colour_block[3] << 8;
  if (is_dxt1 && c0 <= c1) return;
  int palette[4][3];
  for (int e = 0; e < 2; ++e) {
    std::uint32_t c = e == 0 ? c0 : c1;
    std::uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    palette[e][0] = static_cast<int>(r << 3 | r >> 2);
    palette[e][1] = static_cast<int>(g << 2 | g >> 4);
    palette[e][2] = static_cast<int>(b << 3 | b >> 2);
  }
  for (int k = 0; k < 3; ++k) {
    palette[2][k] = (2 * palette[0][k] + palette[1][k]) / 3;
    palette[3][k] = (palette[0][k] + 2 * palette[1][k]) / 3;
  }
  std::uint32_t indices = static_cast<std::uint32_t>(colour_block[4]) | colour_block[5] << 8 | colour_block[6] << 16 |
                          static_cast<std::uint32_t>(colour_block[7]) << 24;
  for (int i = 0; i < 16; ++i) {
    if ((mask & (1 << i)) == 0) continue;
    std::uint32_t current = (indices >> (2 * i)) & 3;
    int best_error = 0;
    for (int k = 0; k < 3; ++k) {
      int d = rgba[4 * i + k] - palette[current][k];
      best_error += d * d;
    }
    for (std::uint32_t candidate = 0; candidate < 4 && best_error > 0; ++candidate) {
      int error = 0;
      for (int k = 0; k < 3; ++k) {
        int d = rgba[4 * i + k] - palette[candidate][k];
        error += d * d;
      }
      if (error < best_error) {
        best_error = error;
        current = candidate;
      }
    }
    indices = (indices & ~(3u << (2 * i))) | current << (2 * i);
  }
  for (int k = 0; k < 4; ++k) colour_block[4 + k] = static_cast<std::uint8_t>(indices >> (8 * k));
}

// Squared error, over the pixels in `mask`, of a block against its 16
// RGBA source pixels.
std::uint32_t block_error(const std::uint8_t* rgba, int mask, const std::uint8_t* block, int flags) {
  std::uint8_t decoded[64];
  squish::Decompress(decoded, block, flags);
  std::uint32_t error = 0;
  for (int i = 0; i < 16; ++i) {
    if ((mask & (1 << i)) == 0) continue;
    for (int c = 0; c < 4; ++c) {
      int d = int(rgba[4 * i + c]) - int(decoded[4 * i + c]);
      error += static_cast<std::uint32_t>(d * d);
    }
  }
  return error;
}

}  // namespace

void compress_dxt_level(const std::uint8_t* pixels, D3DFORMAT pixels_format, std::uint32_t width,
                        std::uint32_t height, D3DFORMAT block_format, std::uint8_t* blocks) {
  const int flags = squish_flags(block_format);
  const int cluster_flags = flags | squish::kColourClusterFit;
  const int iterative_flags = flags | squish::kColourIterativeClusterFit;
  const bool is_dxt1 = block_format == D3DFMT_DXT1;
  const std::uint32_t colour_offset = is_dxt1 ? 0 : 8;
  const std::uint32_t block_bytes = bytes_per_block(block_format);
  const bool swap_red_blue = pixels_format == D3DFMT_A8R8G8B8;  // squish wants RGBA
  std::uint8_t rgba[64];
  for (std::uint32_t by = 0; by < height; by += 4) {
    for (std::uint32_t bx = 0; bx < width; bx += 4, blocks += block_bytes) {
      int mask = 0;
      for (std::uint32_t py = 0; py < 4; ++py) {
        for (std::uint32_t px = 0; px < 4; ++px) {
          std::uint32_t x = bx + px, y = by + py;
          std::uint8_t* out = rgba + 4 * (4 * py + px);
          if (x >= width || y >= height) {
            out[0] = out[1] = out[2] = out[3] = 0;
            continue;
          }
          const std::uint8_t* in = pixels + (std::size_t{y} * width + x) * 4;
          out[0] = in[swap_red_blue ? 2 : 0];
          out[1] = in[1];
          out[2] = in[swap_red_blue ? 0 : 2];
          out[3] = in[3];
          mask |= 1 << (4 * py + px);
        }
      }
      squish::CompressMasked(rgba, mask, blocks, cluster_flags);
      refine_colour_indices(rgba, mask, blocks + colour_offset, is_dxt1);
      std::uint32_t error = block_error(rgba, mask, blocks, flags);
      if (error != 0) {
        std::uint8_t second[16];
        squish::CompressMasked(rgba, mask, second, iterative_flags);
        refine_colour_indices(rgba, mask, second + colour_offset, is_dxt1);
        if (block_error(rgba, mask, second, flags) < error) std::memcpy(blocks, second, block_bytes);
      }
    }
  }
}

void decompress_dxt_level(D3DFORMAT block_format, const std::uint8_t* blocks, std::uint32_t width,
                          std::uint32_t height, D3DFORMAT pixels_format, std::uint8_t* pixels) {
  const int flags = squish_flags(block_format);
  const std::uint32_t block_bytes = bytes_per_block(block_format);
  const bool swap_red_blue = pixels_format == D3DFMT_A8R8G8B8;
  const std::uint8_t* block = blocks;
  std::uint8_t rgba[64];
  for (std::uint32_t by = 0; by < height; by += 4) {
    for (std::uint32_t bx = 0; bx < width; bx += 4, block += block_bytes) {
      squish::Decompress(rgba, block, flags);
      for (std::uint32_t py = 0; py < 4 && by + py < height; ++py) {
        for (std::uint32_t px = 0; px < 4 && bx + px < width; ++px) {
          const std::uint8_t* in = rgba + 4 * (4 * py + px);
          std::uint8_t* out = pixels + (std::size_t{by + py} * width + bx + px) * 4;
          out[0] = in[swap_red_blue ? 2 : 0];
          out[1] = in[1];
          out[2] = in[swap_red_blue ? 0 : 2];
          out[3] = in[3];
        }
      }
    }
  }
}

}  // namespace imagecodec
