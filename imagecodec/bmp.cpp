// BMP and DIB files: OS/2 core (12-byte) and Windows info headers of 40,
// 52, 56, 64, 108 and 124 bytes; 1, 4 and 8-bit palettized (plain, RLE4,
// RLE8), 16-bit (555 by default, any masks with BI_BITFIELDS), 24-bit and
// 32-bit (alpha only when a mask names it), bottom-up and top-down.
// A BMP file opens with the 14-byte file header ("BM"); a DIB file is the
// packed bitmap alone: the info header, the masks or the palette, then the
// pixels.
//
// Does not support JPEG or PNG payloads, OS/2 Huffman or RLE24 data, the
// variable-length OS/2 2.x info headers, 2-bit and 64-bit pixels, or colour
// profiles (they are read past). Pixels that RLE data skips take palette
// entry 0.
//
// The writer writes 24-bit BI_RGB when the image is opaque, and otherwise
// 32-bit BI_BITFIELDS with a BITMAPV4HEADER whose alpha mask keeps alpha.

#include <bit>
#include <cstring>
#include <vector>

#include "common/byte_cursor.h"
#include "common/little_endian.h"
#include "imagecodec/formats.h"

namespace imagecodec {

namespace {

constexpr std::uint32_t FILE_HEADER_SIZE = 14;
constexpr std::uint32_t CORE_HEADER_SIZE = 12;
constexpr std::uint32_t INFO_HEADER_SIZE = 40;
constexpr std::uint32_t V4_HEADER_SIZE = 108;

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;
constexpr std::uint32_t BI_BITFIELDS = 3;
constexpr std::uint32_t BI_JPEG = 4;
constexpr std::uint32_t BI_PNG = 5;
constexpr std::uint32_t BI_ALPHABITFIELDS = 6;
constexpr std::uint32_t BI_CMYK = 11;
constexpr std::uint32_t BI_CMYKRLE4 = 13;

// OS/2 2.x info headers may stop after any field from 16 bytes on.
constexpr std::uint32_t OS2_HEADER_MIN_SIZE = 16;
constexpr std::uint32_t OS2_HEADER_MAX_SIZE = 64;

enum class PixelLayout {
  PALETTE,  // 1, 4 or 8-bit indices, uncompressed
  RLE8,
  RLE4,
  RAW,     // rows copied as they are: the file's layout is a D3DFORMAT's
  MASKED,  // 16 or 32-bit words taken apart by arbitrary masks
};

struct Masks {
  std::uint32_t r = 0, g = 0, b = 0, a = 0;
};

struct BmpLayout {
  std::uint32_t width = 0, height = 0;
  bool top_down = false;
  std::uint32_t bit_count = 0;
  PixelLayout layout = PixelLayout::RAW;
  Masks masks;
  FileBytes palette;  // entries of palette_entry_size bytes: blue, green, red[, unused]
  std::uint32_t palette_count = 0;
  std::uint32_t palette_entry_size = 4;
  FileBytes data;  // from the pixel data to the end of the file
  D3DFORMAT format = D3DFMT_UNKNOWN;
  bool packed = false;  // a DIB: no file header
};

struct KnownMasks {
  std::uint32_t bit_count;
  Masks masks;
  D3DFORMAT format;
};

// Mask sets whose rows are already in a D3DFORMAT's layout.
constexpr KnownMasks RAW_MASKS[] = {
    {16, {0xF800, 0x7E0, 0x1F, 0}, D3DFMT_R5G6B5},
    {16, {0x7C00, 0x3E0, 0x1F, 0}, D3DFMT_X1R5G5B5},
    {16, {0x7C00, 0x3E0, 0x1F, 0x8000}, D3DFMT_A1R5G5B5},
    {16, {0xF00, 0xF0, 0xF, 0xF000}, D3DFMT_A4R4G4B4},
    {32, {0xFF0000, 0xFF00, 0xFF, 0}, D3DFMT_X8R8G8B8},
    {32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, D3DFMT_A8R8G8B8},
    {32, {0xFF, 0xFF00, 0xFF0000, 0}, D3DFMT_X8B8G8R8},
    {32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, D3DFMT_A8B8G8R8},
};

std::size_t stride_of(std::uint32_t width, std::uint32_t bit_count) {
  return (std::size_t{width} * bit_count + 31) / 32 * 4;
}

// The reason for a header size that is none of the Windows ones.
bool is_info_header_size(std::uint32_t size) {
  return size == CORE_HEADER_SIZE || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 ||
         size == 124;
}

ReadError refusal_of_header_size(std::uint32_t header_size) {
  if (header_size >= OS2_HEADER_MIN_SIZE && header_size <= OS2_HEADER_MAX_SIZE) return ReadError::UNSUPPORTED_HEADER;
  return ReadError::BAD_HEADER;
}

// The reason for a compression that is not read here.
ReadError refusal_of_compression(std::uint32_t compression) {
  if (compression == BI_JPEG || compression == BI_PNG || (compression >= BI_CMYK && compression <= BI_CMYKRLE4))
    return ReadError::UNSUPPORTED_ENCODING;
  return ReadError::BAD_HEADER;
}

ReadError parse_layout(FileBytes file, BmpLayout& bmp) {
  bmp.packed = !has_bmp_signature(file);
  if (bmp.packed && !has_dib_signature(file)) return ReadError::BAD_SIGNATURE;
  common::ByteCursor cur(file);
  // A DIB has no file header: its pixels follow its masks or palette.
  const std::uint32_t header_start = bmp.packed ? 0 : FILE_HEADER_SIZE;
  std::uint32_t file_size, reserved, data_offset = 0, header_size;
  if (!bmp.packed && (!cur.skip(2) || !cur.read_u32(&file_size) || !cur.read_u32(&reserved) ||
                      !cur.read_u32(&data_offset)))
    return ReadError::TRUNCATED;
  if (!cur.read_u32(&header_size)) return ReadError::TRUNCATED;

  std::int64_t width = 0, height = 0;
  std::uint16_t planes = 0, bit_count = 0;
  std::uint32_t compression = BI_RGB, colours_used = 0;
  bool core = header_size == CORE_HEADER_SIZE;
  if (core) {
    std::uint16_t w, h;
    if (!cur.read_u16(&w) || !cur.read_u16(&h) || !cur.read_u16(&planes) || !cur.read_u16(&bit_count))
      return ReadError::TRUNCATED;
    width = w;
    height = h;
  } else {
    if (header_size != 40 && header_size != 52 && header_size != 56 && header_size != 64 && header_size != 108 &&
        header_size != 124)
      return refusal_of_header_size(header_size);
    std::int32_t w, h;
    std::uint32_t image_size, x_ppm, y_ppm, important;
    if (!cur.read_i32(&w) || !cur.read_i32(&h) || !cur.read_u16(&planes) || !cur.read_u16(&bit_count) ||
        !cur.read_u32(&compression) || !cur.read_u32(&image_size) || !cur.read_u32(&x_ppm) || !cur.read_u32(&y_ppm) ||
        !cur.read_u32(&colours_used) || !cur.read_u32(&important))
      return ReadError::TRUNCATED;
    width = w;
    height = h;
  }
  if (height < 0) {
    bmp.top_down = true;
    height = -height;
  }
  if (width < 0) return ReadError::BAD_HEADER;
  // Both fit 32 bits: the width is not negative and the height at most 2^31.
  ReadError size_error = check_dimensions(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  if (size_error != ReadError::NONE) return size_error;
  bmp.width = static_cast<std::uint32_t>(width);
  bmp.height = static_cast<std::uint32_t>(height);
  bmp.bit_count = bit_count;

  // Masks live in the header from 52 bytes on (alpha from 56), or follow a
  // 40-byte header when the compression asks for them.
  bool masks_given = compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS;
  if (!core && header_size >= 52) {
    if (!cur.read_u32(&bmp.masks.r) || !cur.read_u32(&bmp.masks.g) || !cur.read_u32(&bmp.masks.b))
      return ReadError::TRUNCATED;
    if (header_size >= 56 && !cur.read_u32(&bmp.masks.a)) return ReadError::TRUNCATED;
  }
  if (!cur.seek(header_start + header_size)) return ReadError::TRUNCATED;
  if (header_size == INFO_HEADER_SIZE && masks_given) {
    if (!cur.read_u32(&bmp.masks.r) || !cur.read_u32(&bmp.masks.g) || !cur.read_u32(&bmp.masks.b))
      return ReadError::TRUNCATED;
    if (compression == BI_ALPHABITFIELDS && !cur.read_u32(&bmp.masks.a)) return ReadError::TRUNCATED;
  }

  switch (compression) {
    case BI_RGB:
      if (bit_count == 1 || bit_count == 4 || bit_count == 8) {
        bmp.layout = PixelLayout::PALETTE;
      } else if (bit_count == 16) {
        bmp.masks = {0x7C00, 0x3E0, 0x1F, 0};
      } else if (bit_count == 24) {
        bmp.layout = PixelLayout::RAW;
        bmp.format = D3DFMT_R8G8B8;
      } else if (bit_count == 32) {
        // A later header's alpha mask is honoured even without
        // BI_BITFIELDS: that is how such files mark their alpha.
        bmp.masks = {0xFF0000, 0xFF00, 0xFF, bmp.masks.a == 0xFF000000 ? 0xFF000000 : 0};
      } else {
        // 2 bits (Windows CE) and 64 bits are real, if rare.
        return bit_count == 2 || bit_count == 64 ? ReadError::UNSUPPORTED_PIXEL_FORMAT : ReadError::BAD_HEADER;
      }
      break;
    case BI_RLE8:
      if (bit_count != 8 || bmp.top_down) return ReadError::BAD_HEADER;
      bmp.layout = PixelLayout::RLE8;
      break;
    case BI_RLE4:
      if (bit_count != 4 || bmp.top_down) return ReadError::BAD_HEADER;
      bmp.layout = PixelLayout::RLE4;
      break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
      if (bit_count != 16 && bit_count != 32) return ReadError::BAD_HEADER;
      if (bmp.masks.r == 0 && bmp.masks.g == 0 && bmp.masks.b == 0) return ReadError::BAD_HEADER;
      break;
    default:
      return refusal_of_compression(compression);
  }

  bool palettized = bmp.layout == PixelLayout::PALETTE || bmp.layout == PixelLayout::RLE8 ||
                    bmp.layout == PixelLayout::RLE4;
  if (palettized) {
    std::uint32_t max_entries = 1u << bit_count;
    bmp.palette_count = (colours_used == 0 || colours_used > max_entries) ? max_entries : colours_used;
    bmp.palette_entry_size = core ? 3 : 4;
    // A core header has no count: the palette fills the gap up to the pixels.
    if (core && data_offset > cur.position()) {
      std::size_t gap_entries = (data_offset - cur.position()) / 3;
      if (gap_entries < bmp.palette_count) bmp.palette_count = static_cast<std::uint32_t>(gap_entries);
    }
    std::size_t palette_bytes = std::size_t{bmp.palette_count} * bmp.palette_entry_size;
    if (!cur.read_bytes(palette_bytes, &bmp.palette)) return ReadError::TRUNCATED;
    bmp.format = D3DFMT_R8G8B8;
  } else if (bit_count == 16 || bit_count == 32) {
    bmp.layout = PixelLayout::MASKED;
    for (const KnownMasks& known : RAW_MASKS) {
      if (known.bit_count == bit_count && known.masks.r == bmp.masks.r && known.masks.g == bmp.masks.g &&
          known.masks.b == bmp.masks.b && known.masks.a == bmp.masks.a) {
        bmp.layout = PixelLayout::RAW;
        bmp.format = known.format;
      }
    }
    if (bmp.layout == PixelLayout::MASKED) bmp.format = bmp.masks.a != 0 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  }

  // Some writers leave the offset at 0; the pixels then follow the palette.
  std::size_t pixel_offset = data_offset != 0 ? data_offset : cur.position();
  if (pixel_offset < header_start + header_size) return ReadError::BAD_HEADER;
  if (pixel_offset >= file.size()) return ReadError::TRUNCATED;
  bmp.data = file.subspan(pixel_offset);
  if (bmp.layout != PixelLayout::RLE8 && bmp.layout != PixelLayout::RLE4) {
    // The last row may lack its padding.
    std::size_t needed = stride_of(bmp.width, bit_count) * (bmp.height - 1) +
                         (std::size_t{bmp.width} * bit_count + 7) / 8;
    if (needed > bmp.data.size()) return ReadError::TRUNCATED;
  }
  return ReadError::NONE;
}

// RLE8 and RLE4 data to one index per pixel, rows bottom-up as stored.
ReadError decode_rle(const BmpLayout& bmp, std::vector<std::uint8_t>& indices) {
  bool four_bit = bmp.layout == PixelLayout::RLE4;
  indices.assign(std::size_t{bmp.width} * bmp.height, 0);
  common::ByteCursor cur(bmp.data);
  std::uint32_t x = 0, y = 0;
  auto put = [&](std::uint8_t index) {
    // Runs that overshoot the row are cut at its end.
    if (x < bmp.width && y < bmp.height) indices[std::size_t{y} * bmp.width + x] = index;
    ++x;
  };
  while (y < bmp.height) {
    std::uint8_t count, value;
    if (!cur.read_u8(&count) || !cur.read_u8(&value)) return ReadError::TRUNCATED;
    if (count > 0) {
      for (std::uint32_t i = 0; i < count; ++i)
        put(four_bit ? static_cast<std::uint8_t>(i % 2 == 0 ? value >> 4 : value & 0xF) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return ReadError::NONE;
    } else if (value == 2) {  // delta
      std::uint8_t dx, dy;
      if (!cur.read_u8(&dx) || !cur.read_u8(&dy)) return ReadError::TRUNCATED;
      x += dx;
      y += dy;
    } else {  // absolute run of `value` indices, padded to a 16-bit boundary
      std::size_t bytes = four_bit ? (value + 1u) / 2 : value;
      FileBytes run;
      if (!cur.read_bytes(bytes, &run) || !cur.skip(bytes % 2)) return ReadError::TRUNCATED;
      for (std::uint32_t i = 0; i < value; ++i)
        put(four_bit ? static_cast<std::uint8_t>(i % 2 == 0 ? run[i / 2] >> 4 : run[i / 2] & 0xF) : run[i]);
    }
  }
  return ReadError::NONE;
}

std::uint8_t index_at(const std::uint8_t* row, std::uint32_t x, std::uint32_t bit_count) {
  switch (bit_count) {
    case 1:
      return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4:
      return (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF;
    default:
      return row[x];
  }
}

// Bit position and width of a mask, and its value scaled to 8 bits.
struct MaskChannel {
  std::uint32_t mask = 0, shift = 0;
  std::uint64_t max = 0;
  explicit MaskChannel(std::uint32_t m) : mask(m) {
    if (m != 0) {
      shift = static_cast<std::uint32_t>(std::countr_zero(m));
      max = (std::uint64_t{1} << std::popcount(m)) - 1;
    }
  }
  std::uint8_t extract(std::uint32_t word, std::uint8_t absent) const {
    if (mask == 0) return absent;
    std::uint64_t v = (word & mask) >> shift;
    if (v > max) v = max;  // a mask with gaps
    return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
  }
};

}  // namespace

bool has_bmp_signature(FileBytes file) { return file.size() >= 2 && file[0] == 'B' && file[1] == 'M'; }

bool has_dib_signature(FileBytes file) {
  return file.size() >= 4 && is_info_header_size(common::load_u32(file.data()));
}

ReadError read_bmp_info(FileBytes file, ImageInfo& info) {
  BmpLayout bmp;
  ReadError error = parse_layout(file, bmp);
  if (error != ReadError::NONE) return error;
  info = ImageInfo{bmp.width, bmp.height, 1, bmp.format, bmp.packed ? FileFormat::DIB : FileFormat::BMP};
  return ReadError::NONE;
}

ReadError read_bmp(FileBytes file, Image& image) {
  BmpLayout bmp;
  ReadError error = parse_layout(file, bmp);
  if (error != ReadError::NONE) return error;

  std::vector<std::uint8_t> rle_indices;
  if (bmp.layout == PixelLayout::RLE8 || bmp.layout == PixelLayout::RLE4) {
    error = decode_rle(bmp, rle_indices);
    if (error != ReadError::NONE) return error;
  }

  ImageLevel level;
  level.width = bmp.width;
  level.height = bmp.height;
  level.pixels.resize(level_size(bmp.format, bmp.width, bmp.height));
  std::size_t out_pitch = row_pitch(bmp.format, bmp.width);
  std::size_t stride = stride_of(bmp.width, bmp.bit_count);
  MaskChannel red(bmp.masks.r), green(bmp.masks.g), blue(bmp.masks.b), alpha(bmp.masks.a);

  for (std::uint32_t file_row = 0; file_row < bmp.height; ++file_row) {
    std::uint32_t y = bmp.top_down ? file_row : bmp.height - 1 - file_row;
    std::uint8_t* out = level.pixels.data() + std::size_t{y} * out_pitch;
    const std::uint8_t* in = bmp.data.data() + std::size_t{file_row} * stride;
    switch (bmp.layout) {
      case PixelLayout::RAW:
        std::memcpy(out, in, out_pitch);
        break;
      case PixelLayout::MASKED:
        for (std::uint32_t x = 0; x < bmp.width; ++x, out += 4) {
          std::uint32_t word = bmp.bit_count == 16 ? common::load_u16(in + 2 * x) : common::load_u32(in + 4 * x);
          out[0] = blue.extract(word, 0);
          out[1] = green.extract(word, 0);
          out[2] = red.extract(word, 0);
          out[3] = alpha.extract(word, 0xFF);
        }
        break;
      case PixelLayout::PALETTE:
      case PixelLayout::RLE8:
      case PixelLayout::RLE4: {
        const std::uint8_t* indices = rle_indices.empty() ? nullptr : rle_indices.data() + std::size_t{file_row} * bmp.width;
        for (std::uint32_t x = 0; x < bmp.width; ++x, out += 3) {
          std::uint32_t index = indices != nullptr ? indices[x] : index_at(in, x, bmp.bit_count);
          if (index >= bmp.palette_count) return ReadError::BAD_PIXEL_DATA;
          const std::uint8_t* entry = bmp.palette.data() + std::size_t{index} * bmp.palette_entry_size;
          out[0] = entry[0];
          out[1] = entry[1];
          out[2] = entry[2];
        }
        break;
      }
    }
  }
  set_single_level(image, bmp.format, std::move(level));
  return ReadError::NONE;
}

namespace {

WriteError write_bitmap(const ImageLevel& level, const char* path, bool with_file_header) {
  if (!is_whole_level(level, D3DFMT_A8R8G8B8)) return WriteError::INVALID_IMAGE;
  bool opaque = true;
  for (std::size_t i = 3; i < level.pixels.size() && opaque; i += 4) opaque = level.pixels[i] == 0xFF;

  std::uint32_t bit_count = opaque ? 24 : 32;
  std::uint32_t header_size = opaque ? INFO_HEADER_SIZE : V4_HEADER_SIZE;
  std::size_t stride = stride_of(level.width, bit_count);
  std::uint64_t image_bytes = std::uint64_t{stride} * level.height;
  std::uint64_t file_bytes = FILE_HEADER_SIZE + header_size + image_bytes;
  if (file_bytes > 0xFFFFFFFFu) return WriteError::INVALID_IMAGE;  // beyond what the header's sizes can say

  std::uint8_t header[FILE_HEADER_SIZE + V4_HEADER_SIZE] = {};
  header[0] = 'B';
  header[1] = 'M';
  common::store_u32(header + 2, static_cast<std::uint32_t>(file_bytes));
  common::store_u32(header + 10, FILE_HEADER_SIZE + header_size);
  std::uint8_t* info = header + FILE_HEADER_SIZE;
  common::store_u32(info, header_size);
  common::store_u32(info + 4, level.width);
  common::store_u32(info + 8, level.height);  // positive: bottom-up, which every reader takes
  common::store_u16(info + 12, 1);
  common::store_u16(info + 14, bit_count);
  common::store_u32(info + 16, opaque ? BI_RGB : BI_BITFIELDS);
  common::store_u32(info + 20, static_cast<std::uint32_t>(image_bytes));
  common::store_u32(info + 24, 2835);  // 72 dpi
  common::store_u32(info + 28, 2835);
  if (!opaque) {
    common::store_u32(info + 40, 0xFF0000);
    common::store_u32(info + 44, 0xFF00);
    common::store_u32(info + 48, 0xFF);
    common::store_u32(info + 52, 0xFF000000);
    common::store_u32(info + 56, make_fourcc('B', 'G', 'R', 's'));  // LCS_sRGB
  }
  const std::uint8_t* header_from = with_file_header ? header : info;
  std::size_t header_bytes = (with_file_header ? FILE_HEADER_SIZE : 0) + header_size;
  std::vector<std::uint8_t> row(opaque ? stride : 0, 0);

  common::OutputFile file;
  if (!file.open(path)) return WriteError::CANNOT_CREATE_FILE;
  if (std::fwrite(header_from, 1, header_bytes, file.stream()) != header_bytes) return WriteError::WRITE_FAILED;

  // 32-bit rows need no padding and go out as they are in memory.
  for (std::uint32_t file_row = 0; file_row < level.height; ++file_row) {
    const std::uint8_t* in = level.pixels.data() + std::size_t{level.height - 1 - file_row} * level.width * 4;
    if (opaque) {
      std::uint8_t* out = row.data();
      for (std::uint32_t x = 0; x < level.width; ++x, in += 4, out += 3) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
      }
    }
    const std::uint8_t* bytes = opaque ? row.data() : in;
    if (std::fwrite(bytes, 1, stride, file.stream()) != stride) return WriteError::WRITE_FAILED;
  }
  return keep_written_file(file);
}

}  // namespace

WriteError write_bmp(const ImageLevel& level, const char* path) { return write_bitmap(level, path, true); }

WriteError write_dib(const ImageLevel& level, const char* path) { return write_bitmap(level, path, false); }

}  // namespace imagecodec
