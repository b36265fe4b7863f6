// PPM and PGM reading (plain and binary, comments, every maxval), the P6
// writer, and refusal of damaged files.
#include "tests/imagecodec/format_test_support.h"

using namespace imagecodec;

namespace {

using namespace format_test;

// The size is stored per case because the files differ in shape. The expected pixels are tightly
// packed, top row first.
struct ReadCase {
  const char* name;
  Bytes file;
  D3DFORMAT format;
  std::uint32_t width;
  std::uint32_t height;
  Bytes pixels;
};

TEST(PpmRead, EveryVariantLandsInItsFormat) {
  // Plain samples are split by any white space, so the 12 numbers of the P3 case may sit 3, 4 and
  // 5 to a line although a row holds 6. Binary samples take one byte up to maxval 255 and two
  // above it. In the last case blue is 0x00FF, and 255 * 255 / 65535 = 0.99 rounds to 1.
  const ReadCase cases[] = {
      // Samples arrive R,G,B; R8G8B8 holds B,G,R.
      {.name = "P6 with comments",
       .file = text_then("P6 # made by hand\n2 # width\n1\n255\n", {10, 20, 30, 40, 50, 60}),
       .format = D3DFMT_R8G8B8,
       .width = 2,
       .height = 1,
       .pixels = {30, 20, 10, 60, 50, 40}},
      {.name = "P3 over several lines",
       .file = bytes_of("P3\n2 2\n255\n1 2 3\n4 5 6 7\n8 9 10 11 12\n"),
       .format = D3DFMT_R8G8B8,
       .width = 2,
       .height = 2,
       .pixels = {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
      {.name = "P5",
       .file = text_then("P5\n3 1\n255\n", {0, 128, 255}),
       .format = D3DFMT_L8,
       .width = 3,
       .height = 1,
       .pixels = {0, 128, 255}},
      {.name = "P2 with tabs and CR LF",
       .file = bytes_of("P2\r\n2\t1\r\n255\r\n7\t9\r\n"),
       .format = D3DFMT_L8,
       .width = 2,
       .height = 1,
       .pixels = {7, 9}},
      // maxval 1: 0 and 1 become 0 and 255.
      {.name = "P5 maxval 1",
       .file = text_then("P5 2 1 1\n", {0, 1}),
       .format = D3DFMT_L8,
       .width = 2,
       .height = 1,
       .pixels = {0, 255}},
      // maxval 1000 scaled with rounding: 500 -> 127.5 -> 128, 2 -> 0.51 -> 1.
      {.name = "P2 maxval 1000",
       .file = bytes_of("P2 3 1 1000\n1000 500 2\n"),
       .format = D3DFMT_L8,
       .width = 3,
       .height = 1,
       .pixels = {255, 128, 1}},
      // 16-bit samples, most significant byte first: 0x8000 -> 127.5... -> 128.
      {.name = "P6 maxval 65535",
       .file = text_then("P6 1 1 65535\n", {0xFF, 0xFF, 0x80, 0x00, 0x00, 0xFF}),
       .format = D3DFMT_R8G8B8,
       .width = 1,
       .height = 1,
       .pixels = {1, 128, 255}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Image image = read_as(c.file, {c.width, c.height, 1, c.format, FileFormat::PPM});
    EXPECT_EQ(image.levels[0].pixels, c.pixels);
  }
}

TEST(PpmWrite, WritesP6AndRoundTripsExactly) {
  // The lambda returns a pixel in memory order B,G,R,A, so 1, 2, 3, 4 must be written as 3, 2, 1.
  // Comparing the exact file matters because a round trip alone would also pass if writer and
  // reader swapped the channels in the same wrong way.
  ImageLevel level = make_bgra_level(2, 1, [](std::uint32_t x, std::uint32_t) {
    return x == 0 ? std::array<std::uint8_t, 4>{1, 2, 3, 4} : std::array<std::uint8_t, 4>{250, 251, 252, 0};
  });
  // Alpha is dropped; samples go out R,G,B.
  EXPECT_EQ(write_to_bytes(write_ppm, level), text_then("P6\n2 1\n255\n", {3, 2, 1, 252, 251, 250}));

  // The second half checks the writer against the reader on a larger image, whose rows are 33 * 3
  // = 99 bytes and carry no padding.
  ImageLevel natural = make_natural_level(33, 17, false);
  Image image = read_as(write_to_bytes(write_ppm, natural), {33, 17, 1, D3DFMT_R8G8B8, FileFormat::PPM});
  EXPECT_EQ(image.levels[0].pixels, without_alpha(natural));
}

TEST(PpmRead, DamagedAndUnsupportedFilesAreRefused) {
  // Rows are built so that the named fault is the one met. The 40000-wide file carries all its
  // 40000 bytes, so its refusal cannot come from missing data. In P61 the digit after the magic
  // must not be taken as a width. The sample 50 is within maxval 100 and 101 is not. The huge
  // header asks for 16384 * 16384 * 3 bytes and brings 3.
  const RefusedFile cases[] = {
      {"empty", {}, ReadError::BAD_SIGNATURE},
      {"bitmap P1", bytes_of("P1\n1 1\n1\n"), ReadError::UNSUPPORTED_PIXEL_FORMAT},
      {"bitmap P4", text_then("P4\n8 1\n", {0xFF}), ReadError::UNSUPPORTED_PIXEL_FORMAT},
      {"PAM P7", bytes_of("P7\nWIDTH 1\n"), ReadError::UNSUPPORTED_PIXEL_FORMAT},
      {"magic without separator", text_then("P61 1 255\n", {1, 2, 3}), ReadError::BAD_SIGNATURE},
      {"maxval 0", text_then("P5 1 1 0\n", {0}), ReadError::BAD_HEADER},
      {"maxval above 65535", text_then("P5 1 1 65536\n", {0, 0}), ReadError::BAD_HEADER},
      {"zero width", text_then("P5 0 1 255\n", {}), ReadError::ZERO_SIZE},
      {"wider than allowed", text_then("P5 40000 1 255\n", Bytes(40000)), ReadError::SIDE_TOO_LARGE},
      {"number with garbage", text_then("P5 2x 1 255\n", {1, 2}), ReadError::BAD_HEADER},
      {"no separator after maxval", text_then("P5 1 1 255", {}), ReadError::TRUNCATED},
      {"binary sample above maxval", text_then("P5 2 1 100\n", {50, 101}), ReadError::BAD_PIXEL_DATA},
      {"plain sample above maxval", bytes_of("P2 2 1 100\n50 101\n"), ReadError::BAD_PIXEL_DATA},
      {"plain sample not a number", bytes_of("P2 2 1 100\n50 x\n"), ReadError::BAD_PIXEL_DATA},
      {"huge header over tiny data", text_then("P6 16384 16384 255\n", {1, 2, 3}), ReadError::TRUNCATED},
  };
  expect_refused(read_ppm, cases);
}

TEST(PpmRead, EveryTruncationIsRefused) {
  // The bound is the whole file: 5 * 3 pixels of 3 bytes make 45, and the header P6, 5 3, 255 with
  // its three line ends takes 11.
  expect_every_truncation_refused(write_to_bytes(write_ppm, make_natural_level(5, 3, false)), read_ppm,
                                  5 * 3 * 3 + 11, 3);
  Bytes plain = bytes_of("P3\n2 2\n255\n1 2 3\n4 5 6 7\n8 9 10 11 12");
  // Dropping just the last character turns the sample 12 into 1, which is still a valid file, so
  // that cut is left out. One character less leaves 11 of the 12 samples.
  expect_every_truncation_refused(plain, read_ppm, plain.size() - 1, 3);
  // With two bytes per sample, a cut can also fall in the middle of one.
  Bytes wide = text_then("P5 2 1 65535\n", {1, 2, 3, 4});
  expect_every_truncation_refused(wide, read_ppm, wide.size(), 3);
}

}  // namespace
