// TGA files: every image type and pixel depth, both origins, colour maps,
// RLE packets, damaged and hostile headers, and the writer.

#include <gtest/gtest.h>

#include "imagecodec/formats.h"
#include "tests/imagecodec/format_test_support.h"
#include "tests/support/byte_builder.h"

using namespace imagecodec;

namespace {

// A TGA file to build; fixture rows name the fields that differ from a
// 1x1 uncompressed 24-bit true-colour file without a colour map.
struct TgaFields {
  // Designated initialisers must name fields in the order of declaration, so moving a field here
  // breaks the tables below. Type 2 is uncompressed true colour.
  std::uint8_t image_type = 2;
  std::uint16_t width = 1, height = 1;
  std::uint8_t pixel_bits = 24;
  // The low four bits give the number of alpha bits, and 0x10 and 0x20 choose the origin. Zero
  // means no alpha, with the bottom row first and pixels from left to right.
  std::uint8_t descriptor = 0;
  // Pixel, index or packet bytes exactly as stored. The builder does not check them against the
  // size, which lets a case declare more pixels than it supplies.
  std::vector<std::uint8_t> data = {};
  // Colour map: present when map_entry_bits is not 0.
  std::uint16_t map_first = 0;
  // Also decides how many bytes of map make up one entry, and with that the map length written to
  // the header.
  std::uint8_t map_entry_bits = 0;
  std::vector<std::uint8_t> map = {};  // entries as stored
  // Its length goes into a single header byte, so it can hold at most 255 characters.
  std::string id = {};
};

// Lays the file out as an 18-byte header, then the id, the colour map and the pixel data, which is
// the order the format fixes.
ByteBuilder make_tga(const TgaFields& s) {
  // The header counts entries, not bytes. The entry size is rounded up to whole bytes, so 24 bits
  // take 3 and a 9-byte map has 3 entries, while 15 bits would take 2. The check for 0 also avoids
  // dividing by an entry size of 0.
  std::uint16_t map_length = s.map_entry_bits != 0
                                 ? static_cast<std::uint16_t>(s.map.size() / ((s.map_entry_bits + 7) / 8))
                                 : 0;
  ByteBuilder b;
  // The second byte is the flag that says whether a colour map follows, kept in step with
  // map_entry_bits.
  b.u8(s.id.size()).u8(s.map_entry_bits != 0 ? 1 : 0).u8(s.image_type);
  b.u16(s.map_first).u16(map_length).u8(s.map_entry_bits);
  // The two zeros are the x and y origin of the image on a screen.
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
  // Four pixels with distinct bytes, so a swapped row or column shows up. With the bottom row
  // first, the stored pixels 7 to 12 become the top row of the result.
  const std::vector<std::uint8_t> four_rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // True-colour bytes are already in the memory order of the D3D formats, so they are copied
  // unchanged and just their positions differ. The 16-bit value 0x801F has its top bit set, and
  // the alpha count in the descriptor alone decides between A1R5G5B5 and X1R5G5B5. A map index
  // counts from map_first: with a first index of 2, index 4 picks the third entry, 40, 41, 42. In
  // an RLE packet byte the high bit marks a run and the low seven bits hold the count less one, so
  // 0x82 is a run of 3.
  const Case cases[] = {
      {"24-bit, bottom row first",
       TgaFields{.width = 2, .height = 2, .data = four_rgb},
       D3DFMT_R8G8B8,
       {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}},
      {"24-bit, top row first", TgaFields{.width = 2, .height = 2, .descriptor = TOP_DOWN, .data = four_rgb},
       D3DFMT_R8G8B8, four_rgb},
      {"24-bit, right to left",
       TgaFields{.width = 2, .descriptor = TOP_DOWN | RIGHT_TO_LEFT, .data = {1, 2, 3, 4, 5, 6}},
       D3DFMT_R8G8B8,
       {4, 5, 6, 1, 2, 3}},
      {"32-bit with alpha",
       TgaFields{.pixel_bits = 32, .descriptor = TOP_DOWN | 8, .data = {1, 2, 3, 4}},
       D3DFMT_A8R8G8B8,
       {1, 2, 3, 4}},
      {"16-bit with an alpha bit",
       TgaFields{.pixel_bits = 16, .descriptor = 1, .data = {0x1F, 0x80}},
       D3DFMT_A1R5G5B5,
       {0x1F, 0x80}},
      {"16-bit without alpha", TgaFields{.pixel_bits = 16, .data = {0x1F, 0x80}}, D3DFMT_X1R5G5B5, {0x1F, 0x80}},
      {"15-bit", TgaFields{.pixel_bits = 15, .data = {0xE0, 0x03}}, D3DFMT_X1R5G5B5, {0xE0, 0x03}},
      {"8-bit grey",
       TgaFields{.image_type = 3, .width = 2, .height = 2, .pixel_bits = 8, .data = {10, 20, 30, 40}},
       D3DFMT_L8,
       {30, 40, 10, 20}},
      {"16-bit grey with alpha",
       TgaFields{.image_type = 3, .pixel_bits = 16, .descriptor = 8, .data = {10, 200}},
       D3DFMT_A8L8,
       {10, 200}},
      {"colour-mapped, map starting at 2",
       TgaFields{.image_type = 1,
                 .width = 3,
                 .pixel_bits = 8,
                 .data = {2, 4, 3},
                 .map_first = 2,
                 .map_entry_bits = 24,
                 .map = {10, 11, 12, 20, 21, 22, 40, 41, 42}},
       D3DFMT_R8G8B8,
       {10, 11, 12, 40, 41, 42, 20, 21, 22}},
      {"colour-mapped with 32-bit entries and an id",
       TgaFields{.image_type = 1,
                 .width = 2,
                 .pixel_bits = 8,
                 .descriptor = TOP_DOWN,
                 .data = {1, 0},
                 .map_entry_bits = 32,
                 .map = {1, 2, 3, 4, 5, 6, 7, 8},
                 .id = "texture"},
       D3DFMT_A8R8G8B8,
       {5, 6, 7, 8, 1, 2, 3, 4}},
      // A run of 3 crossing into the second row, then a raw packet of 1.
      {"RLE true-colour",
       TgaFields{
           .image_type = 10, .width = 2, .height = 2, .descriptor = TOP_DOWN, .data = {0x82, 1, 2, 3, 0x00, 9, 8, 7}},
       D3DFMT_R8G8B8,
       {1, 2, 3, 1, 2, 3, 1, 2, 3, 9, 8, 7}},
      {"RLE grey",
       TgaFields{.image_type = 11, .width = 4, .pixel_bits = 8, .data = {0x01, 5, 6, 0x81, 7}},
       D3DFMT_L8,
       {5, 6, 7, 7}},
      {"RLE colour-mapped",
       TgaFields{.image_type = 9,
                 .width = 3,
                 .pixel_bits = 8,
                 .data = {0x82, 1},
                 .map_entry_bits = 24,
                 .map = {0, 0, 0, 9, 9, 9}},
       D3DFMT_R8G8B8,
       {9, 9, 9, 9, 9, 9, 9, 9, 9}},
      {"RLE run past the end is cut",
       TgaFields{.image_type = 10, .width = 2, .data = {0x85, 1, 2, 3}},
       D3DFMT_R8G8B8,
       {1, 2, 3, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The expected size comes from the fixture itself, so a case needs no second copy of it.
    Image image = format_test::read_as(make_tga(c.fields).data(),
                                       {c.fields.width, c.fields.height, 1, c.format, FileFormat::TGA});
    EXPECT_EQ(image.levels[0].pixels, c.expected);
  }
}

TEST(TgaReadTest, DamagedHostileAndUnsupportedHeaders) {
  struct Case {
    const char* what;
    TgaFields fields;
    ReadError refusal;
  };
  // Cases supply their data so that the named fault is reached. A 4x4 image at 24 bits needs 48
  // bytes and gets 47. The RLE case has one run of 3 for 4 pixels. Index 1 with a map starting at
  // 2 lies before the first entry, so checking the upper end of the map would not be enough.
  const Case cases[] = {
      {"index past the map",
       TgaFields{.image_type = 1,
                 .width = 2,
                 .pixel_bits = 8,
                 .data = {0, 2},
                 .map_entry_bits = 24,
                 .map = {1, 2, 3, 4, 5, 6}},
       ReadError::BAD_PIXEL_DATA},
      {"index below the map's first entry",
       TgaFields{.image_type = 1, .pixel_bits = 8, .data = {1}, .map_first = 2, .map_entry_bits = 24, .map = {1, 2, 3}},
       ReadError::BAD_PIXEL_DATA},
      {"RLE index past the map",
       TgaFields{
           .image_type = 9, .width = 2, .pixel_bits = 8, .data = {0x81, 7}, .map_entry_bits = 24, .map = {1, 2, 3}},
       ReadError::BAD_PIXEL_DATA},
      {"colour-mapped without a map", TgaFields{.image_type = 1, .pixel_bits = 8, .data = {0}}, ReadError::BAD_HEADER},
      {"unknown image type", TgaFields{.image_type = 4, .data = {1, 2, 3}}, ReadError::BAD_HEADER},
      {"Huffman-coded type",
       TgaFields{.image_type = 32, .pixel_bits = 8, .data = {1}, .map_entry_bits = 24, .map = {1, 2, 3}},
       ReadError::UNSUPPORTED_ENCODING},
      {"12-bit pixels", TgaFields{.pixel_bits = 12, .data = {1, 2}}, ReadError::BAD_HEADER},
      {"grey at 24 bits", TgaFields{.image_type = 3, .data = {1, 2, 3}}, ReadError::BAD_HEADER},
      {"zero width", TgaFields{.width = 0, .data = {1, 2, 3}}, ReadError::ZERO_SIZE},
      {"absurd width", TgaFields{.width = 40000, .pixel_bits = 8, .data = std::vector<std::uint8_t>(40000)},
       ReadError::SIDE_TOO_LARGE},
      {"pixels missing", TgaFields{.width = 4, .height = 4, .data = std::vector<std::uint8_t>(47)},
       ReadError::TRUNCATED},
      {"RLE data ends early", TgaFields{.image_type = 10, .width = 4, .data = {0x82, 1, 2, 3}}, ReadError::TRUNCATED},
      {"interleaved rows", TgaFields{.descriptor = 0x40, .data = {1, 2, 3}}, ReadError::UNSUPPORTED_ENCODING},
  };
  for (const Case& c : cases) {
    ByteBuilder file = make_tga(c.fields);
    Image image;
    // The case name is attached to the check itself, and EXPECT lets the remaining cases run after
    // a failure.
    EXPECT_EQ(read_tga(file.span(), image), c.refusal) << c.what;
  }
  // A forged RLE header cannot claim more pixels than its bytes can hold.
  ByteBuilder forged = make_tga(
      TgaFields{.image_type = 10, .width = 16384, .height = 16384, .pixel_bits = 32, .data = {0xFF, 1, 2, 3, 4}});
  ImageInfo info{};
  // The packet byte 0xFF is a run of 128 pixels, the longest there is, so 5 bytes of data cannot
  // fill 16384 * 16384 pixels. The information reader must notice this too, before a caller relies
  // on the size it reports.
  EXPECT_EQ(read_tga_info(forged.span(), info), ReadError::TRUNCATED);
}

TEST(TgaReadTest, EveryTruncationIsRefused) {
  // This file has an id, a map and indices, so the cuts fall in each of its parts. All of its 18 +
  // 2 + 6 + 4 = 30 bytes are needed, which is why the bound is the full size.
  ByteBuilder mapped = make_tga(TgaFields{.image_type = 1,
                                          .width = 2,
                                          .height = 2,
                                          .pixel_bits = 8,
                                          .data = {0, 1, 1, 0},
                                          .map_entry_bits = 24,
                                          .map = {1, 2, 3, 4, 5, 6},
                                          .id = "id"});
  format_test::expect_every_truncation_refused(mapped.data(), read_tga, mapped.size(), 0);
  // A run of 2 and a raw packet of 4 make up the 6 pixels. Cuts therefore land inside a run's
  // pixel, just before a packet byte and between raw pixels.
  ByteBuilder rle = make_tga(TgaFields{
      .image_type = 10, .width = 3, .height = 2, .pixel_bits = 32, .descriptor = 8, .data = {0x81, 1,  2,  3,  4,  0x03,
                                                                                             1,    2,  3,  4,  5,  6,
                                                                                             7,    8,  9,  10, 11, 12,
                                                                                             13,   14, 15, 16}});
  format_test::expect_every_truncation_refused(rle.data(), read_tga, rle.size(), 0);
}

TEST(TgaWriteTest, ThirtyTwoBitsTopRowFirstComeBackExactly) {
  ImageLevel level = format_test::make_natural_level(5, 3, true);
  std::vector<std::uint8_t> bytes = format_test::write_to_bytes(write_tga, level);
  // An assertion, because the lines below index into the bytes. The sum also shows that the writer
  // adds no id, colour map or footer: 18 + 60 = 78 bytes.
  ASSERT_EQ(bytes.size(), 18u + 5u * 3u * 4u);
  EXPECT_EQ(bytes[2], 2) << "uncompressed true-colour";
  EXPECT_EQ(bytes[16], 32);
  // 0x20 for the top row first, plus 8 for the alpha bits.
  EXPECT_EQ(bytes[17], 0x28) << "top-left origin, 8 alpha bits";
  // With that origin and depth the stored pixels have the layout of the level, so they follow the
  // header byte for byte.
  EXPECT_TRUE(std::equal(level.pixels.begin(), level.pixels.end(), bytes.begin() + 18));
  Image image;
  // Stops the test if the read fails, since levels[0] is used below.
  ASSERT_EQ(read_tga(FileBytes(bytes.data(), bytes.size()), image), ReadError::NONE);
  EXPECT_EQ(image.format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(image.levels[0].pixels, level.pixels);
}

}  // namespace
