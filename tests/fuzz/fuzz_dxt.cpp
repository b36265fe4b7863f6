// The DXT encoder on arbitrary blocks. The input gives, in this order (a
// short input reads as zeros past its end):
//   1 byte    the format: DXT1, DXT3, DXT5 (the byte modulo 3)
//   2 bytes   the mask of the pixels that take part
//   64 bytes  16 RGBA pixels, encoded afresh
//   16 bytes  a DXT block, whose decoded pixels must come back exactly
//   2 bytes   width and height (1 to 32) of a level tiled with the rest
// Any of these aborts: a fresh block whose DXT1 pixels do not follow the
// alpha rule (below 128 transparent black, else opaque), or that decodes
// worse than twice libsquish's cluster fit plus one per pixel; a decoded
// block, or one colour of it, that does not come back exactly; a level
// whose bytes differ between one thread and three.

#include <squish.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imagecodec/dxt.h"
#include "imagecodec/image.h"

using namespace imagecodec;

namespace {

constexpr D3DFORMAT FORMATS[] = {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5};

void fail(const char* what, D3DFORMAT format) {
  std::fprintf(stderr, "%s (format %u)\n", what, static_cast<unsigned>(format));
  std::abort();
}

bool in_mask(int mask, int i) { return (mask & (1 << i)) != 0; }

std::uint32_t squared_error(const std::uint8_t* rgba, int mask, const std::uint8_t* block, D3DFORMAT format) {
  std::uint8_t decoded[64];
  decompress_dxt_block(block, format, decoded);
  std::uint32_t error = 0;
  for (int i = 0; i < 16; ++i)
    for (int c = 0; in_mask(mask, i) && c < 4; ++c) {
      const int d = int(rgba[4 * i + c]) - int(decoded[4 * i + c]);
      error += static_cast<std::uint32_t>(d * d);
    }
  return error;
}

void check_fresh(const std::uint8_t* rgba, int mask, D3DFORMAT format) {
  std::uint8_t block[16], reference[16], decoded[64];
  compress_dxt_block(rgba, mask, format, block);
  decompress_dxt_block(block, format, decoded);
  if (format == D3DFMT_DXT1) {
    for (int i = 0; i < 16; ++i) {
      if (!in_mask(mask, i)) continue;
      const std::uint8_t* out = decoded + 4 * i;
      const bool transparent = rgba[4 * i + 3] < 128;
      if (transparent ? (out[0] | out[1] | out[2] | out[3]) != 0 : out[3] != 255) fail("DXT1 alpha rule broken", format);
    }
  }
  const int flags = (format == D3DFMT_DXT1 ? squish::kDxt1 : format == D3DFMT_DXT3 ? squish::kDxt3 : squish::kDxt5) |
                    squish::kColourClusterFit;
  squish::CompressMasked(rgba, mask, reference, flags);
  const auto pixels = static_cast<std::uint32_t>(std::popcount(static_cast<unsigned>(mask)));
  if (squared_error(rgba, mask, block, format) > 2 * squared_error(rgba, mask, reference, format) + pixels)
    fail("far worse than cluster fit", format);
}

void check_exact(const std::uint8_t* rgba, int mask, D3DFORMAT format, const char* what) {
  std::uint8_t block[16], decoded[64];
  compress_dxt_block(rgba, mask, format, block);
  decompress_dxt_block(block, format, decoded);
  for (int i = 0; i < 16; ++i) {
    if (!in_mask(mask, i)) continue;
    const bool transparent = format == D3DFMT_DXT1 && rgba[4 * i + 3] == 0;
    if (transparent ? decoded[4 * i + 3] != 0 : std::memcmp(decoded + 4 * i, rgba + 4 * i, 3) != 0)
      fail(what, format);
  }
}

void check_threads(const std::uint8_t* tile, std::size_t tile_size, std::uint32_t width, std::uint32_t height,
                   D3DFORMAT format) {
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = tile[i % tile_size];
  std::vector<std::uint8_t> one(level_size(format, width, height)), three(one.size());
  compress_dxt_level(pixels.data(), D3DFMT_A8R8G8B8, width, height, format, one.data(), 1);
  compress_dxt_level(pixels.data(), D3DFMT_A8R8G8B8, width, height, format, three.data(), 3);
  if (one != three) fail("bytes depend on the thread count", format);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t head[85] = {};
  std::memcpy(head, data, size < sizeof head ? size : sizeof head);
  const D3DFORMAT format = FORMATS[head[0] % 3];
  const int mask = head[1] | head[2] << 8;
  const std::uint8_t* fresh = head + 3;
  const std::uint8_t* source_block = head + 67;

  check_fresh(fresh, mask, format);

  std::uint8_t decoded[64];
  decompress_dxt_block(source_block, format, decoded);
  check_exact(decoded, mask, format, "a block that a palette holds did not come back");
  for (int i = 1; i < 16; ++i) std::memcpy(decoded + 4 * i, decoded, 4);
  check_exact(decoded, mask, format, "one colour of a palette did not come back");

  const std::uint32_t width = 1 + head[83] % 32, height = 1 + head[84] % 32;
  if (size > sizeof head) check_threads(data + sizeof head, size - sizeof head, width, height, format);
  else check_threads(fresh, 64, width, height, format);
  return 0;
}
