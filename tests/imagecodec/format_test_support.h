#pragma once
// What the image format tests share, beyond the common test support
// (tests/support/): images built in code, writers run into memory, reads
// checked against the header query, the checks that every format's refused
// and hostile files share, and files forged by hand where the libraries
// would refuse to write them (PNG chunks, JPEG frame headers).

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <span>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "imagecodec/codecs.h"
#include "imagecodec/formats.h"
#include "tests/support/byte_builder.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"

namespace imagecodec {

// Failed expectations name the reason rather than its number.
inline void PrintTo(ReadError error, std::ostream* out) { *out << refusal_text(error); }
inline void PrintTo(WriteError error, std::ostream* out) { *out << refusal_text(error); }

}  // namespace imagecodec

namespace format_test {

using imagecodec::FileBytes;
using imagecodec::Image;
using imagecodec::ImageInfo;
using imagecodec::ImageLevel;
using imagecodec::ReadError;
using imagecodec::WriteError;

using Bytes = std::vector<std::uint8_t>;

// A Direct3D format that no image holds: the depth format D16.
inline constexpr D3DFORMAT DEPTH_FORMAT = static_cast<D3DFORMAT>(80);

using Writer = WriteError (*)(const ImageLevel&, const char*);
using Reader = ReadError (*)(FileBytes, Image&);
using InfoReader = ReadError (*)(FileBytes, ImageInfo&);

// The characters of a text file, or of a text header followed by binary data.
inline Bytes bytes_of(std::string_view text) { return ByteBuilder().text(text).data(); }
inline Bytes text_then(std::string_view text, const Bytes& tail) { return ByteBuilder().text(text).bytes(tail).data(); }

// A width x height A8R8G8B8 level whose pixel (x, y) is bgra(x, y).
inline ImageLevel make_bgra_level(std::uint32_t width, std::uint32_t height,
                                  const std::function<std::array<std::uint8_t, 4>(std::uint32_t, std::uint32_t)>& bgra) {
  ImageLevel level{width, height, {}};
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      for (std::uint8_t b : bgra(x, y)) level.pixels.push_back(b);
  return level;
}

// Smooth gradients with a little deterministic noise: what textures look like.
inline ImageLevel make_natural_level(std::uint32_t width, std::uint32_t height, bool with_alpha) {
  std::uint32_t seed = 12345;
  return make_bgra_level(width, height, [&](std::uint32_t x, std::uint32_t y) {
    seed = seed * 1103515245u + 12345u;
    int noise = static_cast<int>((seed >> 16) % 7) - 3;
    auto channel = [&](int v) { return static_cast<std::uint8_t>(std::clamp(v + noise, 0, 255)); };
    return std::array<std::uint8_t, 4>{channel(static_cast<int>(x * 255 / width)),
                                       channel(static_cast<int>(y * 255 / height)),
                                       channel(static_cast<int>((x + y) * 127 / (width + height)) + 60),
                                       with_alpha ? channel(static_cast<int>(255 - y * 200 / height)) : std::uint8_t{255}};
  });
}

// A width x height A32B32G32R32F level whose pixel (x, y) is rgba(x, y).
inline ImageLevel make_float_level(std::uint32_t width, std::uint32_t height,
                                   const std::function<std::array<float, 4>(std::uint32_t, std::uint32_t)>& rgba) {
  ImageLevel level{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 16)};
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::array<float, 4> pixel = rgba(x, y);
      std::memcpy(&level.pixels[(std::size_t{y} * width + x) * 16], pixel.data(), 16);
    }
  return level;
}

inline std::array<float, 4> float_pixel(const ImageLevel& level, std::uint32_t x, std::uint32_t y) {
  std::array<float, 4> pixel;
  std::memcpy(pixel.data(), &level.pixels[(std::size_t{y} * level.width + x) * 16], 16);
  return pixel;
}

// Runs a writer (of a level, or of a whole image for DDS) into a scratch
// file and gives back what it wrote: nothing when it wrote no file.
template <class Written>
Bytes write_to_bytes(WriteError (*writer)(const Written&, const char*), const Written& written,
                     WriteError* result = nullptr) {
  ScratchDirectory dir;
  std::string path = dir.file("out");
  WriteError error = writer(written, path.c_str());
  if (result != nullptr) *result = error;
  else EXPECT_EQ(error, WriteError::NONE);
  return read_file_bytes(path);
}

// The B,G,R bytes of an A8R8G8B8 level: what a format without alpha keeps.
inline Bytes without_alpha(const ImageLevel& level) {
  Bytes bgr;
  for (std::size_t i = 0; i < level.pixels.size(); i += 4)
    bgr.insert(bgr.end(), level.pixels.begin() + i, level.pixels.begin() + i + 3);
  return bgr;
}

// Reads a file through the header query and the reader of the format that
// `expected` names, and checks both against `expected`: sides, level count,
// pixel format. After a failed check the top level is still there, zeros of
// the expected size, so that the caller's pixel checks fail rather than
// crash.
inline Image read_as(FileBytes file, const ImageInfo& expected) {
  const imagecodec::FormatCodec& codec = imagecodec::codec_of(expected.file_format);
  ImageInfo info;
  EXPECT_EQ(codec.read_info(file, info), ReadError::NONE);
  EXPECT_EQ(info.width, expected.width);
  EXPECT_EQ(info.height, expected.height);
  EXPECT_EQ(info.mip_levels, expected.mip_levels);
  EXPECT_EQ(info.format, expected.format);
  EXPECT_EQ(info.file_format, expected.file_format);
  Image image;
  EXPECT_EQ(codec.read(file, image), ReadError::NONE);
  EXPECT_EQ(image.format, expected.format);
  EXPECT_EQ(image.levels.size(), expected.mip_levels);
  if (image.levels.empty()) image.levels.resize(1);
  ImageLevel& top = image.levels[0];
  EXPECT_EQ(top.width, expected.width);
  EXPECT_EQ(top.height, expected.height);
  std::size_t top_size = imagecodec::level_size(expected.format, expected.width, expected.height);
  EXPECT_EQ(top.pixels.size(), top_size);
  if (top.width != expected.width || top.height != expected.height || top.pixels.size() != top_size)
    top = ImageLevel{expected.width, expected.height, Bytes(top_size)};
  return image;
}

// A file that a reader must refuse, and the reason it must give.
struct RefusedFile {
  const char* name;
  Bytes file;
  ReadError refusal;
};

inline void expect_refused(Reader reader, std::span<const RefusedFile> cases) {
  for (const RefusedFile& c : cases) {
    SCOPED_TRACE(c.name);
    Image image;
    EXPECT_EQ(reader(c.file, image), c.refusal);
  }
}

// Every cut of a valid file shorter than cut_below bytes must be refused,
// without a crash or a read past the cut: as cut short once it holds the
// format's signature (its first signature_bytes), as not of the format
// before.
inline void expect_every_truncation_refused(const Bytes& file, Reader reader, std::size_t cut_below,
                                            std::size_t signature_bytes) {
  ASSERT_LE(cut_below, file.size());
  for (std::size_t size = 0; size < cut_below; ++size) {
    // A copy of exactly the cut bytes, so that ASan sees any read past them.
    Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
    Image image;
    ReadError expected = size < signature_bytes ? ReadError::BAD_SIGNATURE : ReadError::TRUNCATED;
    EXPECT_EQ(reader(FileBytes(cut.data(), cut.size()), image), expected)
        << "cut at " << size << " of " << file.size();
  }
}

// Peak signal-to-noise ratio of two equally sized byte runs, over the bytes
// at positions where channel_mask(index) is true.
inline double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                   const std::function<bool(std::size_t)>& channel_mask = [](std::size_t) { return true; }) {
  double squared = 0;
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (!channel_mask(i)) continue;
    double d = double(a[i]) - double(b[i]);
    squared += d * d;
    ++count;
  }
  if (squared == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 / (squared / double(count)));
}

// --- files forged by hand ---

// A PNG chunk with its length and CRC.
inline Bytes png_chunk(std::string_view type, const Bytes& data) {
  ByteBuilder chunk;
  chunk.u32_be(static_cast<std::uint32_t>(data.size())).text(type).bytes(data);
  const uLong crc = crc32(0, chunk.data().data() + 4, static_cast<uInt>(chunk.size() - 4));
  return chunk.u32_be(static_cast<std::uint32_t>(crc)).data();
}

inline Bytes png_ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth, std::uint8_t colour_type) {
  return png_chunk("IHDR", ByteBuilder().u32_be(width).u32_be(height).bytes({bit_depth, colour_type, 0, 0, 0}).data());
}

// The PNG signature followed by the chunks.
inline Bytes png_file(std::initializer_list<Bytes> chunks) {
  ByteBuilder file;
  file.bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
  for (const Bytes& chunk : chunks) file.bytes(chunk);
  return file.data();
}

// `raw` deflated at zlib's default level.
inline Bytes deflated(const Bytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  EXPECT_EQ(compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
  out.resize(size);
  return out;
}

// A JPEG file whose baseline or progressive frame header declares another
// size (big-endian height, then width, 5 bytes after the marker).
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

}  // namespace format_test
