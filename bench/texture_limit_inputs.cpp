// Writes the inputs of the texture size-limit benchmark (bench/texture_limit_bench.sh).
//
//   texture_limit_inputs hostile FOLDER
// Small crafted files, one or more per reader, each declaring more than
// MAX_IMAGE_SIDE pixels a side while passing every other check that the
// readers made before the side limit came down to 16384: as much declared
// image as the fewest bytes allow.
//   png_grey1_32768x32768.png   1-bit grey, every row zero: deflate at its
//                               best ratio (about 130 KB)
//   bmp_rle8_32768x32767.bmp    RLE8 that ends its bitmap at once (about 1 KB)
//   bmp_rle4_32768x32767.bmp    the same in RLE4
//   tga_rle_grey_32768x32768.tga  8-bit grey, run-length packets of 128 (16 MB)
//   jpeg_grey_32768x32768.jpg   baseline grey with one-code Huffman tables, two
//                               bits a block (4 MB)
//   hdr_rle_16385x16385.hdr     run-length scanlines of runs of 127 (17 MB; one
//                               of 32767 a side would be 68 MB and took 16 GiB
//                               of float pixels before the limit)
//   dds_dxt1_32768x4.dds        a DXT1 strip with its full mip chain
//   ppm_32768x1.ppm             a P5 strip
//   pfm_grey_32768x1.pfm        a "Pf" strip
// DDS, PPM and PFM store every pixel, so a strip is their cheapest file.
//
//   texture_limit_inputs limit FOLDER
// Three files of exactly MAX_IMAGE_SIDE x MAX_IMAGE_SIDE, written row by
// row (a few MB of memory):
//   limit_grey1.png   1-bit grey, concentric rings (loads as L8)
//   limit_rgb24.bmp   24-bit gradients (R8G8B8, 768 MiB)
//   limit_argb.dds    A8R8G8B8 gradients with an alpha ramp, one level (1 GiB)

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "imagecodec/image.h"

namespace {

using imagecodec::full_mip_count;
using imagecodec::level_size;
using imagecodec::MAX_IMAGE_SIDE;
using imagecodec::mip_side;
using Bytes = std::vector<std::uint8_t>;

// A little-endian field of 2 or 4 bytes, stored through common's helpers.
void put_le(Bytes& out, std::uint32_t value, int bytes) {
  out.resize(out.size() + bytes);
  if (bytes == 2)
    common::store_u16(out.data() + out.size() - 2, static_cast<std::uint16_t>(value));
  else
    common::store_u32(out.data() + out.size() - 4, value);
}

void put_be(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_text(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// Writes a file from a header and rows made one at a time.
class FileOut {
 public:
  explicit FileOut(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "wb")) {
    if (file_ == nullptr) std::perror(path.c_str());
  }
  ~FileOut() {
    if (file_ != nullptr && std::fclose(file_) != 0) ok_ = false;
    if (!ok_) std::fprintf(stderr, "could not write %s\n", path_.c_str());
  }
  FileOut(const FileOut&) = delete;
  FileOut& operator=(const FileOut&) = delete;

  void write(const Bytes& bytes) {
    if (file_ == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) ok_ = false;
  }
  bool ok() const { return ok_ && file_ != nullptr; }

 private:
  std::string path_;
  std::FILE* file_;
  bool ok_ = true;
};

// ---- PNG: a grey image of `bit_depth` bits, rows from row_of(y), deflated
// at level 9 as they come.

Bytes png_chunk(const char* type, const Bytes& data) {
  Bytes out;
  out.reserve(12 + data.size());
  put_be(out, static_cast<std::uint32_t>(data.size()), 4);
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(crc32(0, reinterpret_cast<const Bytef*>(type), 4), data.data(), static_cast<uInt>(data.size()));
  put_be(out, static_cast<std::uint32_t>(crc), 4);
  return out;
}

template <typename RowOf>
bool write_grey_png(const std::string& path, std::uint32_t width, std::uint32_t height, int bit_depth, RowOf row_of) {
  FileOut out(path);
  Bytes head = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  put_be(ihdr, width, 4);
  put_be(ihdr, height, 4);
  ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(bit_depth), 0, 0, 0, 0});
  Bytes chunk = png_chunk("IHDR", ihdr);
  head.insert(head.end(), chunk.begin(), chunk.end());
  out.write(head);

  z_stream z{};
  if (deflateInit(&z, 9) != Z_OK) return false;
  std::size_t row_bytes = (std::size_t{width} * bit_depth + 7) / 8;
  Bytes row(1 + row_bytes), compressed, buffer(1 << 16);
  for (std::uint32_t y = 0; y <= height; ++y) {
    bool last = y == height;
    if (!last) {
      row[0] = 0;  // filter None
      row_of(y, row.data() + 1);
    }
    z.next_in = row.data();
    z.avail_in = last ? 0 : static_cast<uInt>(row.size());
    int status;
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      compressed.insert(compressed.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
    } while (z.avail_out == 0 || (last && status != Z_STREAM_END));
    // The stream goes out in IDAT chunks of about 1 MiB.
    if (compressed.size() >= (1u << 20) || last) {
      out.write(png_chunk("IDAT", compressed));
      compressed.clear();
    }
  }
  deflateEnd(&z);
  out.write(png_chunk("IEND", {}));
  return out.ok();
}

// ---- BMP

Bytes bmp_headers(std::uint32_t width, std::int32_t height, std::uint16_t bit_count, std::uint32_t compression,
                  std::uint32_t palette_entries, std::uint64_t pixel_bytes) {
  std::uint32_t offset = 14 + 40 + palette_entries * 4;
  Bytes out = {'B', 'M'};
  put_le(out, static_cast<std::uint32_t>(offset + pixel_bytes), 4);
  put_le(out, 0, 4);
  put_le(out, offset, 4);
  put_le(out, 40, 4);
  put_le(out, width, 4);
  put_le(out, static_cast<std::uint32_t>(height), 4);
  put_le(out, 1, 2);
  put_le(out, bit_count, 2);
  put_le(out, compression, 4);
  put_le(out, static_cast<std::uint32_t>(pixel_bytes), 4);
  put_le(out, 2835, 4);
  put_le(out, 2835, 4);
  put_le(out, palette_entries, 4);
  put_le(out, 0, 4);
  for (std::uint32_t i = 0; i < palette_entries; ++i) {
    auto v = static_cast<std::uint8_t>(i * 255 / (palette_entries - 1));
    out.insert(out.end(), {v, v, v, 0});
  }
  return out;
}

// An RLE bitmap of 32768 x 32767 whose data is one end-of-bitmap escape.
bool write_rle_bomb(const std::string& path, bool four_bit) {
  FileOut out(path);
  Bytes file = bmp_headers(32768, 32767, four_bit ? 4 : 8, four_bit ? 2 : 1, four_bit ? 16 : 256, 2);
  file.insert(file.end(), {0, 1});
  out.write(file);
  return out.ok();
}

bool write_limit_bmp(const std::string& path) {
  constexpr std::uint32_t side = MAX_IMAGE_SIDE;
  FileOut out(path);
  std::size_t stride = std::size_t{side} * 3;  // a multiple of 4 already
  out.write(bmp_headers(side, side, 24, 0, 0, std::uint64_t{stride} * side));
  Bytes row(stride);
  for (std::uint32_t file_row = 0; file_row < side; ++file_row) {
    std::uint32_t y = side - 1 - file_row;  // bottom-up
    for (std::uint32_t x = 0; x < side; ++x) {
      row[3 * x] = static_cast<std::uint8_t>((x + y) >> 7);
      row[3 * x + 1] = static_cast<std::uint8_t>(y >> 6);
      row[3 * x + 2] = static_cast<std::uint8_t>(x >> 6);
    }
    out.write(row);
  }
  return out.ok();
}

// ---- TGA: 8-bit grey, run-length packets of 128 equal pixels.

bool write_tga_bomb(const std::string& path) {
  constexpr std::uint32_t side = 32768;
  FileOut out(path);
  Bytes header(18, 0);
  header[2] = 11;  // run-length grey
  header[12] = side & 0xFF;
  header[13] = side >> 8;
  header[14] = side & 0xFF;
  header[15] = side >> 8;
  header[16] = 8;
  header[17] = 0x20;  // top row first
  out.write(header);
  Bytes packets;
  for (int i = 0; i < 65536; ++i) packets.insert(packets.end(), {0xFF, 0x80});
  // 2^30 pixels / 128 per packet / 65536 packets per block.
  for (int block = 0; block < 128; ++block) out.write(packets);
  return out.ok();
}

// ---- JPEG: baseline grey whose DC and AC tables each hold one code of one
// bit (DC difference 0, end of block), so every 8x8 block is two zero bits.

bool write_jpeg_bomb(const std::string& path) {
  constexpr std::uint32_t side = 32768;
  FileOut out(path);
  Bytes head = {0xFF, 0xD8};
  head.insert(head.end(), {0xFF, 0xDB, 0, 67, 0});  // DQT, table 0
  head.insert(head.end(), 64, 1);
  head.insert(head.end(), {0xFF, 0xC0, 0, 11, 8});  // SOF0
  put_be(head, side, 2);
  put_be(head, side, 2);
  head.insert(head.end(), {1, 1, 0x11, 0});
  head.insert(head.end(), {0xFF, 0xC4, 0, 38});  // DHT: DC 0 and AC 0
  for (std::uint8_t table_class : {0x00, 0x10}) {
    head.push_back(table_class);
    head.push_back(1);  // one code of length 1
    head.insert(head.end(), 15, 0);
    head.push_back(0);  // DC: category 0; AC: end of block
  }
  head.insert(head.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 63, 0});  // SOS
  out.write(head);
  // 4096 x 4096 blocks, four to a byte.
  Bytes zeros(1 << 20, 0);
  for (int i = 0; i < 4; ++i) out.write(zeros);
  out.write({0xFF, 0xD9});
  return out.ok();
}

// ---- Radiance HDR: new-style run-length scanlines of runs of 127.

bool write_hdr_bomb(const std::string& path) {
  constexpr std::uint32_t side = 16385;
  FileOut out(path);
  Bytes head;
  put_text(head, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(side) + " +X " +
                     std::to_string(side) + "\n");
  out.write(head);
  Bytes scanline = {2, 2, static_cast<std::uint8_t>(side >> 8), static_cast<std::uint8_t>(side & 0xFF)};
  for (int component = 0; component < 4; ++component) {
    std::uint8_t value = 128;  // mantissas and exponent alike: grey 0.5
    for (std::uint32_t x = 0; x < side;) {
      std::uint32_t run = side - x < 127 ? side - x : 127;
      scanline.insert(scanline.end(), {static_cast<std::uint8_t>(128 + run), value});
      x += run;
    }
  }
  for (std::uint32_t y = 0; y < side; ++y) out.write(scanline);
  return out.ok();
}

// ---- Strips: DDS, PPM and PFM hold every pixel.

bool write_dds_strip(const std::string& path) {
  constexpr std::uint32_t width = 32768, height = 4;
  std::uint32_t levels = full_mip_count(width, height);
  std::uint64_t data = 0;
  for (std::uint32_t j = 0; j < levels; ++j) data += level_size(D3DFMT_DXT1, mip_side(width, j), mip_side(height, j));
  FileOut out(path);
  Bytes head;
  put_text(head, "DDS ");
  put_le(head, 124, 4);
  put_le(head, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x80000, 4);  // caps, sides, format, mip count, linear size
  put_le(head, height, 4);
  put_le(head, width, 4);
  put_le(head, static_cast<std::uint32_t>(level_size(D3DFMT_DXT1, width, height)), 4);
  put_le(head, 0, 4);
  put_le(head, levels, 4);
  head.insert(head.end(), 44, 0);
  put_le(head, 32, 4);
  put_le(head, 0x4, 4);  // FourCC
  put_text(head, "DXT1");
  head.insert(head.end(), 20, 0);
  put_le(head, 0x1000 | 0x8 | 0x400000, 4);  // texture, complex, mipmap
  head.insert(head.end(), 16, 0);
  out.write(head);
  out.write(Bytes(data, 0));
  return out.ok();
}

bool write_ppm_strip(const std::string& path) {
  FileOut out(path);
  Bytes file;
  put_text(file, "P5\n32768 1\n255\n");
  for (std::uint32_t x = 0; x < 32768; ++x) file.push_back(static_cast<std::uint8_t>(x >> 7));
  out.write(file);
  return out.ok();
}

bool write_pfm_strip(const std::string& path) {
  FileOut out(path);
  Bytes file;
  put_text(file, "Pf\n32768 1\n-1.0\n");
  for (std::uint32_t x = 0; x < 32768; ++x) {
    float value = static_cast<float>(x) / 32768.0f;
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put_le(file, bits, 4);
  }
  out.write(file);
  return out.ok();
}

// ---- DDS at the limit: A8R8G8B8, one level.

bool write_limit_dds(const std::string& path) {
  constexpr std::uint32_t side = MAX_IMAGE_SIDE;
  FileOut out(path);
  Bytes head;
  put_text(head, "DDS ");
  put_le(head, 124, 4);
  put_le(head, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000, 4);  // caps, sides, pitch, format
  put_le(head, side, 4);
  put_le(head, side, 4);
  put_le(head, side * 4, 4);
  head.insert(head.end(), 52, 0);
  put_le(head, 32, 4);
  put_le(head, 0x40 | 0x1, 4);  // RGB with alpha
  put_le(head, 0, 4);
  put_le(head, 32, 4);
  for (std::uint32_t mask : {0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u}) put_le(head, mask, 4);
  put_le(head, 0x1000, 4);
  head.insert(head.end(), 16, 0);
  out.write(head);
  Bytes row(std::size_t{side} * 4);
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      std::uint8_t* p = &row[std::size_t{x} * 4];
      p[0] = static_cast<std::uint8_t>(x >> 6);
      p[1] = static_cast<std::uint8_t>((x ^ y) >> 6);
      p[2] = static_cast<std::uint8_t>(y >> 6);
      p[3] = static_cast<std::uint8_t>(255 - (y >> 7));
    }
    out.write(row);
  }
  return out.ok();
}

bool write_hostile(const std::string& folder) {
  bool ok = write_grey_png(folder + "/png_grey1_32768x32768.png", 32768, 32768, 1,
                           [](std::uint32_t, std::uint8_t* row) { std::memset(row, 0, 32768 / 8); });
  ok = write_rle_bomb(folder + "/bmp_rle8_32768x32767.bmp", false) && ok;
  ok = write_rle_bomb(folder + "/bmp_rle4_32768x32767.bmp", true) && ok;
  ok = write_tga_bomb(folder + "/tga_rle_grey_32768x32768.tga") && ok;
  ok = write_jpeg_bomb(folder + "/jpeg_grey_32768x32768.jpg") && ok;
  ok = write_hdr_bomb(folder + "/hdr_rle_16385x16385.hdr") && ok;
  ok = write_dds_strip(folder + "/dds_dxt1_32768x4.dds") && ok;
  ok = write_ppm_strip(folder + "/ppm_32768x1.ppm") && ok;
  ok = write_pfm_strip(folder + "/pfm_grey_32768x1.pfm") && ok;
  return ok;
}

bool write_limit(const std::string& folder) {
  constexpr std::uint32_t side = MAX_IMAGE_SIDE;
  bool ok = write_grey_png(folder + "/limit_grey1.png", side, side, 1, [](std::uint32_t y, std::uint8_t* row) {
    for (std::uint32_t byte = 0; byte < side / 8; ++byte) {
      std::uint8_t bits = 0;
      for (std::uint32_t bit = 0; bit < 8; ++bit) {
        std::int64_t dx = std::int64_t{byte * 8 + bit} - side / 2, dy = std::int64_t{y} - side / 2;
        bits = static_cast<std::uint8_t>(bits << 1 | (((dx * dx + dy * dy) >> 14) & 1));
      }
      row[byte] = bits;
    }
  });
  ok = write_limit_bmp(folder + "/limit_rgb24.bmp") && ok;
  ok = write_limit_dds(folder + "/limit_argb.dds") && ok;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string set = argc == 3 ? argv[1] : "";
  if (set != "hostile" && set != "limit") {
    std::fprintf(stderr, "usage: texture_limit_inputs hostile|limit FOLDER\n");
    return 2;
  }
  bool ok = set == "hostile" ? write_hostile(argv[2]) : write_limit(argv[2]);
  return ok ? 0 : 1;
}
