// Radiance HDR reading (flat and run-length scanlines, every orientation),
// the RLE writer's round trip within RGBE precision, and refusal of damaged
// files.
#include "tests/imagecodec/format_test_support.h"

using namespace imagecodec;

namespace {

using namespace format_test;

Bytes hdr_file(const std::string& resolution, const Bytes& data,
               const std::string& header_lines = "FORMAT=32-bit_rle_rgbe\n") {
  return text_then("#?RADIANCE\n" + header_lines + "\n" + resolution + "\n", data);
}

// The value that RGBE bytes (m, m, m, e) stand for: the middle of their step.
float rgbe_value(std::uint8_t mantissa, std::uint8_t exponent) {
  return (mantissa + 0.5f) * std::ldexp(1.0f, exponent - 136);
}

TEST(HdrRead, EveryOrientationLandsTopDownLeftToRight) {
  // Six flat pixels in file order, pixel k grey with mantissa 10 * (k + 1),
  // for an image 2 wide and 3 high. expected[y * 2 + x] is the k that must
  // land at (x, y).
  Bytes data;
  for (std::uint8_t k = 0; k < 6; ++k) data.insert(data.end(), {std::uint8_t(10 * (k + 1)), 0, 0, 128});
  struct Case {
    const char* resolution;
    int expected[6];
  } cases[] = {
      {"-Y 3 +X 2", {0, 1, 2, 3, 4, 5}}, {"-Y 3 -X 2", {1, 0, 3, 2, 5, 4}},
      {"+Y 3 +X 2", {4, 5, 2, 3, 0, 1}}, {"+Y 3 -X 2", {5, 4, 3, 2, 1, 0}},
      {"+X 2 -Y 3", {0, 3, 1, 4, 2, 5}}, {"+X 2 +Y 3", {2, 5, 1, 4, 0, 3}},
      {"-X 2 -Y 3", {3, 0, 4, 1, 5, 2}}, {"-X 2 +Y 3", {5, 2, 4, 1, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resolution);
    Image image = read_as(hdr_file(c.resolution, data), {2, 3, 1, D3DFMT_A32B32G32R32F, FileFormat::HDR});
    for (std::uint32_t y = 0; y < 3; ++y)
      for (std::uint32_t x = 0; x < 2; ++x) {
        std::array<float, 4> pixel = float_pixel(image.levels[0], x, y);
        EXPECT_EQ(pixel[0], rgbe_value(std::uint8_t(10 * (c.expected[y * 2 + x] + 1)), 128)) << x << "," << y;
        EXPECT_EQ(pixel[1], rgbe_value(0, 128));
        EXPECT_EQ(pixel[3], 1.0f);
      }
  }
}

TEST(HdrRead, HeaderVariantsOfOtherWritersAreAccepted) {
  const Bytes pixel = {128, 64, 32, 129};
  const std::string headers[] = {
      "#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n",
      "#?RADIANCE\r\nFORMAT=32-bit_rle_rgbe\r\n\r\n-Y 1 +X 1\r\n",
      "#?RADIANCE\n# made by hand\nEXPOSURE=1.5\nSOFTWARE=x\n\n-Y  1  +X  1\n",
      "#?RADIANCE\n\n-Y 1 +X 1\n",  // no FORMAT line: RGBE is the default
  };
  for (const std::string& header : headers) {
    SCOPED_TRACE(header);
    Bytes file = bytes_of(header);
    file.insert(file.end(), pixel.begin(), pixel.end());
    Image image;
    ASSERT_EQ(read_hdr(file, image), ReadError::NONE);
    EXPECT_EQ(float_pixel(image.levels[0], 0, 0), (std::array<float, 4>{rgbe_value(128, 129), rgbe_value(64, 129),
                                                                         rgbe_value(32, 129), 1.0f}));
  }
}

TEST(HdrRead, RunLengthScanlineWithRunsAndLiterals) {
  // One scanline of 8: red one run of 8, green eight literals, blue a run
  // of 4 then four literals, exponent one run.
  Bytes data = {2, 2, 0, 8, 136, 100, 8, 1, 2, 3, 4, 5, 6, 7, 8, 132, 50, 4, 1, 2, 3, 4, 136, 129};
  Image image;
  ASSERT_EQ(read_hdr(hdr_file("-Y 1 +X 8", data), image), ReadError::NONE);
  const std::uint8_t blue[8] = {50, 50, 50, 50, 1, 2, 3, 4};
  for (std::uint32_t x = 0; x < 8; ++x) {
    std::array<float, 4> pixel = float_pixel(image.levels[0], x, 0);
    EXPECT_EQ(pixel[0], rgbe_value(100, 129));
    EXPECT_EQ(pixel[1], rgbe_value(std::uint8_t(x + 1), 129));
    EXPECT_EQ(pixel[2], rgbe_value(blue[x], 129));
    EXPECT_EQ(pixel[3], 1.0f);
  }
}

ImageLevel hdr_content(std::uint32_t width, std::uint32_t height) {
  return make_float_level(width, height, [](std::uint32_t x, std::uint32_t y) {
    // Runs (constant rows), steps, a wide range of magnitudes, black.
    float base = y % 3 == 0 ? 0.75f : (x % 5 + 1) * std::pow(10.0f, float(int(y % 7) - 3));
    return std::array<float, 4>{base, base * 0.5f, y == 1 && x == 2 ? 0.0f : base * 2.0f, 0.25f};
  });
}

TEST(HdrWrite, RoundTripStaysWithinRgbePrecision) {
  // 16 wide is run-length encoded, 5 wide is flat.
  for (std::uint32_t width : {16u, 5u, 300u}) {
    SCOPED_TRACE(width);
    ImageLevel level = hdr_content(width, 9);
    Bytes file = write_to_bytes(write_hdr, level);
    Image image = read_as(file, {width, 9, 1, D3DFMT_A32B32G32R32F, FileFormat::HDR});
    for (std::uint32_t y = 0; y < 9; ++y)
      for (std::uint32_t x = 0; x < width; ++x) {
        std::array<float, 4> in = float_pixel(level, x, y), out = float_pixel(image.levels[0], x, y);
        // RGBE shares one exponent: each channel is within one 8-bit step of
        // the brightest channel.
        float step = std::max({in[0], in[1], in[2]}) / 128.0f;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], in[c], step) << x << "," << y << " channel " << c;
        EXPECT_EQ(out[3], 1.0f);
      }
    // What was read is written again byte for byte.
    EXPECT_EQ(write_to_bytes(write_hdr, image.levels[0]), file);
  }
}

TEST(HdrWrite, HeaderAndUnstorableValues) {
  ImageLevel level = make_float_level(2, 1, [](std::uint32_t x, std::uint32_t) {
    return x == 0 ? std::array<float, 4>{-1.0f, std::nanf(""), 0.0f, 1.0f}
                  : std::array<float, 4>{1.0f, 0.5f, 0.25f, 1.0f};
  });
  // Negative and NaN channels are stored as 0; 1.0 is mantissa 128 at
  // exponent 129.
  Bytes expected = bytes_of("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 2\n");
  expected.insert(expected.end(), {0, 0, 0, 0, 128, 64, 32, 129});
  EXPECT_EQ(write_to_bytes(write_hdr, level), expected);
}

TEST(HdrRead, DamagedAndUnsupportedFilesAreRefused) {
  const Bytes pixel = {128, 128, 128, 129};
  const RefusedFile cases[] = {
      {"empty", {}, ReadError::BAD_SIGNATURE},
      {"wrong magic", bytes_of("#?OTHER\n\n-Y 1 +X 1\n\x80\x80\x80\x81"), ReadError::BAD_SIGNATURE},
      {"XYZE format", hdr_file("-Y 1 +X 1", pixel, "FORMAT=32-bit_rle_xyze\n"), ReadError::UNSUPPORTED_PIXEL_FORMAT},
      {"unknown format", hdr_file("-Y 1 +X 1", pixel, "FORMAT=16-bit_rgb\n"), ReadError::BAD_HEADER},
      {"no empty line after header", bytes_of("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n"), ReadError::TRUNCATED},
      {"same axis twice", hdr_file("-Y 1 +Y 1", pixel), ReadError::BAD_HEADER},
      {"missing size", hdr_file("-Y +X 1", pixel), ReadError::BAD_HEADER},
      {"resolution with garbage", hdr_file("-Y 1 +X 1 junk", pixel), ReadError::BAD_HEADER},
      {"zero width", hdr_file("-Y 1 +X 0", pixel), ReadError::ZERO_SIZE},
      {"wider than allowed", hdr_file("-Y 1 +X 40000", pixel), ReadError::SIDE_TOO_LARGE},
      {"flat pixels missing", hdr_file("-Y 2 +X 1", pixel), ReadError::TRUNCATED},
      {"scanline length differs", hdr_file("-Y 1 +X 8", {2, 2, 0, 9, 136, 1, 136, 1, 136, 1, 136, 1}),
       ReadError::BAD_PIXEL_DATA},
      {"run past the scanline", hdr_file("-Y 1 +X 8", {2, 2, 0, 8, 137, 1, 136, 1, 136, 1, 136, 1}),
       ReadError::BAD_PIXEL_DATA},
      {"literal past the scanline", hdr_file("-Y 1 +X 8", {2, 2, 0, 8, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
       ReadError::BAD_PIXEL_DATA},
      {"literal of zero bytes", hdr_file("-Y 1 +X 8", {2, 2, 0, 8, 0, 136, 1, 136, 1, 136, 1, 136, 1}),
       ReadError::BAD_PIXEL_DATA},
      {"huge header over tiny data", hdr_file("-Y 16384 +X 16384", pixel), ReadError::TRUNCATED},
      // A pixel, then an old-style marker that repeats it four times.
      {"old-style runs", hdr_file("-Y 1 +X 5", {128, 64, 32, 129, 1, 1, 1, 4}), ReadError::UNSUPPORTED_ENCODING},
  };
  expect_refused(read_hdr, cases);
  ImageInfo info{};
  EXPECT_EQ(read_hdr_info(hdr_file("-Y 1 +X 1", pixel, "FORMAT=32-bit_rle_xyze\n"), info),
            ReadError::UNSUPPORTED_PIXEL_FORMAT);
}

TEST(HdrRead, EveryTruncationIsRefused) {
  for (std::uint32_t width : {16u, 5u}) {
    Bytes file = write_to_bytes(write_hdr, hdr_content(width, 4));
    expect_every_truncation_refused(file, read_hdr, file.size(), std::string_view("#?RADIANCE").size());
  }
}

}  // namespace
