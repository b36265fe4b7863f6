// PNG reading of every colour type and bit depth into the D3DFORMAT layouts,
// the writer's round trip, and refusal of damaged files.
#include <png.h>
#include <zlib.h>

#include <csetjmp>

#include "tests/imagecodec/format_test_support.h"

using namespace imagecodec;

namespace {

using namespace format_test;

// Writes a PNG with libpng from rows already packed in the file's own
// layout (as png_write_image takes them).
struct PngFixture {
  // Every case in read_cases() keeps this width and height, so a row there packs three pixels and
  // there are two rows. A case with another size would also need another expected size in the test
  // that reads it.
  std::uint32_t width = 3;
  std::uint32_t height = 2;
  int color_type = PNG_COLOR_TYPE_RGB;
  int bit_depth = 8;
  int interlace = PNG_INTERLACE_NONE;
  // One entry for each image row, top row first. png_write_image reads as many row pointers as the
  // height set in IHDR, so a shorter list would make it read past the end.
  std::vector<Bytes> rows = {};
  // When empty, no PLTE chunk is written; a palette image needs one to be valid.
  std::vector<png_color> palette = {};
  // May be shorter than the palette: by the PNG standard the entries it does not reach are opaque.
  // With {0, 128} over four colours, entries 2 and 3 read back with alpha 255.
  Bytes palette_alpha = {};           // tRNS for palette images
  // Borrowed, not owned: the colour must still exist when encode() runs. The cases point it at
  // constants of this namespace for that reason.
  const png_color_16* key = nullptr;  // tRNS for grey and RGB images
};

// Write callback for libpng, which may call it many times for one image, so it appends. The io
// pointer is the Bytes that encode_guarded registered with png_set_write_fn.
void append_to_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Does the libpng calls that can fail, while png, info and out stay with encode(). A failure
// therefore comes back as false to a function that still holds the structs and can free them.
bool encode_guarded(png_structp png, png_infop info, const PngFixture& f, Bytes* out) {
  // libpng reports a fatal error by jumping back to this point, where setjmp then yields a
  // non-zero value. It has to stand before the first libpng call that can fail, or the jump would
  // have no valid target.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_write_fn(png, out, append_to_bytes, nullptr);
  // IHDR comes before the palette and the transparency, because libpng judges those by the colour
  // type and bit depth set here.
  png_set_IHDR(png, info, f.width, f.height, f.bit_depth, f.color_type, f.interlace,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!f.palette.empty()) png_set_PLTE(png, info, f.palette.data(), static_cast<int>(f.palette.size()));
  if (!f.palette_alpha.empty())
    png_set_tRNS(png, info, f.palette_alpha.data(), static_cast<int>(f.palette_alpha.size()), nullptr);
  if (f.key != nullptr) png_set_tRNS(png, info, nullptr, 0, f.key);
  png_write_info(png, info);
  // png_write_image wants an array of row pointers. It also runs the seven Adam7 passes itself, so
  // an interlaced fixture supplies the same full rows as a plain one.
  std::vector<png_bytep> rows;
  for (const Bytes& row : f.rows) rows.push_back(const_cast<png_bytep>(row.data()));
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  return true;
}

Bytes encode(const PngFixture& fixture) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Bytes out;
  // An ASSERT would not compile here, since it returns without a value, and the structs below must
  // be destroyed after a failure too. A failed encode marks the test as failed and still returns
  // the bytes written so far.
  EXPECT_TRUE(encode_guarded(png, info, fixture, &out));
  png_destroy_write_struct(&png, &info);
  return out;
}

// Each 8-bit sample v as the 16-bit sample v * 257, most significant byte first.
Bytes widen16(const Bytes& row) {
  Bytes wide;
  // Writing the byte twice is the multiplication by 257: 200 (0xC8) becomes 0xC8C8 = 51400.
  // Scaling from 65535 down to 255 gives exactly 200 again, so the 16-bit cases can share the
  // expected pixels of the 8-bit ones.
  for (std::uint8_t v : row) wide.insert(wide.end(), {v, v});
  return wide;
}

// The three pixels are (200, 10, 20), (30, 220, 40) and (50, 60, 230). They equal the first three
// colours of PALETTE, and red and blue differ in each, so a missed channel swap shows.
const Bytes RGB_ROW0 = {200, 10, 20, 30, 220, 40, 50, 60, 230};
const Bytes RGB_ROW1 = {1, 2, 3, 250, 251, 252, 128, 0, 255};
// Both rows above with red and blue exchanged, 9 bytes a row and no padding between them: the
// second row begins at byte 9 with 3, 2, 1.
const Bytes BGR_EXPECTED = {20, 10, 200, 40, 220, 30, 230, 60, 50, 3, 2, 1, 252, 251, 250, 255, 0, 128};
const Bytes RGBA_ROW0 = {200, 10, 20, 255, 30, 220, 40, 128, 50, 60, 230, 0};
const Bytes RGBA_ROW1 = {1, 2, 3, 1, 250, 251, 252, 254, 128, 0, 255, 77};
// Alpha must not touch the colour: the pixel with alpha 0 keeps 230, 60, 50, so a reader that
// premultiplied or cleared it would fail.
const Bytes BGRA_EXPECTED = {20, 10, 200, 255, 40, 220, 30, 128, 230, 60, 50, 0,
                             3,  2,  1,   1,   252, 251, 250, 254, 255, 0, 128, 77};
const std::vector<png_color> PALETTE = {{200, 10, 20}, {30, 220, 40}, {50, 60, 230}, {1, 2, 3}};
// The fields are index, red, green, blue, grey, so the grey key is the last one. The value 20
// occurs once in each row of the tRNS case, and just those two pixels get alpha 0.
const png_color_16 GREY_KEY = {0, 0, 0, 0, 20};
// Equals the second pixel of RGB_ROW0. All three channels have to match for a pixel to become
// transparent, so the other five stay at 255.
const png_color_16 RGB_KEY = {0, 30, 220, 40, 0};

struct ReadCase {
  const char* name;
  PngFixture fixture;
  D3DFORMAT format;
  Bytes pixels;
};

std::vector<ReadCase> read_cases() {
  // The format follows from the transparency: grey gives L8 and colour R8G8B8, while an alpha
  // channel or a tRNS chunk turns these into A8L8 and A8R8G8B8. Samples below 8 bits are packed
  // from the high bit down. Grey 0xA0 starts with bits 1, 0, 1 and gives 255, 0, 255; palette row
  // 0x18 is 00 01 10 and then padding, so indices 0, 1, 2, and 0xC4 gives 3, 0, 1.
  return {
      {.name = "grey 1-bit",
       .fixture = {.color_type = PNG_COLOR_TYPE_GRAY, .bit_depth = 1, .rows = {{0xA0}, {0x40}}},
       .format = D3DFMT_L8,
       .pixels = {255, 0, 255, 0, 255, 0}},
      {.name = "grey 8-bit",
       .fixture = {.color_type = PNG_COLOR_TYPE_GRAY, .bit_depth = 8, .rows = {{10, 20, 30}, {40, 50, 60}}},
       .format = D3DFMT_L8,
       .pixels = {10, 20, 30, 40, 50, 60}},
      // 16-bit samples are scaled (not cut) to 8 bits: 0x1234 -> 18, 0xFEFF -> 254.
      {.name = "grey 16-bit",
       .fixture = {.color_type = PNG_COLOR_TYPE_GRAY,
                   .bit_depth = 16,
                   .rows = {{0x00, 0x00, 0x80, 0x80, 0xFF, 0xFF}, {0x12, 0x34, 0x01, 0x01, 0xFE, 0xFF}}},
       .format = D3DFMT_L8,
       .pixels = {0, 128, 255, 18, 1, 254}},
      {.name = "grey+alpha 8-bit",
       .fixture = {.color_type = PNG_COLOR_TYPE_GRAY_ALPHA,
                   .bit_depth = 8,
                   .rows = {{10, 255, 20, 128, 30, 0}, {40, 1, 50, 2, 60, 3}}},
       .format = D3DFMT_A8L8,
       .pixels = {10, 255, 20, 128, 30, 0, 40, 1, 50, 2, 60, 3}},
      {.name = "grey 8-bit with tRNS",
       .fixture = {.color_type = PNG_COLOR_TYPE_GRAY,
                   .bit_depth = 8,
                   .rows = {{10, 20, 30}, {20, 50, 60}},
                   .key = &GREY_KEY},
       .format = D3DFMT_A8L8,
       .pixels = {10, 255, 20, 0, 30, 255, 20, 0, 50, 255, 60, 255}},
      {.name = "palette 2-bit with tRNS",
       .fixture = {.color_type = PNG_COLOR_TYPE_PALETTE,
                   .bit_depth = 2,
                   .rows = {{0x18}, {0xC4}},
                   .palette = PALETTE,
                   .palette_alpha = {0, 128}},
       .format = D3DFMT_A8R8G8B8,
       .pixels = {20, 10, 200, 0, 40, 220, 30, 128, 230, 60, 50, 255,
                  3,  2,  1,   255, 20, 10, 200, 0, 40, 220, 30, 128}},
      {.name = "palette 8-bit",
       .fixture = {.color_type = PNG_COLOR_TYPE_PALETTE,
                   .bit_depth = 8,
                   .rows = {{0, 1, 2}, {3, 0, 1}},
                   .palette = PALETTE},
       .format = D3DFMT_R8G8B8,
       .pixels = {20, 10, 200, 40, 220, 30, 230, 60, 50, 3, 2, 1, 20, 10, 200, 40, 220, 30}},
      {.name = "RGB 8-bit",
       .fixture = {.color_type = PNG_COLOR_TYPE_RGB, .bit_depth = 8, .rows = {RGB_ROW0, RGB_ROW1}},
       .format = D3DFMT_R8G8B8,
       .pixels = BGR_EXPECTED},
      {.name = "RGB 16-bit",
       .fixture = {.color_type = PNG_COLOR_TYPE_RGB, .bit_depth = 16, .rows = {widen16(RGB_ROW0), widen16(RGB_ROW1)}},
       .format = D3DFMT_R8G8B8,
       .pixels = BGR_EXPECTED},
      {.name = "RGB 8-bit with tRNS",
       .fixture = {.color_type = PNG_COLOR_TYPE_RGB, .bit_depth = 8, .rows = {RGB_ROW0, RGB_ROW1}, .key = &RGB_KEY},
       .format = D3DFMT_A8R8G8B8,
       .pixels = {20, 10, 200, 255, 40, 220, 30, 0, 230, 60, 50, 255,
                  3,  2,  1,   255, 252, 251, 250, 255, 255, 0, 128, 255}},
      {.name = "RGB 8-bit Adam7",
       .fixture = {.color_type = PNG_COLOR_TYPE_RGB,
                   .bit_depth = 8,
                   .interlace = PNG_INTERLACE_ADAM7,
                   .rows = {RGB_ROW0, RGB_ROW1}},
       .format = D3DFMT_R8G8B8,
       .pixels = BGR_EXPECTED},
      {.name = "RGBA 8-bit",
       .fixture = {.color_type = PNG_COLOR_TYPE_RGB_ALPHA, .bit_depth = 8, .rows = {RGBA_ROW0, RGBA_ROW1}},
       .format = D3DFMT_A8R8G8B8,
       .pixels = BGRA_EXPECTED},
      {.name = "RGBA 16-bit",
       .fixture = {.color_type = PNG_COLOR_TYPE_RGB_ALPHA,
                   .bit_depth = 16,
                   .rows = {widen16(RGBA_ROW0), widen16(RGBA_ROW1)}},
       .format = D3DFMT_A8R8G8B8,
       .pixels = BGRA_EXPECTED},
  };
}

TEST(PngRead, EveryColourTypeAndDepthLandsInItsFormat) {
  for (const ReadCase& c : read_cases()) {
    SCOPED_TRACE(c.name);
    // The 3 and 2 are the default sides of PngFixture, which no case changes.
    Image image = read_as(encode(c.fixture), {3, 2, 1, c.format, FileFormat::PNG});
    EXPECT_EQ(image.levels[0].pixels, c.pixels);
  }
}

TEST(PngWrite, TranslucentImageRoundTripsExactly) {
  // Both sides are odd, so code that assumes rows of an even or aligned width would show up as
  // shifted pixels.
  ImageLevel level = make_natural_level(37, 21, true);
  Image image = read_as(write_to_bytes(write_png, level), {37, 21, 1, D3DFMT_A8R8G8B8, FileFormat::PNG});
  EXPECT_EQ(image.levels[0].pixels, level.pixels);
}

// Same writer call as in the test above, but on a level without translucent pixels. The level
// carries no format, so the three-channel result depends on its alpha bytes, and the comparison
// drops them from the source.
TEST(PngWrite, OpaqueImageIsWrittenAsRgb) {
  ImageLevel level = make_natural_level(19, 11, false);
  Image image = read_as(write_to_bytes(write_png, level), {19, 11, 1, D3DFMT_R8G8B8, FileFormat::PNG});
  EXPECT_EQ(image.levels[0].pixels, without_alpha(level));
}

// A writer into a held stream, run on a scratch file.
Bytes write_through_stream(const ImageLevel& level, D3DFORMAT format, WriteError* result) {
  // Declared first and so destroyed last, after the bytes to return have been read from the file.
  ScratchDirectory dir;
  const std::string path = dir.file("out");
  // Binary mode matters on Windows, where text mode would turn each 0x0A byte of the image into
  // two bytes.
  std::FILE* stream = std::fopen(path.c_str(), "wb");
  *result = write_png(level, format, stream);
  // The stream belongs to the caller, so it is closed here and not by the writer. Closing also
  // flushes the buffered bytes, which must happen before the file is read back.
  std::fclose(stream);
  return read_file_bytes(path);
}

TEST(PngWrite, IntoAHeldStreamGreyAndColour) {
  ImageLevel grey{23, 9, {}};
  // The cast wraps modulo 256: i = 37 gives 259, stored as 3. As 7 is odd, the 207 pixels all get
  // different values, so a misplaced one cannot go unnoticed.
  for (std::uint32_t i = 0; i < 23 * 9; ++i) grey.pixels.push_back(static_cast<std::uint8_t>(i * 7));
  WriteError result;
  Image image = read_as(write_through_stream(grey, D3DFMT_L8, &result), {23, 9, 1, D3DFMT_L8, FileFormat::PNG});
  EXPECT_EQ(result, WriteError::NONE);
  EXPECT_EQ(image.levels[0].pixels, grey.pixels);
  const ImageLevel colour = make_natural_level(19, 11, true);
  image = read_as(write_through_stream(colour, D3DFMT_A8R8G8B8, &result), {19, 11, 1, D3DFMT_A8R8G8B8, FileFormat::PNG});
  EXPECT_EQ(image.levels[0].pixels, colour.pixels);
  // Another format, or pixels that do not match the sides: nothing written.
  EXPECT_TRUE(write_through_stream(colour, D3DFMT_R8G8B8, &result).empty());
  // The empty file together with this error shows that the refusal comes before even the PNG
  // signature is written.
  EXPECT_EQ(result, WriteError::INVALID_IMAGE);
  // The level holds 19 * 11 * 4 = 836 bytes, where L8 at these sides would need 209.
  EXPECT_TRUE(write_through_stream(colour, D3DFMT_L8, &result).empty());
  EXPECT_EQ(result, WriteError::INVALID_IMAGE);
}

TEST(PngRead, DamagedFilesAreRefused) {
  const Bytes iend = png_chunk("IEND", {});
  // One 2x1 grey row with filter byte 0.
  const Bytes small_idat = png_chunk("IDAT", deflated({0, 7, 9}));
  // The last byte of a chunk belongs to its CRC, so flipping one bit there leaves the header
  // fields valid and only the checksum wrong.
  Bytes bad_crc = png_ihdr(2, 1, 8, 0);
  bad_crc.back() ^= 1;
  // Arguments of png_ihdr are width, height, bit depth and PNG colour type (0 grey, 2 RGB, 3
  // palette, 6 RGBA). The cases reuse small_idat, which inflates to 3 bytes: enough for 2x1 grey,
  // but the 2x3 image needs three rows of one filter byte and two pixels, 9 bytes.
  const RefusedFile cases[] = {
      {"empty", {}, ReadError::BAD_SIGNATURE},
      {"text", bytes_of("not a png at all"), ReadError::BAD_SIGNATURE},
      {"signature only", png_file({}), ReadError::TRUNCATED},
      {"IHDR crc damaged", png_file({bad_crc, small_idat, iend}), ReadError::BAD_HEADER},
      {"zero width", png_file({png_ihdr(0, 1, 8, 0), small_idat, iend}), ReadError::ZERO_SIZE},
      {"wider than allowed", png_file({png_ihdr(40000, 1, 8, 0), small_idat, iend}), ReadError::SIDE_TOO_LARGE},
      {"RGB at 4 bits", png_file({png_ihdr(2, 1, 4, 2), small_idat, iend}), ReadError::BAD_HEADER},
      {"image data not deflate", png_file({png_ihdr(2, 1, 8, 0), png_chunk("IDAT", {1, 2, 3, 4, 5}), iend}),
       ReadError::BAD_PIXEL_DATA},
      {"too little image data", png_file({png_ihdr(2, 3, 8, 0), small_idat, iend}), ReadError::BAD_PIXEL_DATA},
      {"palette image without palette", png_file({png_ihdr(2, 1, 8, 3), small_idat, iend}), ReadError::BAD_HEADER},
      // Index 9 of a two-entry palette.
      {"index past the palette",
       png_file({png_ihdr(2, 1, 8, 3), png_chunk("PLTE", {1, 2, 3, 4, 5, 6}),
                 png_chunk("IDAT", deflated({0, 1, 9})), iend}),
       ReadError::BAD_PIXEL_DATA},
      // A forged RGBA header of the largest size, 16384 x 16384, over a few
      // bytes: refused before the 1 GiB of pixels would be allocated.
      {"huge header over tiny data", png_file({png_ihdr(16384, 16384, 8, 6), small_idat, iend}), ReadError::TRUNCATED},
  };
  expect_refused(read_png, cases);
  ImageInfo info{};
  // Both files are also in the table above, and read_png_info must name the same error for them as
  // read_png does.
  EXPECT_EQ(read_png_info(png_file({png_ihdr(40000, 1, 8, 0), small_idat, iend}), info), ReadError::SIDE_TOO_LARGE);
  EXPECT_EQ(read_png_info(png_file({bad_crc, small_idat, iend}), info), ReadError::BAD_HEADER);
}

TEST(PngRead, EveryTruncationBeforeTheLastRowIsRefused) {
  // An IEND chunk has no data, so it takes 12 bytes: 4 each for length, type and CRC.
  Bytes file = write_to_bytes(write_png, make_natural_level(16, 8, true));
  // The last 12 bytes are the IEND chunk, which the reader does not need.
  expect_every_truncation_refused(file, read_png, file.size() - 12, 8);
}

}  // namespace
