// The conversion module: channel placement of every format, exact round
// trips where the target can hold the source, clamping and rounding of
// float sources, DXT quality, and the box filter of the mip chain.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "imagecodec/pixel_convert.h"
#include "tests/imagecodec/format_test_support.h"

using namespace imagecodec;

namespace {

using format_test::make_natural_level;
using format_test::psnr;

ImageLevel level_of(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels) {
  return ImageLevel{width, height, std::move(pixels)};
}

ImageLevel convert(D3DFORMAT from, const ImageLevel& level, D3DFORMAT to) {
  ImageLevel out;
  EXPECT_TRUE(convert_level(from, level, to, out)) << from << " -> " << to;
  return out;
}

// One pixel stored in each format, and what it is as A8R8G8B8 (bytes
// blue, green, red, alpha).
struct ChannelCase {
  D3DFORMAT format;
  std::vector<std::uint8_t> stored;
  std::array<std::uint8_t, 4> bgra;
};

const ChannelCase CHANNEL_CASES[] = {
    {D3DFMT_A8R8G8B8, {0x10, 0x20, 0x30, 0x40}, {0x10, 0x20, 0x30, 0x40}},
    {D3DFMT_X8R8G8B8, {0x10, 0x20, 0x30, 0xFF}, {0x10, 0x20, 0x30, 0xFF}},
    {D3DFMT_A8B8G8R8, {0x30, 0x20, 0x10, 0x40}, {0x10, 0x20, 0x30, 0x40}},
    {D3DFMT_X8B8G8R8, {0x30, 0x20, 0x10, 0xFF}, {0x10, 0x20, 0x30, 0xFF}},
    {D3DFMT_R8G8B8, {0x10, 0x20, 0x30}, {0x10, 0x20, 0x30, 0xFF}},
    // 0xF800 red, 0x07E0 green, 0x001F blue: red full, green 0, blue full
    {D3DFMT_R5G6B5, {0x1F, 0xF8}, {0xFF, 0x00, 0xFF, 0xFF}},
    // A1R5G5B5 0x7C00 = red only, alpha bit clear
    {D3DFMT_A1R5G5B5, {0x00, 0x7C}, {0x00, 0x00, 0xFF, 0x00}},
    // The X bit is written as 1, an opaque alpha, as X8 bytes are 0xFF.
    {D3DFMT_X1R5G5B5, {0xE0, 0x83}, {0x00, 0xFF, 0x00, 0xFF}},
    // A4R4G4B4 0xF0A5: alpha 15, red 0, green 10, blue 5
    {D3DFMT_A4R4G4B4, {0xA5, 0xF0}, {0x55, 0xAA, 0x00, 0xFF}},
    {D3DFMT_L8, {0x80}, {0x80, 0x80, 0x80, 0xFF}},
    {D3DFMT_A8L8, {0x80, 0x40}, {0x80, 0x80, 0x80, 0x40}},
    {D3DFMT_A8, {0x40}, {0x00, 0x00, 0x00, 0x40}},
};

TEST(PixelConvertTest, EachFormatPutsItsChannelsInPlace) {
  for (const ChannelCase& c : CHANNEL_CASES) {
    ImageLevel argb = convert(c.format, level_of(1, 1, c.stored), D3DFMT_A8R8G8B8);
    EXPECT_EQ(argb.pixels, std::vector<std::uint8_t>(c.bgra.begin(), c.bgra.end())) << "format " << c.format;
    // And back: each of these pixels is exact in its own format.
    EXPECT_EQ(convert(D3DFMT_A8R8G8B8, argb, c.format).pixels, c.stored) << "format " << c.format;
  }
}

TEST(PixelConvertTest, EveryByteValueSurvivesTheEightBitFormats) {
  // 256 pixels whose channels run through every value (alpha opaque for
  // the formats without it).
  const D3DFORMAT formats[] = {D3DFMT_X8R8G8B8, D3DFMT_A8B8G8R8, D3DFMT_R8G8B8, D3DFMT_A8R8G8B8,
                               D3DFMT_A32B32G32R32F};
  std::vector<std::uint8_t> pixels;
  for (int v = 0; v < 256; ++v) pixels.insert(pixels.end(), {std::uint8_t(v), std::uint8_t(255 - v), std::uint8_t(v ^ 0x5A), 255});
  ImageLevel source = level_of(16, 16, pixels);
  for (D3DFORMAT format : formats) {
    ImageLevel there = convert(D3DFMT_A8R8G8B8, source, format);
    EXPECT_EQ(convert(format, there, D3DFMT_A8R8G8B8).pixels, pixels) << "format " << format;
  }
  // Grey formats keep every grey level, alpha included.
  std::vector<std::uint8_t> grey;
  for (int v = 0; v < 256; ++v) grey.insert(grey.end(), {std::uint8_t(v), std::uint8_t(v), std::uint8_t(v), std::uint8_t(255 - v)});
  ImageLevel grey_level = level_of(256, 1, grey);
  EXPECT_EQ(convert(D3DFMT_A8L8, convert(D3DFMT_A8R8G8B8, grey_level, D3DFMT_A8L8), D3DFMT_A8R8G8B8).pixels, grey);
  ImageLevel l8 = convert(D3DFMT_A8R8G8B8, grey_level, D3DFMT_L8);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(l8.pixels[v], v);
}

TEST(PixelConvertTest, FloatSourcesAreClampedAndRounded) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float value;
    std::uint8_t expected;
  };
  const Case cases[] = {{0.0f, 0}, {1.0f, 255}, {1.5f, 255}, {-0.25f, 0}, {nan, 0}, {0.5f, 128},
                        {127.4f / 255.0f, 127}, {127.6f / 255.0f, 128}, {1e30f, 255}};
  for (const Case& c : cases) {
    float rgba[4] = {c.value, c.value, c.value, c.value};
    ImageLevel f(1, 1, std::vector<std::uint8_t>(16));
    std::memcpy(f.pixels.data(), rgba, 16);
    ImageLevel argb = convert(D3DFMT_A32B32G32R32F, f, D3DFMT_A8R8G8B8);
    EXPECT_EQ(argb.pixels, std::vector<std::uint8_t>(4, c.expected)) << "value " << c.value;
  }
}

TEST(PixelConvertTest, FloatRowsKeepValuesAboveOne) {
  float rgba[4] = {4.5f, -1.0f, 0.25f, 1.0f};
  ImageLevel f(1, 1, std::vector<std::uint8_t>(16));
  std::memcpy(f.pixels.data(), rgba, 16);
  WidePixel wide;
  load_row(D3DFMT_A32B32G32R32F, f.pixels.data(), 1, &wide);
  EXPECT_EQ(wide.r, 4.5f);
  EXPECT_EQ(wide.g, -1.0f);
}

TEST(PixelConvertTest, DxtCompressionStaysAboveItsPsnrBound) {
  // Bounds for a smooth, noisy 64x64 texture, in dB. Cluster fit gives
  // about 38.6 for colour, 34.3 for DXT3 alpha and 52 for DXT5 alpha.
  struct Case {
    D3DFORMAT format;
    bool with_alpha;
    double colour_bound, alpha_bound;
  };
  const Case cases[] = {{D3DFMT_DXT1, false, 32.0, 99.0},
                        {D3DFMT_DXT3, true, 32.0, 30.0},
                        {D3DFMT_DXT5, true, 32.0, 45.0},
                        {D3DFMT_DXT2, true, 32.0, 30.0},
                        {D3DFMT_DXT4, true, 32.0, 45.0}};
  for (const Case& c : cases) {
    ImageLevel source = make_natural_level(64, 64, c.with_alpha);
    ImageLevel compressed = convert(D3DFMT_A8R8G8B8, source, c.format);
    EXPECT_EQ(compressed.pixels.size(), level_size(c.format, 64, 64));
    ImageLevel back = convert(c.format, compressed, D3DFMT_A8R8G8B8);
    double colour = psnr(source.pixels, back.pixels, [](std::size_t i) { return i % 4 != 3; });
    double alpha = psnr(source.pixels, back.pixels, [](std::size_t i) { return i % 4 == 3; });
    EXPECT_GT(colour, c.colour_bound) << "format " << c.format;
    EXPECT_GE(alpha, c.alpha_bound) << "format " << c.format;
  }
}

TEST(PixelConvertTest, RecompressingDecodedDxtGivesBackItsPixels) {
  // The recompress pass of tinctor encodes pixels that were decoded from
  // DXTn, often with red and blue exchanged: every such pixel is on a
  // block palette, and the encoder must find it again. Plain cluster fit
  // gives 75.5 to 79.7 dB here, with the index refinement and the second,
  // iterative fit 85.5 dB; the direct palette search finds the rest.
  for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) {
    ImageLevel source = make_natural_level(128, 64, format != D3DFMT_DXT1);
    ImageLevel decoded = convert(format, convert(D3DFMT_A8R8G8B8, source, format), D3DFMT_A8R8G8B8);
    ImageLevel swapped = decoded;
    for (std::size_t i = 0; i < swapped.pixels.size(); i += 4) std::swap(swapped.pixels[i], swapped.pixels[i + 2]);
    for (const ImageLevel* pixels : {&decoded, &swapped}) {
      ImageLevel again = convert(format, convert(D3DFMT_A8R8G8B8, *pixels, format), D3DFMT_A8R8G8B8);
      EXPECT_EQ(pixels->pixels, again.pixels) << "format " << format;
    }
  }
}

TEST(PixelConvertTest, DxtOfOddSizesCoversEveryPixel) {
  // One colour, exact in 565, over a 5x3 image: two blocks, the second
  // mostly outside the image; every pixel must come back.
  ImageLevel source = format_test::make_bgra_level(5, 3, [](std::uint32_t, std::uint32_t) {
    return std::array<std::uint8_t, 4>{0x42, 0x82, 0xC6, 0x80};
  });
  ImageLevel compressed = convert(D3DFMT_A8R8G8B8, source, D3DFMT_DXT5);
  EXPECT_EQ(compressed.pixels.size(), 2u * 16u);
  ImageLevel back = convert(D3DFMT_DXT5, compressed, D3DFMT_A8R8G8B8);
  EXPECT_EQ(back.pixels, source.pixels);
  // DXTn to DXTn goes through pixels, not through the blocks as they are.
  ImageLevel dxt1 = convert(D3DFMT_DXT5, compressed, D3DFMT_DXT1);
  EXPECT_EQ(dxt1.pixels.size(), 2u * 8u);
  std::vector<std::uint8_t> opaque = source.pixels;
  for (std::size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 0xFF;
  EXPECT_EQ(convert(D3DFMT_DXT1, dxt1, D3DFMT_A8R8G8B8).pixels, opaque);
}

TEST(PixelConvertTest, MismatchedOrUnsupportedInputIsRefused) {
  ImageLevel out;
  EXPECT_FALSE(convert_level(D3DFMT_A8R8G8B8, level_of(2, 2, std::vector<std::uint8_t>(15)), D3DFMT_L8, out));
  EXPECT_FALSE(convert_level(format_test::DEPTH_FORMAT, level_of(1, 1, {0, 0}), D3DFMT_A8R8G8B8, out));
  EXPECT_FALSE(convert_level(D3DFMT_A8R8G8B8, level_of(1, 1, {0, 0, 0, 0}), D3DFMT_UNKNOWN, out));
  EXPECT_FALSE(convert_level(D3DFMT_DXT1, level_of(4, 4, std::vector<std::uint8_t>(7)), D3DFMT_A8R8G8B8, out));
}

TEST(MipFilterTest, TwoByTwoBoxRoundsToNearest) {
  // Channel values of the four pixels sum to 0+1+1+1 = 3 -> 0.75 -> 1,
  // and 10+20+30+41 = 101 -> 25.25 -> 25.
  ImageLevel source = level_of(2, 2, {0, 10, 255, 200, 1, 20, 255, 100, 1, 30, 0, 0, 1, 41, 0, 0});
  ImageLevel next;
  ASSERT_TRUE(make_next_mip(D3DFMT_A8R8G8B8, source, next));
  EXPECT_EQ(next.width, 1u);
  EXPECT_EQ(next.height, 1u);
  EXPECT_EQ(next.pixels, (std::vector<std::uint8_t>{1, 25, 128, 75}));
}

TEST(MipFilterTest, OneAndOddSidesStayInsideTheLevel) {
  // 3x1: the next level is 1x1 from columns 0 and 1 (the single row
  // stands for both rows of the box).
  ImageLevel row = level_of(3, 1, {10, 10, 10, 10, 30, 30, 30, 30, 250, 250, 250, 250});
  ImageLevel next;
  ASSERT_TRUE(make_next_mip(D3DFMT_A8R8G8B8, row, next));
  EXPECT_EQ(next.pixels, (std::vector<std::uint8_t>{20, 20, 20, 20}));
  // 1x4 L8 through the wide path: rows 0+1 and 2+3.
  ImageLevel column = level_of(1, 4, {0, 100, 200, 255});
  ASSERT_TRUE(make_next_mip(D3DFMT_L8, column, next));
  EXPECT_EQ(next.width, 1u);
  EXPECT_EQ(next.height, 2u);
  EXPECT_EQ(next.pixels, (std::vector<std::uint8_t>{50, 228}));
  // 1x1 stays 1x1.
  ImageLevel single = level_of(1, 1, {7, 8, 9, 10});
  ASSERT_TRUE(make_next_mip(D3DFMT_A8R8G8B8, single, next));
  EXPECT_EQ(next.pixels, single.pixels);
  EXPECT_FALSE(make_next_mip(D3DFMT_DXT1, level_of(4, 4, std::vector<std::uint8_t>(8)), next));
}

TEST(MipFilterTest, FloatLevelsAverageWithoutClamping) {
  ImageLevel source = format_test::make_float_level(2, 1, [](std::uint32_t x, std::uint32_t) {
    return x == 0 ? std::array<float, 4>{4.0f, 0.0f, -2.0f, 1.0f} : std::array<float, 4>{2.0f, 1.0f, 0.0f, 1.0f};
  });
  ImageLevel next;
  ASSERT_TRUE(make_next_mip(D3DFMT_A32B32G32R32F, source, next));
  EXPECT_EQ(format_test::float_pixel(next, 0, 0), (std::array<float, 4>{3.0f, 0.5f, -1.0f, 1.0f}));
}

}  // namespace
