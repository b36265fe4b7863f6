#pragma once
// Reordering of the four 8-bit channels of every pixel of a 32-bit
// A8R8G8B8 texture, in place, level by level.

#include <cstdint>

#include "platform/d3d.h"

namespace texconv {

enum class ChannelMode { NONE, INVRGB, INVNRM };

// The permutation of one pixel word 0xAARRGGBB. Each is its own inverse.
//   INVRGB: red <-> blue             -> 0xAABBGGRR
//   INVNRM: blue <-> green, red <-> alpha within each 16-bit half -> 0xRRAABBGG
// Kept as designed: INVNRM is not a reversal of all four bytes (which would
// give 0xBBGGRRAA), whatever its usage text says.
inline std::uint32_t reorder_pixel(ChannelMode mode, std::uint32_t p) {
  switch (mode) {
    case ChannelMode::INVRGB:
      return (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
    case ChannelMode::INVNRM:
      return ((p >> 8) & 0x00FF00FFu) | ((p << 8) & 0xFF00FF00u);
    case ChannelMode::NONE:
      break;
  }
  return p;
}

// Permutes the first level_count levels of texture (fewer when the texture
// has fewer). Levels are walked by their own size and pitch; a level that is
// not A8R8G8B8 or cannot be locked is left as it is.
void reorder_channels(IDirect3DTexture9* texture, ChannelMode mode, UINT level_count);

}  // namespace texconv
