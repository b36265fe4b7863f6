#pragma once
// DXT1 to DXT5 blocks: compression and decompression of whole levels. The
// conversion module calls these for every level that meets a block format;
// nothing else includes the DXT library. DXT2 and DXT4 are handled as DXT3
// and DXT5 data.

#include <cstdint>

#include "imagecodec/pixel_format.h"

namespace imagecodec {

// Compresses a width x height level of 32-bit pixels, tightly packed in
// A8R8G8B8 or A8B8G8R8 byte order (`pixels_format`), into `blocks`:
// bytes_per_block(block_format) bytes for each 4x4 block, rows of blocks
// top to bottom. Pixels of edge blocks that fall outside the level are
// left out of the fit.
void compress_dxt_level(const std::uint8_t* pixels, D3DFORMAT pixels_format, std::uint32_t width,
                        std::uint32_t height, D3DFORMAT block_format, std::uint8_t* blocks);

// Writes the width x height pixels of a DXTn level into `pixels`, tightly
// packed in A8R8G8B8 or A8B8G8R8 byte order (`pixels_format`).
void decompress_dxt_level(D3DFORMAT block_format, const std::uint8_t* blocks, std::uint32_t width,
                          std::uint32_t height, D3DFORMAT pixels_format, std::uint8_t* pixels);

}  // namespace imagecodec
