#pragma once
// Files made by hand for the tests of damaged and hostile input: PNG
// chunks that libpng would refuse to write, and JPEG files whose frame
// header is made to declare another size.

#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace forged {

using Bytes = std::vector<std::uint8_t>;

inline void put_u32_big_endian(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A PNG chunk with its length and CRC.
inline Bytes png_chunk(const char* type, const Bytes& data) {
  Bytes out;
  put_u32_big_endian(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_u32_big_endian(out, static_cast<std::uint32_t>(
                              crc32(crc32(0, out.data() + 4, 4), data.data(), static_cast<uInt>(data.size()))));
  return out;
}

inline Bytes png_ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth, std::uint8_t colour_type) {
  Bytes data;
  put_u32_big_endian(data, width);
  put_u32_big_endian(data, height);
  data.insert(data.end(), {bit_depth, colour_type, 0, 0, 0});
  return png_chunk("IHDR", data);
}

// The PNG signature followed by the chunks.
inline Bytes png_file(std::initializer_list<Bytes> chunks) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

// `raw` deflated at zlib's default level.
inline Bytes deflated(const Bytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  out.resize(size);
  return out;
}

// A JPEG file whose baseline or progressive frame header declares another size.
inline Bytes with_jpeg_frame_size(Bytes file, std::uint16_t width, std::uint16_t height) {
  for (std::size_t i = 0; i + 9 < file.size(); ++i)
    if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) {
      file[i + 5] = static_cast<std::uint8_t>(height >> 8);
      file[i + 6] = static_cast<std::uint8_t>(height);
      file[i + 7] = static_cast<std::uint8_t>(width >> 8);
      file[i + 8] = static_cast<std::uint8_t>(width);
      return file;
    }
  ADD_FAILURE() << "no frame header";
  return file;
}

}  // namespace forged
