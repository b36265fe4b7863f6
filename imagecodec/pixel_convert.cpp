/*
 * Converts pixels between formats and builds mip levels by averaging. load_row and store_row meet
 * in WidePixel, a float form with red, green, blue and alpha, so a format needs one loader and one
 * storer instead of a routine per pair. convert_level takes shorter paths where it can: a plain
 * copy, a byte shuffle, or the DXT module working directly on 32-bit pixels. Both level functions
 * reset dst before they look at src, so the two must be different objects, and a false return
 * leaves dst empty.
 */
#include "imagecodec/pixel_convert.h"

#include <cstring>
#include <vector>

#include "common/little_endian.h"
#include "imagecodec/dxt.h"

namespace imagecodec {

namespace {

// The weights sum to 1, so a grey pixel keeps its value when it is reduced to one channel, and
// white still stores as 255.
constexpr float LUMA_R = 0.2126f;
constexpr float LUMA_G = 0.7152f;
constexpr float LUMA_B = 0.0722f;

// NaN falls to 0 as well, so a damaged float file cannot give an
// out-of-range integer.
inline float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// `steps` is the largest code of the field. Adding 0.5 before the truncation rounds to nearest:
// 0.5 in 31 steps gives 15.5 + 0.5 = 16. Clamping first holds the result within 0 to steps, so
// store_row can shift fields together without one spilling into its neighbour.
inline std::uint32_t quantize(float v, float steps) {
  return static_cast<std::uint32_t>(clamp01(v) * steps + 0.5f);
}

inline std::uint8_t to_u8(float v) { return static_cast<std::uint8_t>(quantize(v, 255.0f)); }

// The result is not clamped here: to_u8 does that for the 8-bit formats, while R32F keeps values
// outside 0 to 1.
inline float luminance(const WidePixel& p) { return LUMA_R * p.r + LUMA_G * p.g + LUMA_B * p.b; }

constexpr float INV255 = 1.0f / 255.0f;

// Byte orders of the 8-bit RGB formats in memory, as offsets of blue,
// green, red and alpha (alpha -1: none, reads as opaque).
struct ByteOrder {
  // `size` is the bytes per pixel, 3 or 4. Test `a` for -1 before using it as an index.
  int b, g, r, a, size;
};

// Format names run from the high bits down while memory is little-endian, so A8R8G8B8 lies as B,
// G, R, A and blue has offset 0. On false `order` is left unset, and callers use the result to
// choose between byte access and the wide form.
bool byte_order_of(D3DFORMAT format, ByteOrder& order) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
      order = {0, 1, 2, 3, 4};
      return true;
    case D3DFMT_X8R8G8B8:
      order = {0, 1, 2, -1, 4};
      return true;
    case D3DFMT_A8B8G8R8:
      order = {2, 1, 0, 3, 4};
      return true;
    case D3DFMT_X8B8G8R8:
      order = {2, 1, 0, -1, 4};
      return true;
    case D3DFMT_R8G8B8:
      order = {0, 1, 2, -1, 3};
      return true;
    default:
      return false;
  }
}

// True for the two byte orders that the DXT module reads and writes.
bool is_block_partner(D3DFORMAT format) { return format == D3DFMT_A8R8G8B8 || format == D3DFMT_A8B8G8R8; }

// Shuffles bytes between two of the 8-bit RGB orders without the wide form.
void shuffle_bytes(const ByteOrder& from, const std::uint8_t* src, const ByteOrder& to, std::uint8_t* dst,
                   std::size_t pixel_count) {
  for (std::size_t i = 0; i < pixel_count; ++i, src += from.size, dst += to.size) {
    std::uint8_t b = src[from.b], g = src[from.g], r = src[from.r];
    std::uint8_t a = from.a >= 0 ? src[from.a] : 0xFF;
    dst[to.b] = b;
    dst[to.g] = g;
    dst[to.r] = r;
    // The X byte of X8R8G8B8 and X8B8G8R8 is written as 0xFF, as an
    // opaque alpha, so that the level reads the same either way.
    if (to.size == 4) dst[3] = to.a >= 0 ? a : 0xFF;
  }
}

}  // namespace

// Reads pixel_count pixels into dst, which must have room for them. Integer channels are divided
// by their largest code to span 0 to 1; a format without alpha reads as opaque.
void load_row(D3DFORMAT format, const std::uint8_t* src, std::uint32_t pixel_count, WidePixel* dst) {
  ByteOrder order;
  if (byte_order_of(format, order)) {
    for (std::uint32_t i = 0; i < pixel_count; ++i, src += order.size) {
      dst[i] = {src[order.r] * INV255, src[order.g] * INV255, src[order.b] * INV255,
                order.a >= 0 ? src[order.a] * INV255 : 1.0f};
    }
    return;
  }
  switch (format) {
    case D3DFMT_R5G6B5:
      for (std::uint32_t i = 0; i < pixel_count; ++i, src += 2) {
        // Green has six bits, hence the divisor 63 beside 31. For example, 0xF800 has all five red
        // bits set and loads as pure red.
        std::uint32_t v = common::load_u16(src);
        dst[i] = {((v >> 11) & 31) / 31.0f, ((v >> 5) & 63) / 63.0f, (v & 31) / 31.0f, 1.0f};
      }
      break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
      bool has_alpha = format == D3DFMT_A1R5G5B5;
      for (std::uint32_t i = 0; i < pixel_count; ++i, src += 2) {
        std::uint32_t v = common::load_u16(src);
        dst[i] = {((v >> 10) & 31) / 31.0f, ((v >> 5) & 31) / 31.0f, (v & 31) / 31.0f,
                  has_alpha ? static_cast<float>(v >> 15) : 1.0f};
      }
      break;
    }
    case D3DFMT_A4R4G4B4:
      for (std::uint32_t i = 0; i < pixel_count; ++i, src += 2) {
        std::uint32_t v = common::load_u16(src);
        // Alpha sits in the top four bits, so it needs no mask after the shift: 0x8F00 gives alpha
        // 8/15 and red 15/15.
        dst[i] = {((v >> 8) & 15) / 15.0f, ((v >> 4) & 15) / 15.0f, (v & 15) / 15.0f, (v >> 12) / 15.0f};
      }
      break;
    case D3DFMT_A8:
      // There is no colour to read, so it becomes black; converting A8 to L8 therefore gives 0
      // throughout.
      for (std::uint32_t i = 0; i < pixel_count; ++i) dst[i] = {0.0f, 0.0f, 0.0f, src[i] * INV255};
      break;
    case D3DFMT_L8:
      for (std::uint32_t i = 0; i < pixel_count; ++i) {
        float l = src[i] * INV255;
        dst[i] = {l, l, l, 1.0f};
      }
      break;
    case D3DFMT_A8L8:
      for (std::uint32_t i = 0; i < pixel_count; ++i, src += 2) {
        float l = src[0] * INV255;
        dst[i] = {l, l, l, src[1] * INV255};
      }
      break;
    case D3DFMT_R32F:
      for (std::uint32_t i = 0; i < pixel_count; ++i, src += 4) {
        float l;
        // Copied bytewise because src is a byte pointer with no promise of float alignment. The
        // value is taken as it is, including negatives and values above 1.
        std::memcpy(&l, src, 4);
        dst[i] = {l, l, l, 1.0f};
      }
      break;
    case D3DFMT_A32B32G32R32F:
      // Relies on WidePixel having exactly this format's layout: floats r, g, b, a in that order,
      // 16 bytes in all. Adding or reordering its fields would break this copy and the one in
      // store_row.
      std::memcpy(dst, src, std::size_t{pixel_count} * sizeof(WidePixel));
      break;
    default:
      // Any other format gives opaque black without reading src.
      for (std::uint32_t i = 0; i < pixel_count; ++i) dst[i] = {0.0f, 0.0f, 0.0f, 1.0f};
      break;
  }
}

// The inverse of load_row. Integer formats clamp and round, the float formats do neither, and an
// unhandled format leaves dst untouched.
void store_row(D3DFORMAT format, const WidePixel* src, std::uint32_t pixel_count, std::uint8_t* dst) {
  ByteOrder order;
  if (byte_order_of(format, order)) {
    for (std::uint32_t i = 0; i < pixel_count; ++i, dst += order.size) {
      dst[order.b] = to_u8(src[i].b);
      dst[order.g] = to_u8(src[i].g);
      dst[order.r] = to_u8(src[i].r);
      // In a three-byte order, offset 3 would already be the next pixel's blue, so it is written
      // for four-byte orders alone.
      if (order.size == 4) dst[3] = order.a >= 0 ? to_u8(src[i].a) : 0xFF;
    }
    return;
  }
  switch (format) {
    case D3DFMT_R5G6B5:
      for (std::uint32_t i = 0; i < pixel_count; ++i, dst += 2)
        common::store_u16(dst, quantize(src[i].r, 31) << 11 | quantize(src[i].g, 63) << 5 | quantize(src[i].b, 31));
      break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
      bool has_alpha = format == D3DFMT_A1R5G5B5;
      for (std::uint32_t i = 0; i < pixel_count; ++i, dst += 2) {
        // One step makes this a threshold at one half: 0.5 becomes 1 and 0.49 becomes 0. The X bit
        // is written as 1, matching the opaque alpha that load_row reports.
        std::uint32_t a = has_alpha ? quantize(src[i].a, 1) : 1;
        common::store_u16(dst, a << 15 | quantize(src[i].r, 31) << 10 | quantize(src[i].g, 31) << 5 | quantize(src[i].b, 31));
      }
      break;
    }
    case D3DFMT_A4R4G4B4:
      for (std::uint32_t i = 0; i < pixel_count; ++i, dst += 2)
        common::store_u16(dst, quantize(src[i].a, 15) << 12 | quantize(src[i].r, 15) << 8 | quantize(src[i].g, 15) << 4 |
                           quantize(src[i].b, 15));
      break;
    case D3DFMT_A8:
      for (std::uint32_t i = 0; i < pixel_count; ++i) dst[i] = to_u8(src[i].a);
      break;
    case D3DFMT_L8:
      // Colour is weighted, not averaged: pure red gives 0.2126 * 255, which rounds to 54.
      for (std::uint32_t i = 0; i < pixel_count; ++i) dst[i] = to_u8(luminance(src[i]));
      break;
    case D3DFMT_A8L8:
      for (std::uint32_t i = 0; i < pixel_count; ++i, dst += 2) {
        dst[0] = to_u8(luminance(src[i]));
        dst[1] = to_u8(src[i].a);
      }
      break;
    case D3DFMT_R32F:
      for (std::uint32_t i = 0; i < pixel_count; ++i, dst += 4) {
        float l = luminance(src[i]);
        std::memcpy(dst, &l, 4);
      }
      break;
    case D3DFMT_A32B32G32R32F:
      std::memcpy(dst, src, std::size_t{pixel_count} * sizeof(WidePixel));
      break;
    default:
      break;
  }
}

namespace {

// Uncompressed to uncompressed, through the wide form one row at a time
// unless both are 8-bit RGB orders.
void convert_uncompressed(D3DFORMAT src_format, const std::uint8_t* src, D3DFORMAT dst_format, std::uint8_t* dst,
                          std::uint32_t width, std::uint32_t height) {
  ByteOrder from, to;
  // `to` is filled only if the first test passes, so neither order may be used outside this
  // branch.
  if (byte_order_of(src_format, from) && byte_order_of(dst_format, to)) {
    // Rows are tightly packed, so the whole level can be treated as one run of pixels.
    shuffle_bytes(from, src, to, dst, std::size_t{width} * height);
    return;
  }
  std::vector<WidePixel> row(width);
  std::size_t src_pitch = row_pitch(src_format, width);
  std::size_t dst_pitch = row_pitch(dst_format, width);
  for (std::uint32_t y = 0; y < height; ++y) {
    load_row(src_format, src + y * src_pitch, width, row.data());
    store_row(dst_format, row.data(), width, dst + y * dst_pitch);
  }
}

}  // namespace

bool convert_level(D3DFORMAT src_format, const ImageLevel& src, D3DFORMAT dst_format, ImageLevel& dst) {
  dst = ImageLevel{};
  if (!is_supported_format(src_format) || !is_supported_format(dst_format)) return false;
  // The loops and the DXT calls below work from the sides alone and never look at the buffer's
  // length, so this check must come before them.
  if (src.pixels.size() != level_size(src_format, src.width, src.height)) return false;
  dst.width = src.width;
  dst.height = src.height;
  // Also keeps DXT data bit for bit, where decoding and compressing again would lose detail.
  if (src_format == dst_format) {
    dst.pixels = src.pixels;
    return true;
  }
  dst.pixels.resize(level_size(dst_format, src.width, src.height));

  // Block formats meet the others in 8-bit form, in whichever 32-bit byte
  // order is at hand.
  const std::uint8_t* pixels = src.pixels.data();
  // `pixels` and `pixels_format` describe the current form of the source and must change together.
  // The vectors that own converted bytes have to outlive the pointer's use.
  D3DFORMAT pixels_format = src_format;
  std::vector<std::uint8_t> decoded;
  if (is_block_compressed(src_format)) {
    // The decoder can write either of these orders straight into dst, so no intermediate buffer is
    // needed.
    if (is_block_partner(dst_format)) {
      decompress_dxt_level(src_format, src.pixels.data(), src.width, src.height, dst_format, dst.pixels.data());
      return true;
    }
    decoded.resize(std::size_t{src.width} * src.height * 4);
    decompress_dxt_level(src_format, src.pixels.data(), src.width, src.height, D3DFMT_A8R8G8B8, decoded.data());
    pixels = decoded.data();
    pixels_format = D3DFMT_A8R8G8B8;
  }
  if (is_block_compressed(dst_format)) {
    std::vector<std::uint8_t> argb;
    // A DXT source has already been decoded to A8R8G8B8 and skips this step, as do sources in
    // either partner order. X8R8G8B8 does go through it, and the shuffle sets its X byte to 0xFF,
    // so the compressor receives opaque alpha instead of whatever that byte held.
    if (!is_block_partner(pixels_format)) {
      argb.resize(std::size_t{src.width} * src.height * 4);
      convert_uncompressed(pixels_format, pixels, D3DFMT_A8R8G8B8, argb.data(), src.width, src.height);
      pixels = argb.data();
      pixels_format = D3DFMT_A8R8G8B8;
    }
    compress_dxt_level(pixels, pixels_format, src.width, src.height, dst_format, dst.pixels.data());
    return true;
  }
  if (pixels_format == dst_format) {
    std::memcpy(dst.pixels.data(), pixels, dst.pixels.size());
    return true;
  }
  // A DXT source arrives here as A8R8G8B8: DXT1 to R5G6B5 is a decode followed by this row-by-row
  // conversion.
  convert_uncompressed(pixels_format, pixels, dst_format, dst.pixels.data(), src.width, src.height);
  return true;
}

// Halves a level with a 2x2 box filter. Block formats are refused because the box needs individual
// pixels.
bool make_next_mip(D3DFORMAT format, const ImageLevel& src, ImageLevel& dst) {
  dst = ImageLevel{};
  if (is_block_compressed(format) || !is_supported_format(format)) return false;
  if (src.pixels.size() != level_size(format, src.width, src.height)) return false;
  // Halving rounds down, so an odd side loses its last column or row: a width of 5 gives 2, read
  // from columns 0 to 3.
  std::uint32_t width = mip_side(src.width, 1), height = mip_side(src.height, 1);
  dst.width = width;
  dst.height = height;
  dst.pixels.resize(level_size(format, width, height));
  // Source columns and rows of the box of destination pixel x: 2x and
  // 2x + 1, or the one there is on a 1-pixel side.
  std::uint32_t x_step = src.width > 1 ? 1 : 0, y_step = src.height > 1 ? 1 : 0;

  // Bytes are averaged position by position, so it does not matter which one is red, and the
  // fourth is averaged too whether it is alpha or X.
  if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8B8G8R8 ||
      format == D3DFMT_X8B8G8R8) {
    // Integer box, rounded to nearest, for the 32-bit orders: exact and
    // without the float trip.
    std::size_t src_pitch = std::size_t{src.width} * 4;
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* row0 = src.pixels.data() + std::size_t{2 * y} * src_pitch;
      // On a level one pixel high y_step is 0 and both pointers name the same row, so its pixels
      // count twice and the average still divides by four.
      const std::uint8_t* row1 = row0 + y_step * src_pitch;
      std::uint8_t* out = dst.pixels.data() + std::size_t{y} * width * 4;
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint8_t* p0 = row0 + std::size_t{2 * x} * 4;
        const std::uint8_t* p1 = row1 + std::size_t{2 * x} * 4;
        // The 2 added before the shift rounds halves up: 10, 10, 11, 11 sum to 42, and 44 >> 2 is
        // 11. Four bytes of 255 give 1022 >> 2 = 255, so the cast loses nothing.
        for (int c = 0; c < 4; ++c)
          out[4 * x + c] = static_cast<std::uint8_t>((p0[c] + p0[c + 4 * x_step] + p1[c] + p1[c + 4 * x_step] + 2) >> 2);
      }
    }
    return true;
  }

  // The remaining formats average in wide form and are quantized once on storing, which avoids
  // separate handling of packed 16-bit fields.
  std::vector<WidePixel> row0(src.width), row1(src.width), out(width);
  std::size_t src_pitch = row_pitch(format, src.width);
  std::size_t dst_pitch = row_pitch(format, width);
  for (std::uint32_t y = 0; y < height; ++y) {
    load_row(format, src.pixels.data() + std::size_t{2 * y} * src_pitch, src.width, row0.data());
    load_row(format, src.pixels.data() + std::size_t{2 * y + y_step} * src_pitch, src.width, row1.data());
    for (std::uint32_t x = 0; x < width; ++x) {
      const WidePixel& a = row0[2 * x];
      const WidePixel& b = row0[2 * x + x_step];
      const WidePixel& c = row1[2 * x];
      const WidePixel& d = row1[2 * x + x_step];
      // Alpha is averaged on its own and does not weight the colours. For L8, A8L8 and R32F the
      // three colours are equal, so the luminance taken by store_row gives their average back.
      out[x] = {(a.r + b.r + c.r + d.r) * 0.25f, (a.g + b.g + c.g + d.g) * 0.25f, (a.b + b.b + c.b + d.b) * 0.25f,
                (a.a + b.a + c.a + d.a) * 0.25f};
    }
    store_row(format, out.data(), width, dst.pixels.data() + y * dst_pitch);
  }
  return true;
}

}  // namespace imagecodec
