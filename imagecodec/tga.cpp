// TGA files: colour-mapped (types 1 and 9), true-colour (2 and 10) and
// grey (3 and 11) images, plain or run-length encoded, at 8, 15, 16, 24
// and 32 bits, with either vertical origin and either horizontal order.
//
// Does not read the developer and extension areas (the alpha bits of the
// descriptor decide whether 16-bit pixels carry alpha; 32-bit pixels
// always do), interleaved rows or the Huffman-coded types 32 and 33. Runs
// that overshoot the image are cut at its end.
//
// The writer writes 32-bit uncompressed true-colour, top row first.

#include <cstring>
#include <vector>

#include "common/byte_cursor.h"
#include "common/little_endian.h"
#include "common/tga_header.h"
#include "imagecodec/formats.h"

namespace imagecodec {

namespace {

struct TgaLayout {
  std::uint32_t width = 0, height = 0;
  std::uint8_t image_type = 0;
  std::uint32_t pixel_bytes = 0;  // bytes per stored pixel (index or colour)
  bool run_length = false;
  bool colour_mapped = false;
  bool top_down = false, right_to_left = false;
  FileBytes colour_map;
  std::uint32_t map_first = 0, map_length = 0, map_entry_bytes = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;  // of the delivered pixels
  FileBytes data;                     // from the pixel data to the end of the file
};

// The D3DFORMAT whose memory layout is a TGA colour of `bits` bits.
D3DFORMAT colour_format(std::uint32_t bits, std::uint32_t alpha_bits) {
  switch (bits) {
    case 15:
      return D3DFMT_X1R5G5B5;
    case 16:
      return alpha_bits == 1 ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
    case 24:
      return D3DFMT_R8G8B8;
    case 32:
      return D3DFMT_A8R8G8B8;
    default:
      return D3DFMT_UNKNOWN;
  }
}

ReadError parse_layout(FileBytes file, TgaLayout& tga) {
  common::ByteCursor cur(file);
  std::uint8_t id_length, map_type, image_type, map_entry_bits, pixel_bits, descriptor;
  std::uint16_t map_first, map_length, x_origin, y_origin, width, height;
  if (!cur.read_u8(&id_length) || !cur.read_u8(&map_type) || !cur.read_u8(&image_type) || !cur.read_u16(&map_first) ||
      !cur.read_u16(&map_length) || !cur.read_u8(&map_entry_bits) || !cur.read_u16(&x_origin) ||
      !cur.read_u16(&y_origin) || !cur.read_u16(&width) || !cur.read_u16(&height) || !cur.read_u8(&pixel_bits) ||
      !cur.read_u8(&descriptor))
    return ReadError::TRUNCATED;
  if (map_type > 1) return ReadError::BAD_HEADER;
  if ((descriptor & common::TGA_DESCRIPTOR_INTERLEAVING) != 0) return ReadError::UNSUPPORTED_ENCODING;  // long dead
  ReadError size_error = check_dimensions(width, height);
  if (size_error != ReadError::NONE) return size_error;
  tga.width = width;
  tga.height = height;
  tga.image_type = image_type;
  tga.run_length = image_type >= common::TGA_TYPE_RUN_LENGTH;
  tga.top_down = (descriptor & common::TGA_DESCRIPTOR_TOP_DOWN) != 0;
  tga.right_to_left = (descriptor & common::TGA_DESCRIPTOR_RIGHT_TO_LEFT) != 0;
  std::uint32_t alpha_bits = descriptor & common::TGA_DESCRIPTOR_ALPHA_BITS;

  switch (image_type) {
    case common::TGA_TYPE_COLOUR_MAPPED:
    case common::TGA_TYPE_COLOUR_MAPPED + common::TGA_TYPE_RUN_LENGTH:
      if (map_type != 1 || (pixel_bits != 8 && pixel_bits != 16)) return ReadError::BAD_HEADER;
      tga.colour_mapped = true;
      tga.format = colour_format(map_entry_bits, alpha_bits);
      break;
    case common::TGA_TYPE_TRUE_COLOUR:
    case common::TGA_TYPE_TRUE_COLOUR + common::TGA_TYPE_RUN_LENGTH:
      tga.format = colour_format(pixel_bits, alpha_bits);
      break;
    case common::TGA_TYPE_GREY:
    case common::TGA_TYPE_GREY + common::TGA_TYPE_RUN_LENGTH:
      tga.format = pixel_bits == 8 ? D3DFMT_L8 : pixel_bits == 16 ? D3DFMT_A8L8 : D3DFMT_UNKNOWN;
      break;
    case common::TGA_TYPE_HUFFMAN_FIRST:
    case common::TGA_TYPE_HUFFMAN_LAST:
      return ReadError::UNSUPPORTED_ENCODING;
    default:
      return ReadError::BAD_HEADER;
  }
  if (tga.format == D3DFMT_UNKNOWN) return ReadError::BAD_HEADER;
  tga.pixel_bytes = (pixel_bits + 7u) / 8;

  if (!cur.skip(id_length)) return ReadError::TRUNCATED;
  if (map_type == 1) {
    // A map is skipped when the image does not use it, but it must be there.
    std::uint32_t entry_bytes = (map_entry_bits + 7u) / 8;
    if (!cur.read_bytes(std::size_t{map_length} * entry_bytes, &tga.colour_map)) return ReadError::TRUNCATED;
    tga.map_first = map_first;
    tga.map_length = map_length;
    tga.map_entry_bytes = entry_bytes;
  }
  tga.data = file.subspan(cur.position());
  if (!tga.run_length && std::size_t{tga.width} * tga.height * tga.pixel_bytes > tga.data.size())
    return ReadError::TRUNCATED;
  // Every RLE packet holds at most 128 pixels, in at least 2 bytes.
  if (tga.run_length && std::uint64_t{tga.width} * tga.height > std::uint64_t{tga.data.size()} / 2 * 128)
    return ReadError::TRUNCATED;
  return ReadError::NONE;
}

// The stored pixels (indices or colours), RLE undone, in file order.
ReadError unpack_pixels(const TgaLayout& tga, std::vector<std::uint8_t>& stored) {
  std::size_t pixel_count = std::size_t{tga.width} * tga.height;
  std::size_t total = pixel_count * tga.pixel_bytes;
  if (!tga.run_length) {
    stored.assign(tga.data.begin(), tga.data.begin() + static_cast<std::ptrdiff_t>(total));
    return ReadError::NONE;
  }
  stored.resize(total);
  common::ByteCursor cur(tga.data);
  std::size_t filled = 0;
  while (filled < total) {
    std::uint8_t packet;
    if (!cur.read_u8(&packet)) return ReadError::TRUNCATED;
    std::size_t count = (packet & 0x7Fu) + 1;
    std::size_t bytes = count * tga.pixel_bytes;
    if (bytes > total - filled) bytes = total - filled;
    FileBytes source;
    if ((packet & 0x80) != 0) {
      if (!cur.read_bytes(tga.pixel_bytes, &source)) return ReadError::TRUNCATED;
      for (std::size_t i = 0; i < bytes; i += tga.pixel_bytes)
        std::memcpy(&stored[filled + i], source.data(), tga.pixel_bytes);
    } else {
      if (!cur.read_bytes(count * tga.pixel_bytes, &source)) return ReadError::TRUNCATED;
      std::memcpy(&stored[filled], source.data(), bytes);
    }
    filled += bytes;
  }
  return ReadError::NONE;
}

}  // namespace

bool has_tga_header(FileBytes file) {
  TgaLayout tga;
  return parse_layout(file, tga) == ReadError::NONE;
}

ReadError read_tga_info(FileBytes file, ImageInfo& info) {
  TgaLayout tga;
  ReadError error = parse_layout(file, tga);
  if (error != ReadError::NONE) return error;
  info = ImageInfo{tga.width, tga.height, 1, tga.format, FileFormat::TGA};
  return ReadError::NONE;
}

ReadError read_tga(FileBytes file, Image& image) {
  TgaLayout tga;
  ReadError error = parse_layout(file, tga);
  if (error != ReadError::NONE) return error;
  std::vector<std::uint8_t> stored;
  error = unpack_pixels(tga, stored);
  if (error != ReadError::NONE) return error;

  ImageLevel level;
  level.width = tga.width;
  level.height = tga.height;
  std::uint32_t out_bytes = bytes_per_pixel(tga.format);
  level.pixels.resize(level_size(tga.format, tga.width, tga.height));
  for (std::uint32_t file_row = 0; file_row < tga.height; ++file_row) {
    std::uint32_t y = tga.top_down ? file_row : tga.height - 1 - file_row;
    const std::uint8_t* in = stored.data() + std::size_t{file_row} * tga.width * tga.pixel_bytes;
    std::uint8_t* out_row = level.pixels.data() + std::size_t{y} * tga.width * out_bytes;
    for (std::uint32_t file_x = 0; file_x < tga.width; ++file_x, in += tga.pixel_bytes) {
      std::uint32_t x = tga.right_to_left ? tga.width - 1 - file_x : file_x;
      std::uint8_t* out = out_row + std::size_t{x} * out_bytes;
      if (!tga.colour_mapped) {
        std::memcpy(out, in, out_bytes);
        continue;
      }
      std::uint32_t index = tga.pixel_bytes == 1 ? in[0] : common::load_u16(in);
      if (index < tga.map_first || index - tga.map_first >= tga.map_length) return ReadError::BAD_PIXEL_DATA;
      std::memcpy(out, tga.colour_map.data() + std::size_t{index - tga.map_first} * tga.map_entry_bytes, out_bytes);
    }
  }
  set_single_level(image, tga.format, std::move(level));
  return ReadError::NONE;
}

WriteError write_tga(const ImageLevel& level, const char* path) {
  // The header's 16-bit sides hold every side an image may have.
  if (!is_whole_level(level, D3DFMT_A8R8G8B8)) return WriteError::INVALID_IMAGE;
  std::uint8_t header[common::TGA_HEADER_SIZE];
  // 32 bits a pixel, 8 of them alpha, top row first.
  common::store_tga_true_colour_header(header, level.width, level.height, 32, common::TGA_DESCRIPTOR_TOP_DOWN | 8);
  common::OutputFile file;
  if (!file.open(path)) return WriteError::CANNOT_CREATE_FILE;
  if (std::fwrite(header, 1, sizeof header, file.stream()) != sizeof header) return WriteError::WRITE_FAILED;
  // A8R8G8B8 in memory is blue, green, red, alpha: TGA's own order.
  if (std::fwrite(level.pixels.data(), 1, level.pixels.size(), file.stream()) != level.pixels.size())
    return WriteError::WRITE_FAILED;
  return keep_written_file(file);
}

}  // namespace imagecodec
