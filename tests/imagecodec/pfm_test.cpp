// PFM reading ("PF" and "Pf", both byte orders, rows bottom to top), the
// writer's exact round trip, and refusal of damaged files.
#include "tests/imagecodec/format_test_support.h"
#include "tests/support/byte_builder.h"

using namespace imagecodec;

namespace {

using namespace format_test;

// Values are written in the order given, with no reordering of rows or channels, so a caller must
// list them as the file stores them: bottom row first.
Bytes float_bytes(std::initializer_list<float> values, bool little_endian) {
  ByteBuilder out;
  for (float v : values) {
    if (little_endian) out.f32(v);
    else out.f32_be(v);
  }
  return out.data();
}

// The level must be R32F, four bytes a pixel with no padding between rows; the format is not
// checked here. The bytes are copied out because a byte buffer can't portably be read through a
// float pointer.
float r32f_pixel(const ImageLevel& level, std::uint32_t x, std::uint32_t y) {
  float v;
  std::memcpy(&v, &level.pixels[(std::size_t{y} * level.width + x) * 4], 4);
  return v;
}

TEST(PfmRead, GreyInEitherByteOrderIsR32FTopDown) {
  // Stored rows come bottom first: the file's first row is the image's last.
  for (bool little_endian : {true, false}) {
    SCOPED_TRACE(little_endian ? "little-endian" : "big-endian");
    // The sign of the scale tells the reader the byte order, negative for little-endian, so the
    // header and the sample bytes have to switch together.
    Bytes file = text_then(little_endian ? "Pf\n2 2\n-1.0\n" : "Pf\n2 2\n1.0\n",
                           float_bytes({1.5f, -2.0f, 3.25f, 1e30f}, little_endian));
    Image image = read_as(file, {2, 2, 1, D3DFMT_R32F, FileFormat::PFM});
    // 3.25 is the third value stored, the start of the file's second row, which is the top row of
    // a 2x2 image.
    EXPECT_EQ(r32f_pixel(image.levels[0], 0, 0), 3.25f);
    EXPECT_EQ(r32f_pixel(image.levels[0], 1, 0), 1e30f);
    EXPECT_EQ(r32f_pixel(image.levels[0], 0, 1), 1.5f);
    EXPECT_EQ(r32f_pixel(image.levels[0], 1, 1), -2.0f);
  }
}

TEST(PfmRead, ColourBigEndianGetsAlphaOne) {
  // Single spaces separate the header fields here instead of newlines, and the scale has an
  // explicit plus sign. Its size of 0.5 is not applied to the samples: a stored 4 is expected back
  // as 4.
  Image image = read_as(text_then("PF 1 2 +0.5 ", float_bytes({1, 2, 3, 4, 5, 6}, false)),
                        {1, 2, 1, D3DFMT_A32B32G32R32F, FileFormat::PFM});
  EXPECT_EQ(float_pixel(image.levels[0], 0, 0), (std::array<float, 4>{4, 5, 6, 1}));
  EXPECT_EQ(float_pixel(image.levels[0], 0, 1), (std::array<float, 4>{1, 2, 3, 1}));
}

TEST(PfmWrite, WritesLittleEndianBottomUpAndRoundTripsExactly) {
  // The alpha of 0.5 must not reach the file: the expected data has three floats a pixel, the y =
  // 1 pixel first.
  ImageLevel level = make_float_level(1, 2, [](std::uint32_t, std::uint32_t y) {
    return y == 0 ? std::array<float, 4>{1, 2, 3, 0.5f} : std::array<float, 4>{-4, 5e-20f, 6e20f, 0.5f};
  });
  EXPECT_EQ(write_to_bytes(write_pfm, level),
            text_then("PF\n1 2\n-1.0\n", float_bytes({-4, 5e-20f, 6e20f, 1, 2, 3}, true)));

  // Alpha is 1 throughout because the file can't carry it and the reader fills in 1; with another
  // value the comparison of whole pixel buffers below would fail.
  ImageLevel wide = make_float_level(7, 5, [](std::uint32_t x, std::uint32_t y) {
    return std::array<float, 4>{x * 0.1f, y * -3.0f, (x + y) * 1e5f, 1.0f};
  });
  Image image = read_as(write_to_bytes(write_pfm, wide), {7, 5, 1, D3DFMT_A32B32G32R32F, FileFormat::PFM});
  EXPECT_EQ(image.levels[0].pixels, wide.pixels);
}

TEST(PfmRead, DamagedAndUnsupportedFilesAreRefused) {
  // Four bytes are all the data a 1x1 "Pf" image needs, so the bad scales below are refused for
  // the header and not for missing samples. A 1x1 "PF" image needs twelve.
  const Bytes one_grey = float_bytes({1.0f}, true);
  const RefusedFile cases[] = {
      {"empty", {}, ReadError::BAD_SIGNATURE},
      {"other magic", text_then("PX\n1 1\n-1.0\n", one_grey), ReadError::BAD_SIGNATURE},
      {"four channels", text_then("PF4\n1 1\n-1.0\n", one_grey), ReadError::UNSUPPORTED_PIXEL_FORMAT},
      {"zero scale", text_then("Pf\n1 1\n0.0\n", one_grey), ReadError::BAD_HEADER},
      {"scale not a number", text_then("Pf\n1 1\nabc\n", one_grey), ReadError::BAD_HEADER},
      {"scale infinite", text_then("Pf\n1 1\ninf\n", one_grey), ReadError::BAD_HEADER},
      {"negative width", text_then("Pf\n-1 1\n-1.0\n", one_grey), ReadError::BAD_HEADER},
      {"zero height", text_then("Pf\n1 0\n-1.0\n", one_grey), ReadError::ZERO_SIZE},
      {"wider than allowed", text_then("Pf\n40000 1\n-1.0\n", one_grey), ReadError::SIDE_TOO_LARGE},
      {"no separator after scale", bytes_of("Pf\n1 1\n-1.0"), ReadError::TRUNCATED},
      {"colour data short", text_then("PF\n1 1\n-1.0\n", float_bytes({1, 2}, true)), ReadError::TRUNCATED},
      {"huge header over tiny data", text_then("PF\n16384 16384\n-1.0\n", one_grey), ReadError::TRUNCATED},
  };
  expect_refused(read_pfm, cases);
}

TEST(PfmRead, EveryTruncationIsRefused) {
  // The full file is 84 bytes: a 12-byte header, then 3 x 2 pixels of 12 bytes each.
  Bytes file = write_to_bytes(write_pfm, make_float_level(3, 2, [](std::uint32_t x, std::uint32_t y) {
                                return std::array<float, 4>{float(x), float(y), 1.0f, 1.0f};
                              }));
  // The 3 passed last is the length of "PF" with its newline.
  expect_every_truncation_refused(file, read_pfm, file.size(), 3);
}

}  // namespace
