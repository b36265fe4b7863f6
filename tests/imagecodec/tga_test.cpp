// TGA files: every image type and pixel depth, both origins, colour maps,
// RLE packets, damaged and hostile headers, and the writer.

#include <gtest/gtest.h>

#include "imagecodec/formats.h"
#include "tests/imagecodec/byte_builder.h"
#include "tests/imagecodec/format_test_support.h"

using namespace imagecodec;

namespace {

struct TgaFields {
  std::uint8_t image_type = 2;
  std::uint16_t width = 1, height = 1;
  std::uint8_t pixel_bits = 24;
  std::uint8_t descriptor = 0;
  std::vector<std::uint8_t> data;
  // Colour map: present when map_entry_bits is not 0.
  std::uint16_t map_first = 0;
  std::uint8_t map_entry_bits = 0;
  std::vector<std::uint8_t> map;  // entries as stored
  std::string id;
};

TgaFields tga(std::uint8_t image_type, std::uint16_t width, std::uint16_t height, std::uint8_t pixel_bits,
            std::uint8_t descriptor, std::vector<std::uint8_t> data, std::uint16_t map_first = 0,
            std::uint8_t map_entry_bits = 0, std::vector<std::uint8_t> map = {}, std::string id = {}) {
  return TgaFields{image_type, width, height, pixel_bits, descriptor, std::move(data), map_first, map_entry_bits,
                 std::move(map), std::move(id)};
}

ByteBuilder make_tga(const TgaFields& s) {
  std::uint16_t map_length = s.map_entry_bits != 0
                                 ? static_cast<std::uint16_t>(s.map.size() / ((s.map_entry_bits + 7) / 8))
                                 : 0;
  ByteBuilder b;
  b.u8(s.id.size()).u8(s.map_entry_bits != 0 ? 1 : 0).u8(s.image_type);
  b.u16(s.map_first).u16(map_length).u8(s.map_entry_bits);
  b.u16(0).u16(0).u16(s.width).u16(s.height).u8(s.pixel_bits).u8(s.descriptor);
  b.text(s.id).bytes(s.map).bytes(s.data);
  return b;
}

constexpr std::uint8_t TOP_DOWN = 0x20, RIGHT_TO_LEFT = 0x10;

TEST(TgaReadTest, TypesDepthsAndOrientations) {
  struct Case {
    const char* what;
    TgaFields fields;
    D3DFORMAT format;
    std::vector<std::uint8_t> expected;  // top row first
  };
  const std::vector<std::uint8_t> four_rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const Case cases[] = {
      {"24-bit, bottom row first", tga(2, 2, 2, 24, 0, four_rgb), D3DFMT_R8G8B8, {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}},
      {"24-bit, top row first", tga(2, 2, 2, 24, TOP_DOWN, four_rgb), D3DFMT_R8G8B8, four_rgb},
      {"24-bit, right to left", tga(2, 2, 1, 24, TOP_DOWN | RIGHT_TO_LEFT, {1, 2, 3, 4, 5, 6}), D3DFMT_R8G8B8,
       {4, 5, 6, 1, 2, 3}},
      {"32-bit with alpha", tga(2, 1, 1, 32, TOP_DOWN | 8, {1, 2, 3, 4}), D3DFMT_A8R8G8B8, {1, 2, 3, 4}},
      {"16-bit with an alpha bit", tga(2, 1, 1, 16, 1, {0x1F, 0x80}), D3DFMT_A1R5G5B5, {0x1F, 0x80}},
      {"16-bit without alpha", tga(2, 1, 1, 16, 0, {0x1F, 0x80}), D3DFMT_X1R5G5B5, {0x1F, 0x80}},
      {"15-bit", tga(2, 1, 1, 15, 0, {0xE0, 0x03}), D3DFMT_X1R5G5B5, {0xE0, 0x03}},
      {"8-bit grey", tga(3, 2, 2, 8, 0, {10, 20, 30, 40}), D3DFMT_L8, {30, 40, 10, 20}},
      {"16-bit grey with alpha", tga(3, 1, 1, 16, 8, {10, 200}), D3DFMT_A8L8, {10, 200}},
      {"colour-mapped, map starting at 2",
       tga(1, 3, 1, 8, 0, {2, 4, 3}, 2, 24, {10, 11, 12, 20, 21, 22, 40, 41, 42}),
       D3DFMT_R8G8B8,
       {10, 11, 12, 40, 41, 42, 20, 21, 22}},
      {"colour-mapped with 32-bit entries and an id",
       tga(1, 2, 1, 8, TOP_DOWN, {1, 0}, 0, 32, {1, 2, 3, 4, 5, 6, 7, 8}, "texture"),
       D3DFMT_A8R8G8B8,
       {5, 6, 7, 8, 1, 2, 3, 4}},
      // A run of 3 crossing into the second row, then a raw packet of 1.
      {"RLE true-colour", tga(10, 2, 2, 24, TOP_DOWN, {0x82, 1, 2, 3, 0x00, 9, 8, 7}), D3DFMT_R8G8B8,
       {1, 2, 3, 1, 2, 3, 1, 2, 3, 9, 8, 7}},
      {"RLE grey", tga(11, 4, 1, 8, 0, {0x01, 5, 6, 0x81, 7}), D3DFMT_L8, {5, 6, 7, 7}},
      {"RLE colour-mapped", tga(9, 3, 1, 8, 0, {0x82, 1}, 0, 24, {0, 0, 0, 9, 9, 9}), D3DFMT_R8G8B8,
       {9, 9, 9, 9, 9, 9, 9, 9, 9}},
      {"RLE run past the end is cut", tga(10, 2, 1, 24, 0, {0x85, 1, 2, 3}), D3DFMT_R8G8B8, {1, 2, 3, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ByteBuilder file = make_tga(c.fields);
    ImageInfo info{};
    ASSERT_EQ(read_tga_info(file.span(), info), ReadError::NONE);
    EXPECT_EQ(info.format, c.format);
    EXPECT_EQ(info.width, c.fields.width);
    EXPECT_EQ(info.height, c.fields.height);
    EXPECT_EQ(info.mip_levels, 1u);
    EXPECT_EQ(info.file_format, FileFormat::TGA);
    Image image;
    ASSERT_EQ(read_tga(file.span(), image), ReadError::NONE);
    EXPECT_EQ(image.format, c.format);
    ASSERT_EQ(image.levels.size(), 1u);
    EXPECT_EQ(image.levels[0].pixels, c.expected);
  }
}

TEST(TgaReadTest, DamagedHostileAndUnsupportedHeaders) {
  struct Case {
    const char* what;
    TgaFields fields;
    ReadError refusal;
  };
  const Case cases[] = {
      {"index past the map", tga(1, 2, 1, 8, 0, {0, 2}, 0, 24, {1, 2, 3, 4, 5, 6}), ReadError::BAD_PIXEL_DATA},
      {"index below the map's first entry", tga(1, 1, 1, 8, 0, {1}, 2, 24, {1, 2, 3}), ReadError::BAD_PIXEL_DATA},
      {"RLE index past the map", tga(9, 2, 1, 8, 0, {0x81, 7}, 0, 24, {1, 2, 3}), ReadError::BAD_PIXEL_DATA},
      {"colour-mapped without a map", tga(1, 1, 1, 8, 0, {0}), ReadError::BAD_HEADER},
      {"unknown image type", tga(4, 1, 1, 24, 0, {1, 2, 3}), ReadError::BAD_HEADER},
      {"Huffman-coded type", tga(32, 1, 1, 8, 0, {1}, 0, 24, {1, 2, 3}), ReadError::UNSUPPORTED_ENCODING},
      {"12-bit pixels", tga(2, 1, 1, 12, 0, {1, 2}), ReadError::BAD_HEADER},
      {"grey at 24 bits", tga(3, 1, 1, 24, 0, {1, 2, 3}), ReadError::BAD_HEADER},
      {"zero width", tga(2, 0, 1, 24, 0, {1, 2, 3}), ReadError::ZERO_SIZE},
      {"absurd width", tga(2, 40000, 1, 8, 0, std::vector<std::uint8_t>(40000)), ReadError::SIDE_TOO_LARGE},
      {"pixels missing", tga(2, 4, 4, 24, 0, std::vector<std::uint8_t>(47)), ReadError::TRUNCATED},
      {"RLE data ends early", tga(10, 4, 1, 24, 0, {0x82, 1, 2, 3}), ReadError::TRUNCATED},
      {"interleaved rows", tga(2, 1, 1, 24, 0x40, {1, 2, 3}), ReadError::UNSUPPORTED_ENCODING},
  };
  for (const Case& c : cases) {
    ByteBuilder file = make_tga(c.fields);
    Image image;
    EXPECT_EQ(read_tga(file.span(), image), c.refusal) << c.what;
  }
  // A forged RLE header cannot claim more pixels than its bytes can hold.
  ByteBuilder forged = make_tga(tga(10, 16384, 16384, 32, 0, {0xFF, 1, 2, 3, 4}));
  ImageInfo info{};
  EXPECT_EQ(read_tga_info(forged.span(), info), ReadError::TRUNCATED);
}

TEST(TgaReadTest, EveryTruncationIsRefused) {
  ByteBuilder mapped = make_tga(tga(1, 2, 2, 8, 0, {0, 1, 1, 0}, 0, 24, {1, 2, 3, 4, 5, 6}, "id"));
  format_test::expect_every_truncation_refused(mapped.data(), read_tga, mapped.size(), 0);
  ByteBuilder rle = make_tga(tga(10, 3, 2, 32, 8, {0x81, 1, 2, 3, 4, 0x03, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  format_test::expect_every_truncation_refused(rle.data(), read_tga, rle.size(), 0);
}

TEST(TgaWriteTest, ThirtyTwoBitsTopRowFirstComeBackExactly) {
  ImageLevel level = format_test::make_natural_level(5, 3, true);
  std::vector<std::uint8_t> bytes = format_test::write_to_bytes(write_tga, level);
  ASSERT_EQ(bytes.size(), 18u + 5u * 3u * 4u);
  EXPECT_EQ(bytes[2], 2) << "uncompressed true-colour";
  EXPECT_EQ(bytes[16], 32);
  EXPECT_EQ(bytes[17], 0x28) << "top-left origin, 8 alpha bits";
  EXPECT_TRUE(std::equal(level.pixels.begin(), level.pixels.end(), bytes.begin() + 18));
  Image image;
  ASSERT_EQ(read_tga(FileBytes(bytes.data(), bytes.size()), image), ReadError::NONE);
  EXPECT_EQ(image.format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(image.levels[0].pixels, level.pixels);
}

}  // namespace
