#pragma once
// The 18-byte header that opens every TGA file, named once for both TGA
// writers (the image codec library's and tinctor's own) and the reader.
// All multi-byte fields are little-endian.
//
//   offset  size  field
//   0       1     identification field length
//   1       1     colour map type (0 none, 1 present)
//   2       1     image type
//   3       2     colour map: first entry index
//   5       2     colour map: length
//   7       1     colour map: entry size in bits
//   8       2     X origin
//   10      2     Y origin
//   12      2     width
//   14      2     height
//   16      1     pixel depth in bits
//   17      1     image descriptor

#include <cstddef>
#include <cstdint>

#include "common/little_endian.h"

namespace common {

inline constexpr std::size_t TGA_HEADER_SIZE = 18;

// Image types; the run-length encoded form of each is the type plus 8.
inline constexpr std::uint8_t TGA_TYPE_COLOUR_MAPPED = 1;
inline constexpr std::uint8_t TGA_TYPE_TRUE_COLOUR = 2;
inline constexpr std::uint8_t TGA_TYPE_GREY = 3;
inline constexpr std::uint8_t TGA_TYPE_RUN_LENGTH = 8;
// Huffman-coded colour-mapped types, long dead.
inline constexpr std::uint8_t TGA_TYPE_HUFFMAN_FIRST = 32;
inline constexpr std::uint8_t TGA_TYPE_HUFFMAN_LAST = 33;

// Image descriptor bits.
inline constexpr std::uint8_t TGA_DESCRIPTOR_ALPHA_BITS = 0x0F;
inline constexpr std::uint8_t TGA_DESCRIPTOR_RIGHT_TO_LEFT = 0x10;
inline constexpr std::uint8_t TGA_DESCRIPTOR_TOP_DOWN = 0x20;
inline constexpr std::uint8_t TGA_DESCRIPTOR_INTERLEAVING = 0xC0;

// The header of an uncompressed true-colour image with no identification
// field and no colour map. The sides keep their low 16 bits, all the field
// holds.
inline void store_tga_true_colour_header(std::uint8_t (&header)[TGA_HEADER_SIZE], std::uint32_t width,
                                         std::uint32_t height, std::uint8_t pixel_bits, std::uint8_t descriptor) {
  for (std::uint8_t& byte : header) byte = 0;
  header[2] = TGA_TYPE_TRUE_COLOUR;
  store_u16(header + 12, static_cast<std::uint16_t>(width));
  store_u16(header + 14, static_cast<std::uint16_t>(height));
  header[16] = pixel_bits;
  header[17] = descriptor;
}

}  // namespace common
