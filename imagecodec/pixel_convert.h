#pragma once
// The one pixel conversion module: every format is loaded into and stored
// from one wide form, rows of float RGBA, so that N formats need 2N
// converters. Pairs that are common on the texture path (the 8-bit RGB
// orders around A8R8G8B8, DXTn to and from A8R8G8B8, identical formats)
// skip the wide form.
//
// Stores into 8-bit and smaller channels clamp to [0, 1] and round to the
// nearest step. Grey formats (L8, A8L8 and R32F) load as r = g = b and
// store the Rec. 709 luminance, so grey survives a trip through colour.
// DXT2 and DXT4 are read and written as DXT3 and DXT5 data; the blocks
// themselves are the DXT module's (dxt.h).

#include <cstdint>

#include "imagecodec/image.h"

namespace imagecodec {

struct WidePixel {
  float r, g, b, a;
};

// One row of `pixel_count` pixels of an uncompressed format.
void load_row(D3DFORMAT format, const std::uint8_t* src, std::uint32_t pixel_count, WidePixel* dst);
void store_row(D3DFORMAT format, const WidePixel* src, std::uint32_t pixel_count, std::uint8_t* dst);

// Converts a whole level from one supported format into another (DXTn
// included). Returns false when either format is not supported; `dst`
// then is left empty.
bool convert_level(D3DFORMAT src_format, const ImageLevel& src, D3DFORMAT dst_format, ImageLevel& dst);

// The next smaller mip level of an uncompressed level, mip_side(side, 1)
// a side: each pixel is the mean of a 2x2 box. On a 1-pixel side the one
// row or column stands for both; on an odd side the last row or column
// has no box of its own and is left out.
// Returns false for a block-compressed or unknown format.
bool make_next_mip(D3DFORMAT format, const ImageLevel& src, ImageLevel& dst);

}  // namespace imagecodec
