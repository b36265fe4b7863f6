// BMP files: orientation, channel order and alpha of every pixel layout,
// palettes, RLE8 and RLE4, damaged and hostile headers, and the writer.

#include <gtest/gtest.h>

#include <array>

#include "byte_builder.h"
#include "format_test_support.h"
#include "softd3d/formats.h"

namespace {

using Bgrx = std::array<std::uint8_t, 4>;

struct BmpFields {
  std::int32_t width = 1, height = 1;
  std::uint16_t bit_count = 24;
  std::uint32_t compression = 0;
  std::uint32_t header_size = 40;
  std::vector<std::uint32_t> masks;  // after a 40-byte header, else inside the header
  std::vector<Bgrx> palette;
  std::uint32_t colours_used = 0;    // 0: the palette's size
  std::vector<std::uint8_t> pixels;  // as stored, rows padded
};

ByteBuilder make_bmp(const BmpFields& s) {
  bool core = s.header_size == 12;
  std::size_t masks_after = (!core && s.header_size == 40) ? s.masks.size() * 4 : 0;
  std::size_t palette_bytes = s.palette.size() * (core ? 3 : 4);
  std::uint32_t offset = static_cast<std::uint32_t>(14 + s.header_size + masks_after + palette_bytes);
  ByteBuilder b;
  b.text("BM").u32(offset + static_cast<std::uint32_t>(s.pixels.size())).u32(0).u32(offset).u32(s.header_size);
  if (core) {
    b.u16(s.width).u16(s.height).u16(1).u16(s.bit_count);
  } else {
    // The info header holds exactly header_size bytes (its size field
    // included): longer headers carry the masks and zeros, shorter ones are
    // cut, so that a damaged size never asks for a huge fixture.
    ByteBuilder info;
    info.u32(s.width).u32(s.height).u16(1).u16(s.bit_count).u32(s.compression).u32(0).u32(2835).u32(2835);
    info.u32(s.colours_used != 0 ? s.colours_used : static_cast<std::uint32_t>(s.palette.size())).u32(0);
    if (s.header_size > 40) {
      for (std::size_t i = 0; i < 4; ++i) info.u32(i < s.masks.size() ? s.masks[i] : 0);
    }
    std::vector<std::uint8_t> fields = info.data();
    fields.resize(s.header_size - 4);
    b.bytes(fields);
    if (s.header_size == 40) {
      for (std::uint32_t m : s.masks) b.u32(m);
    }
  }
  for (const Bgrx& entry : s.palette) {
    b.u8(entry[0]).u8(entry[1]).u8(entry[2]);
    if (!core) b.u8(entry[3]);
  }
  b.bytes(s.pixels);
  return b;
}

Image read_ok(const ByteBuilder& file, D3DFORMAT expected_format) {
  D3DXIMAGE_INFO info{};
  EXPECT_EQ(read_bmp_info(file.span(), info), D3D_OK);
  EXPECT_EQ(info.Format, expected_format);
  EXPECT_EQ(info.MipLevels, 1u);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_BMP);
  Image image;
  EXPECT_EQ(read_bmp(file.span(), image), D3D_OK);
  EXPECT_EQ(image.format, expected_format);
  if (image.levels.size() != 1) {
    ADD_FAILURE() << "expected one level";
    image.levels.resize(1);
  }
  return image;
}

const std::vector<Bgrx> FOUR_COLOURS = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};

// The R8G8B8 bytes of palette indices through FOUR_COLOURS-like palettes.
std::vector<std::uint8_t> expand(const std::vector<Bgrx>& palette, const std::vector<int>& indices) {
  std::vector<std::uint8_t> out;
  for (int i : indices) out.insert(out.end(), {palette[i][0], palette[i][1], palette[i][2]});
  return out;
}

TEST(BmpReadTest, TwentyFourBitRowsInEitherOrder) {
  // File rows: first (1,2,3)(4,5,6) + 2 padding bytes, then (7,8,9)(10,11,12).
  std::vector<std::uint8_t> stored = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  Image bottom_up = read_ok(make_bmp({2, 2, 24, 0, 40, {}, {}, 0, stored}), D3DFMT_R8G8B8);
  EXPECT_EQ(bottom_up.levels[0].pixels, (std::vector<std::uint8_t>{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));
  Image top_down = read_ok(make_bmp({2, -2, 24, 0, 40, {}, {}, 0, stored}), D3DFMT_R8G8B8);
  EXPECT_EQ(top_down.levels[0].pixels, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST(BmpReadTest, ThirtyTwoAndSixteenBitLayouts) {
  struct Case {
    const char* what;
    BmpFields fields;
    D3DFORMAT format;
    std::vector<std::uint8_t> expected;
  };
  const std::vector<std::uint8_t> word32 = {0x11, 0x22, 0x33, 0x44};
  const Case cases[] = {
      {"32-bit BI_RGB has no alpha", {1, 1, 32, 0, 40, {}, {}, 0, word32}, D3DFMT_X8R8G8B8, word32},
      {"BITFIELDS ARGB in a V4 header",
       {1, 1, 32, 3, 108, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}, 0, word32},
       D3DFMT_A8R8G8B8,
       word32},
      {"BITFIELDS ABGR", {1, 1, 32, 3, 124, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, {}, 0, word32}, D3DFMT_A8B8G8R8, word32},
      {"ALPHABITFIELDS after a 40-byte header",
       {1, 1, 32, 6, 40, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}, 0, word32},
       D3DFMT_A8R8G8B8,
       word32},
      {"V5 BI_RGB whose alpha mask is set",
       {1, 1, 32, 0, 124, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}, 0, word32},
       D3DFMT_A8R8G8B8,
       word32},
      // Masks in an unusual place: red in the top byte, alpha in the lowest.
      {"32-bit RGBA masks", {1, 1, 32, 3, 56, {0xFF000000, 0xFF0000, 0xFF00, 0xFF}, {}, 0, word32}, D3DFMT_A8R8G8B8,
       {0x22, 0x33, 0x44, 0x11}},
      {"16-bit BI_RGB is 555", {1, 1, 16, 0, 40, {}, {}, 0, {0x1F, 0x7C, 0, 0}}, D3DFMT_X1R5G5B5, {0x1F, 0x7C}},
      {"16-bit 565", {1, 1, 16, 3, 40, {0xF800, 0x7E0, 0x1F}, {}, 0, {0xE0, 0x07, 0, 0}}, D3DFMT_R5G6B5, {0xE0, 0x07}},
      {"16-bit 1555", {1, 1, 16, 3, 56, {0x7C00, 0x3E0, 0x1F, 0x8000}, {}, 0, {0x00, 0x80, 0, 0}}, D3DFMT_A1R5G5B5,
       {0x00, 0x80}},
      // Blue in the high bits: red 31 -> 255, blue 16 -> 132.
      {"16-bit BGR555 masks", {1, 1, 16, 3, 40, {0x1F, 0x3E0, 0x7C00}, {}, 0, {0x1F, 0x40, 0, 0}}, D3DFMT_X8R8G8B8,
       {132, 0, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image image = read_ok(make_bmp(c.fields), c.format);
    EXPECT_EQ(image.levels[0].pixels, c.expected);
  }
}

TEST(BmpReadTest, PalettesOfOneFourAndEightBits) {
  // 1-bit, 9 wide: the ninth pixel is the top bit of the second byte.
  Image one = read_ok(make_bmp({9, 1, 1, 0, 40, {}, {{1, 1, 1, 0}, {200, 100, 50, 0}}, 0, {0xA0, 0x80, 0, 0}}),
                      D3DFMT_R8G8B8);
  EXPECT_EQ(one.levels[0].pixels, expand({{1, 1, 1, 0}, {200, 100, 50, 0}}, {1, 0, 1, 0, 0, 0, 0, 0, 1}));
  Image four = read_ok(make_bmp({3, 1, 4, 0, 40, {}, FOUR_COLOURS, 0, {0x31, 0x20, 0, 0}}), D3DFMT_R8G8B8);
  EXPECT_EQ(four.levels[0].pixels, expand(FOUR_COLOURS, {3, 1, 2}));
  Image eight = read_ok(make_bmp({2, 1, 8, 0, 40, {}, FOUR_COLOURS, 0, {2, 3, 0, 0}}), D3DFMT_R8G8B8);
  EXPECT_EQ(eight.levels[0].pixels, expand(FOUR_COLOURS, {2, 3}));
  // The OS/2 core header has 3-byte palette entries.
  Image core = read_ok(make_bmp({2, 1, 8, 0, 12, {}, FOUR_COLOURS, 0, {1, 3, 0, 0}}), D3DFMT_R8G8B8);
  EXPECT_EQ(core.levels[0].pixels, expand(FOUR_COLOURS, {1, 3}));
}

TEST(BmpReadTest, IndexPastThePaletteIsInvalid) {
  Image image;
  EXPECT_EQ(read_bmp(make_bmp({2, 1, 8, 0, 40, {}, FOUR_COLOURS, 0, {1, 4, 0, 0}}).span(), image),
            D3DXERR_INVALIDDATA);
  EXPECT_EQ(read_bmp(make_bmp({4, 1, 8, 1, 40, {}, FOUR_COLOURS, 0, {2, 9, 0, 1}}).span(), image),
            D3DXERR_INVALIDDATA)
      << "RLE8";
}

TEST(BmpReadTest, Rle8RunsEscapesAndSkips) {
  // 6x3, rows bottom-up in the file:
  //   bottom: run of three 1s, absolute 2 3 2 (padded), end of line
  //   middle: run of two 3s, delta right by 1, one 2, end of line
  //   top:    run of two 2s, end of bitmap
  std::vector<std::uint8_t> rle = {3, 1, 0, 3, 2, 3, 2, 0, 0, 0,  //
                                   2, 3, 0, 2, 1, 0, 1, 2, 0, 0,  //
                                   2, 2, 0, 1};
  Image image = read_ok(make_bmp({6, 3, 8, 1, 40, {}, FOUR_COLOURS, 0, rle}), D3DFMT_R8G8B8);
  EXPECT_EQ(image.levels[0].pixels, expand(FOUR_COLOURS, {2, 2, 0, 0, 0, 0,  //
                                                          3, 3, 0, 2, 0, 0,  //
                                                          1, 1, 1, 2, 3, 2}));
}

TEST(BmpReadTest, Rle4RunsAndAbsoluteNibbles) {
  std::vector<Bgrx> palette(16);
  for (std::uint8_t i = 0; i < 16; ++i) palette[i] = {i, std::uint8_t(i * 2), std::uint8_t(i * 3), 0};
  // A run of three alternating 4, 5; five absolute nibbles 1..5 (3 bytes
  // and a pad byte); end of bitmap.
  std::vector<std::uint8_t> rle = {3, 0x45, 0, 5, 0x12, 0x34, 0x50, 0, 0, 1};
  Image image = read_ok(make_bmp({8, 1, 4, 2, 40, {}, palette, 0, rle}), D3DFMT_R8G8B8);
  EXPECT_EQ(image.levels[0].pixels, expand(palette, {4, 5, 4, 1, 2, 3, 4, 5}));
}

// A DIB file is the packed bitmap: the bytes of the BMP file without its
// 14-byte file header, the pixels right after the masks or the palette.
TEST(BmpReadTest, DibWithoutFileHeaderReadsAsTheBmpAndSaysDib) {
  std::vector<Bgrx> full_palette(256, Bgrx{9, 8, 7, 0});
  full_palette[1] = {1, 2, 3, 0};
  struct Case {
    const char* name;
    BmpFields fields;
    D3DFORMAT format;
  };
  const Case cases[] = {
      {"24-bit", {2, 2, 24, 0, 40, {}, {}, 0, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}}, D3DFMT_R8G8B8},
      {"8-bit with a short palette", {2, 1, 8, 0, 40, {}, FOUR_COLOURS, 0, {2, 3, 0, 0}}, D3DFMT_R8G8B8},
      {"masks after a 40-byte header", {2, 1, 16, 3, 40, {0xF800, 0x7E0, 0x1F}, {}, 0, {0x12, 0x34, 0x56, 0x78}},
       D3DFMT_R5G6B5},
      {"V4 header with alpha", {1, 1, 32, 3, 108, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}, 0, {1, 2, 3, 4}},
       D3DFMT_A8R8G8B8},
      {"core header, whole palette", {2, 1, 8, 0, 12, {}, full_palette, 0, {1, 0, 0, 0}}, D3DFMT_R8G8B8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteBuilder bmp = make_bmp(c.fields);
    std::vector<std::uint8_t> dib(bmp.data().begin() + 14, bmp.data().end());
    FileBytes dib_bytes(dib.data(), dib.size());
    EXPECT_TRUE(has_bmp_signature(bmp.span()));
    EXPECT_TRUE(has_bmp_signature(dib_bytes));
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(read_bmp_info(dib_bytes, info), D3D_OK);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DIB);
    EXPECT_EQ(info.Format, c.format);
    Image from_dib;
    ASSERT_EQ(read_bmp(dib_bytes, from_dib), D3D_OK);
    Image from_bmp = read_ok(bmp, c.format);
    ASSERT_EQ(from_dib.levels.size(), 1u);
    EXPECT_EQ(from_dib.levels[0].pixels, from_bmp.levels[0].pixels);
  }
  // Neither a file header nor an info header size: not a bitmap.
  const std::vector<std::uint8_t> other = {41, 0, 0, 0, 2, 0, 0, 0};
  EXPECT_FALSE(has_bmp_signature(FileBytes(other.data(), other.size())));
}

TEST(BmpReadTest, DamagedAndHostileHeaders) {
  struct Case {
    const char* what;
    BmpFields fields;
  };
  const Case cases[] = {
      {"zero width", {0, 1, 24, 0, 40, {}, {}, 0, {0, 0, 0, 0}}},
      {"zero height", {1, 0, 24, 0, 40, {}, {}, 0, {0, 0, 0, 0}}},
      {"absurd width", {40000, 1, 24, 0, 40, {}, {}, 0, std::vector<std::uint8_t>(120000)}},
      {"largest size over tiny data", {16384, 16384, 1, 0, 40, {}, {{0, 0, 0, 0}}, 0, std::vector<std::uint8_t>(64)}},
      {"pixel data missing", {64, 64, 24, 0, 40, {}, {}, 0, std::vector<std::uint8_t>(100)}},
      {"7 bits a pixel", {1, 1, 7, 0, 40, {}, {}, 0, {0, 0, 0, 0}}},
      {"unknown compression", {1, 1, 24, 4, 40, {}, {}, 0, {0, 0, 0, 0}}},
      {"RLE8 at 24 bits", {1, 1, 24, 1, 40, {}, {}, 0, {0, 1}}},
      {"top-down RLE", {2, -1, 8, 1, 40, {}, FOUR_COLOURS, 0, {2, 1, 0, 1}}},
      {"bitfields without masks", {1, 1, 32, 3, 40, {0, 0, 0}, {}, 0, {0, 0, 0, 0}}},
      {"header of 20 bytes", {1, 1, 24, 0, 20, {}, {}, 0, {}}},
      {"palette longer than the file", {1, 1, 8, 0, 40, {}, {{1, 2, 3, 0}}, 256, {}}},
      {"RLE without its end", {4, 2, 8, 1, 40, {}, FOUR_COLOURS, 0, {4, 1, 0, 0}}},
  };
  for (const Case& c : cases) {
    ByteBuilder file = make_bmp(c.fields);
    D3DXIMAGE_INFO info{};
    Image image;
    HRESULT info_result = read_bmp_info(file.span(), info);
    EXPECT_EQ(read_bmp(file.span(), image), D3DXERR_INVALIDDATA) << c.what;
    // The header alone may look fine for RLE, whose length shows only as
    // it is decoded; every other case is caught by the header.
    if (c.fields.compression != 1) {
      EXPECT_EQ(info_result, D3DXERR_INVALIDDATA) << c.what;
    }
  }
  ByteBuilder offset_past_end = make_bmp({1, 1, 24, 0, 40, {}, {}, 0, {1, 2, 3, 0}});
  offset_past_end.patch_u32(10, 1000);
  Image image;
  EXPECT_EQ(read_bmp(offset_past_end.span(), image), D3DXERR_INVALIDDATA);
}

TEST(BmpReadTest, EveryTruncationIsRefused) {
  ByteBuilder plain = make_bmp({3, 2, 24, 0, 40, {}, {}, 0, std::vector<std::uint8_t>(24, 7)});
  // The last row may lack its padding: cuts from there on are accepted.
  format_test::expect_every_truncation_refused(plain.data(), read_bmp, plain.size() - 3);
  ByteBuilder palettized = make_bmp({4, 2, 4, 0, 124, {}, FOUR_COLOURS, 0, {0x12, 0x30, 0, 0, 0x01, 0x23, 0, 0}});
  format_test::expect_every_truncation_refused(palettized.data(), read_bmp, palettized.size() - 2);
  ByteBuilder rle = make_bmp({4, 2, 8, 1, 40, {}, FOUR_COLOURS, 0, {4, 1, 0, 0, 0, 4, 1, 2, 3, 0, 0, 1}});
  format_test::expect_every_truncation_refused(rle.data(), read_bmp, rle.size() - 2);
}

TEST(BmpWriteTest, OpaqueImagesGetTwentyFourBitsAndComeBackExactly) {
  ImageLevel level = format_test::make_natural_level(5, 3, false);
  std::vector<std::uint8_t> bytes = format_test::write_to_bytes(write_bmp, level);
  ASSERT_GE(bytes.size(), 54u);
  EXPECT_EQ(bytes[28], 24) << "bits per pixel";
  EXPECT_EQ(bytes.size(), 54u + 3u * 16u) << "rows of 15 bytes padded to 16";
  Image image;
  ASSERT_EQ(read_bmp(FileBytes(bytes.data(), bytes.size()), image), D3D_OK);
  ASSERT_EQ(image.format, D3DFMT_R8G8B8);
  for (std::size_t i = 0; i < 15; ++i)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(image.levels[0].pixels[3 * i + c], level.pixels[4 * i + c]) << i;
}

TEST(BmpWriteTest, AlphaIsKeptInThirtyTwoBits) {
  ImageLevel level = format_test::make_natural_level(3, 4, true);
  std::vector<std::uint8_t> bytes = format_test::write_to_bytes(write_bmp, level);
  ASSERT_GE(bytes.size(), 122u);
  EXPECT_EQ(bytes[28], 32);
  Image image;
  ASSERT_EQ(read_bmp(FileBytes(bytes.data(), bytes.size()), image), D3D_OK);
  EXPECT_EQ(image.format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(image.levels[0].pixels, level.pixels);
}

// The same bytes as the BMP writer's, without the file header; read back,
// the file says it is a DIB.
TEST(BmpWriteTest, DibIsTheBmpWithoutItsFileHeader) {
  for (bool alpha : {false, true}) {
    SCOPED_TRACE(alpha ? "with alpha" : "opaque");
    ImageLevel level = format_test::make_natural_level(5, 3, alpha);
    std::vector<std::uint8_t> bmp = format_test::write_to_bytes(write_bmp, level);
    std::vector<std::uint8_t> dib = format_test::write_to_bytes(write_dib, level);
    ASSERT_GT(bmp.size(), 14u);
    EXPECT_EQ(dib, std::vector<std::uint8_t>(bmp.begin() + 14, bmp.end()));
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(read_bmp_info(FileBytes(dib.data(), dib.size()), info), D3D_OK);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DIB);
    EXPECT_EQ(info.Width, 5u);
  }
}

}  // namespace
