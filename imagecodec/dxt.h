#pragma once
// DXT1 to DXT5 blocks: compression and decompression of whole levels and of
// single 4x4 blocks. The conversion module calls the level operations for
// every level that meets a block format; nothing else includes the DXT
// library. DXT2 and DXT4 are handled as DXT3 and DXT5 data.
//
// Every block is encoded on its own, so a level's bytes are the same
// whatever the number of threads that encode it.

#include <cstdint>

#include "imagecodec/pixel_format.h"

namespace imagecodec {

// Levels with fewer blocks than this for each thread are not worth a thread.
inline constexpr std::uint32_t MIN_DXT_BLOCKS_PER_THREAD = 2048;
// Threads for one level, at most (the calling thread included).
inline constexpr unsigned MAX_DXT_THREADS = 8;

// The number of threads that pay for a width x height level: one per core,
// at most MAX_DXT_THREADS, and one for every MIN_DXT_BLOCKS_PER_THREAD
// blocks, at least one.
unsigned dxt_thread_count(std::uint32_t width, std::uint32_t height);

// Compresses a width x height level of 32-bit pixels, tightly packed in
// A8R8G8B8 or A8B8G8R8 byte order (`pixels_format`), into `blocks`:
// bytes_per_block(block_format) bytes for each 4x4 block, rows of blocks
// top to bottom. Pixels of edge blocks that fall outside the level are
// left out of the fit. `thread_count` 0 takes dxt_thread_count's choice.
void compress_dxt_level(const std::uint8_t* pixels, D3DFORMAT pixels_format, std::uint32_t width,
                        std::uint32_t height, D3DFORMAT block_format, std::uint8_t* blocks,
                        unsigned thread_count = 0);

// How a decoder computes the palette entries between a block's end points.
// libsquish and D3DX truncate ((2 * c0 + c1) / 3); graphics hardware, and
// so what a game shows, takes the nearest level. The two differ by at most
// one step of 255 in an entry that lies between the end points.
enum class DxtInterpolation {
  TRUNCATED,
  ROUNDED,
};

// Writes the width x height pixels of a DXTn level into `pixels`, tightly
// packed in A8R8G8B8 or A8B8G8R8 byte order (`pixels_format`).
void decompress_dxt_level(D3DFORMAT block_format, const std::uint8_t* blocks, std::uint32_t width,
                          std::uint32_t height, D3DFORMAT pixels_format, std::uint8_t* pixels,
                          unsigned thread_count = 0, DxtInterpolation interpolation = DxtInterpolation::TRUNCATED);

// How hard the colour fit of a block of fresh colours tries. THOROUGH, what
// every level operation uses, refines six starts and the best of them for
// up to eight rounds. QUICK refines two starts (the colours' whole extent
// along their principal axis, and a flat start) for two rounds, in about a
// third of the time: for callers that choose the indices again themselves,
// by a measure of their own (the bump map encoder's correction texture).
enum class DxtEffort {
  THOROUGH,
  QUICK,
};

// One block: `rgba` holds its 16 pixels row by row, 4 bytes each in red,
// green, blue, alpha order; bit i of `mask` (pixel i = 4 * row + column)
// says whether pixel i takes part. `block` receives
// bytes_per_block(block_format) bytes. In DXT1, pixels of alpha below 128
// become transparent black and the others opaque.
void compress_dxt_block(const std::uint8_t* rgba, int mask, D3DFORMAT block_format, std::uint8_t* block,
                        DxtEffort effort = DxtEffort::THOROUGH);
void decompress_dxt_block(const std::uint8_t* block, D3DFORMAT block_format, std::uint8_t* rgba,
                          DxtInterpolation interpolation = DxtInterpolation::TRUNCATED);

}  // namespace imagecodec
