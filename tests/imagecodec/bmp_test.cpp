// BMP files: orientation, channel order and alpha of every pixel layout,
// palettes, RLE8 and RLE4, damaged and hostile headers, and the writer.

#include <gtest/gtest.h>

#include <array>

#include "imagecodec/formats.h"
#include "tests/imagecodec/format_test_support.h"
#include "tests/support/byte_builder.h"

using namespace imagecodec;

namespace {

using Bgrx = std::array<std::uint8_t, 4>;

// Values for the info header's compression field, which make_bmp writes unchecked. Plain
// uncompressed BI_RGB is 0 and is the default of BmpFields, so a fixture that names no compression
// is uncompressed.
constexpr std::uint32_t BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_JPEG = 4, BI_ALPHABITFIELDS = 6;

// A BMP file to build; fixture rows name the fields that differ from a
// 1x1 24-bit BI_RGB file with a 40-byte info header.
struct BmpFields {
  // Signed so that fixtures can state a negative width, which must be refused, and a negative
  // height, which means that the rows are stored top to bottom.
  std::int32_t width = 1, height = 1;
  std::uint16_t bit_count = 24;
  std::uint32_t compression = 0;
  // Chooses the layout make_bmp writes: 12 gives the core header with 16-bit sizes, which has no
  // room for compression, masks or colours_used, so those fields are then ignored. Other values
  // give an info header cut or extended to this length.
  std::uint32_t header_size = 40;
  std::vector<std::uint32_t> masks = {};  // after a 40-byte header, else inside the header
  std::vector<Bgrx> palette = {};
  std::uint32_t colours_used = 0;         // 0: the palette's size
  // make_bmp copies these bytes as they are and checks no length, so a fixture must pad its own
  // rows to 4 bytes, or leave bytes out on purpose to be truncated.
  std::vector<std::uint8_t> pixels = {};  // as stored, rows padded
};

// Builds the file in stored order: 14-byte file header, info or core header, masks, palette,
// pixels. Nothing is validated, because the damaged-header tests need contradictory files built
// exactly as described.
ByteBuilder make_bmp(const BmpFields& s) {
  bool core = s.header_size == 12;
  // Masks take up room of their own after a 40-byte header alone, so this condition must match the
  // one that writes them below; otherwise the pixel offset would be wrong. Longer headers already
  // count them in header_size.
  std::size_t masks_after = (!core && s.header_size == 40) ? s.masks.size() * 4 : 0;
  std::size_t palette_bytes = s.palette.size() * (core ? 3 : 4);
  // Where the pixels start, counted from the start of the file. With a 40-byte header and three
  // masks it is 14 + 40 + 12 = 66; with a core header and four colours it is 14 + 12 + 12 = 38.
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
    // A negative height goes out as its two's complement bits, so -2 is stored as 0xFFFFFFFE and
    // the reader has to take the field as signed.
    info.u32(s.width).u32(s.height).u16(1).u16(s.bit_count).u32(s.compression).u32(0).u32(2835).u32(2835);
    // A nonzero colours_used overrides the real count, which lets a header claim 256 colours while
    // the file holds one entry.
    info.u32(s.colours_used != 0 ? s.colours_used : static_cast<std::uint32_t>(s.palette.size())).u32(0);
    // The four mask slots follow the 40-byte part in the order red, green, blue, alpha. Masks that
    // the fixture leaves out become zero, so a 124-byte header without masks has no alpha mask.
    if (s.header_size > 40) {
      for (std::size_t i = 0; i < 4; ++i) info.u32(i < s.masks.size() ? s.masks[i] : 0);
    }
    std::vector<std::uint8_t> fields = info.data();
    // The 4 bytes taken off are the size field, already written to b. The fields come to 36 bytes,
    // or 52 with the mask slots; resize cuts them to 16 for a 20-byte header and fills them with
    // zeros to 104 for a 108-byte one.
    fields.resize(s.header_size - 4);
    b.bytes(fields);
    if (s.header_size == 40) {
      for (std::uint32_t m : s.masks) b.u32(m);
    }
  }
  // Entries are stored blue, green, red. The fourth byte is dropped for the core header, in step
  // with the 3 bytes an entry that palette_bytes counted.
  for (const Bgrx& entry : s.palette) {
    b.u8(entry[0]).u8(entry[1]).u8(entry[2]);
    if (!core) b.u8(entry[3]);
  }
  b.bytes(s.pixels);
  return b;
}

// Reads the file that `fields` make, expecting it to be read in `format`.
Image read_ok(const BmpFields& fields, D3DFORMAT format) {
  // The sign of the height gives the row order, not the size, so a fixture of height -2 must be
  // read as an image 2 rows high.
  auto height = static_cast<std::uint32_t>(fields.height < 0 ? -fields.height : fields.height);
  return format_test::read_as(make_bmp(fields).data(),
                              {static_cast<std::uint32_t>(fields.width), height, 1, format, FileFormat::BMP});
}

// In blue, green, red order these are black, red, green and blue. All four differ, so a wrong
// index shows in the pixels, and 4 is the first index past the end.
const std::vector<Bgrx> FOUR_COLOURS = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};

// The R8G8B8 bytes of palette indices through FOUR_COLOURS-like palettes.
std::vector<std::uint8_t> expand(const std::vector<Bgrx>& palette, const std::vector<int>& indices) {
  // Drops each entry's fourth byte and keeps the blue, green, red order, so index 1 of
  // FOUR_COLOURS gives 0, 0, 255. Indices are not checked against the palette; callers must pass
  // valid ones.
  std::vector<std::uint8_t> out;
  for (int i : indices) out.insert(out.end(), {palette[i][0], palette[i][1], palette[i][2]});
  return out;
}

TEST(BmpReadTest, TwentyFourBitRowsInEitherOrder) {
  // File rows: first (1,2,3)(4,5,6) + 2 padding bytes, then (7,8,9)(10,11,12).
  std::vector<std::uint8_t> stored = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  // A positive height means that the first stored row is the bottom one, so the rows come back
  // swapped. The two padding bytes of each 8-byte row must be gone: 2 pixels take 6 bytes.
  Image bottom_up = read_ok({.width = 2, .height = 2, .pixels = stored}, D3DFMT_R8G8B8);
  EXPECT_EQ(bottom_up.levels[0].pixels, (std::vector<std::uint8_t>{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));
  // The same bytes with a negative height keep their stored order, so the two results differ in
  // nothing but the order of rows.
  Image top_down = read_ok({.width = 2, .height = -2, .pixels = stored}, D3DFMT_R8G8B8);
  EXPECT_EQ(top_down.levels[0].pixels, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST(BmpReadTest, ThirtyTwoAndSixteenBitLayouts) {
  struct Case {
    const char* what;
    BmpFields fields;
    D3DFORMAT format;
    std::vector<std::uint8_t> expected;
  };
  // Four different bytes, so that a swapped or dropped channel shows. Read as a little-endian
  // number they are 0x44332211, which is what the masks apply to.
  const std::vector<std::uint8_t> word32 = {0x11, 0x22, 0x33, 0x44};
  // Masks that match a Direct3D format leave the bytes as stored; others are converted to 32 bits.
  // With the RGBA masks, red is 0x44, green 0x33, blue 0x22 and alpha 0x11, written back as blue,
  // green, red, alpha. In the BGR555 row the word is 0x401F: red is 31 and blue is 0x4000 >> 10 =
  // 16, which scales to 16 * 255 / 31, rounded to 132, and the unused fourth byte becomes 255.
  const Case cases[] = {
      {"32-bit BI_RGB has no alpha", {.bit_count = 32, .pixels = word32}, D3DFMT_X8R8G8B8, word32},
      {"BITFIELDS ARGB in a V4 header",
       {.bit_count = 32,
        .compression = BI_BITFIELDS,
        .header_size = 108,
        .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
        .pixels = word32},
       D3DFMT_A8R8G8B8,
       word32},
      {"BITFIELDS ABGR",
       {.bit_count = 32,
        .compression = BI_BITFIELDS,
        .header_size = 124,
        .masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
        .pixels = word32},
       D3DFMT_A8B8G8R8,
       word32},
      {"ALPHABITFIELDS after a 40-byte header",
       {.bit_count = 32,
        .compression = BI_ALPHABITFIELDS,
        .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
        .pixels = word32},
       D3DFMT_A8R8G8B8,
       word32},
      {"V5 BI_RGB whose alpha mask is set",
       {.bit_count = 32, .header_size = 124, .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, .pixels = word32},
       D3DFMT_A8R8G8B8,
       word32},
      // Masks in an unusual place: red in the top byte, alpha in the lowest.
      {"32-bit RGBA masks",
       {.bit_count = 32,
        .compression = BI_BITFIELDS,
        .header_size = 56,
        .masks = {0xFF000000, 0xFF0000, 0xFF00, 0xFF},
        .pixels = word32},
       D3DFMT_A8R8G8B8,
       {0x22, 0x33, 0x44, 0x11}},
      {"16-bit BI_RGB is 555", {.bit_count = 16, .pixels = {0x1F, 0x7C, 0, 0}}, D3DFMT_X1R5G5B5, {0x1F, 0x7C}},
      {"16-bit 565",
       {.bit_count = 16, .compression = BI_BITFIELDS, .masks = {0xF800, 0x7E0, 0x1F}, .pixels = {0xE0, 0x07, 0, 0}},
       D3DFMT_R5G6B5,
       {0xE0, 0x07}},
      {"16-bit 1555",
       {.bit_count = 16,
        .compression = BI_BITFIELDS,
        .header_size = 56,
        .masks = {0x7C00, 0x3E0, 0x1F, 0x8000},
        .pixels = {0x00, 0x80, 0, 0}},
       D3DFMT_A1R5G5B5,
       {0x00, 0x80}},
      // Blue in the high bits: red 31 -> 255, blue 16 -> 132.
      {"16-bit BGR555 masks",
       {.bit_count = 16, .compression = BI_BITFIELDS, .masks = {0x1F, 0x3E0, 0x7C00}, .pixels = {0x1F, 0x40, 0, 0}},
       D3DFMT_X8R8G8B8,
       {132, 0, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image image = read_ok(c.fields, c.format);
    EXPECT_EQ(image.levels[0].pixels, c.expected);
  }
}

TEST(BmpReadTest, PalettesOfOneFourAndEightBits) {
  // 1-bit, 9 wide: the ninth pixel is the top bit of the second byte.
  Image one =
      read_ok({.width = 9, .bit_count = 1, .palette = {{1, 1, 1, 0}, {200, 100, 50, 0}}, .pixels = {0xA0, 0x80, 0, 0}},
              D3DFMT_R8G8B8);
  // Pixels come from the highest bit down: 0xA0 is 10100000, the first eight indices, and the top
  // bit of 0x80 is the ninth. The other seven bits of that byte lie past the width and must not
  // become pixels.
  EXPECT_EQ(one.levels[0].pixels, expand({{1, 1, 1, 0}, {200, 100, 50, 0}}, {1, 0, 1, 0, 0, 0, 0, 0, 1}));
  Image four =
      read_ok({.width = 3, .bit_count = 4, .palette = FOUR_COLOURS, .pixels = {0x31, 0x20, 0, 0}}, D3DFMT_R8G8B8);
  // The high nibble comes first, so 0x31 0x20 gives 3, 1, 2. The last nibble is past the width of
  // 3 and is left out.
  EXPECT_EQ(four.levels[0].pixels, expand(FOUR_COLOURS, {3, 1, 2}));
  Image eight = read_ok({.width = 2, .bit_count = 8, .palette = FOUR_COLOURS, .pixels = {2, 3, 0, 0}}, D3DFMT_R8G8B8);
  EXPECT_EQ(eight.levels[0].pixels, expand(FOUR_COLOURS, {2, 3}));
  // The OS/2 core header has 3-byte palette entries.
  Image core = read_ok({.width = 2, .bit_count = 8, .header_size = 12, .palette = FOUR_COLOURS, .pixels = {1, 3, 0, 0}},
                       D3DFMT_R8G8B8);
  // The expected colours also pin the entry size: read with a step of 4 bytes, index 1 would start
  // at byte 4 of the packed palette and give 0, 255, 0, green instead of red.
  EXPECT_EQ(core.levels[0].pixels, expand(FOUR_COLOURS, {1, 3}));
}

// The index must be refused both in plain rows and in runs, which are decoded differently. The
// plain fixture uses 4, the first index past the four colours, to catch a check that is off by
// one.
TEST(BmpReadTest, IndexPastThePaletteIsDamagedPixelData) {
  Image image;
  EXPECT_EQ(
      read_bmp(make_bmp({.width = 2, .bit_count = 8, .palette = FOUR_COLOURS, .pixels = {1, 4, 0, 0}}).span(), image),
      ReadError::BAD_PIXEL_DATA);
  EXPECT_EQ(
      read_bmp(
          make_bmp(
              {.width = 4, .bit_count = 8, .compression = BI_RLE8, .palette = FOUR_COLOURS, .pixels = {2, 9, 0, 1}})
              .span(),
          image),
      ReadError::BAD_PIXEL_DATA)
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
  // The absolute run holds three indices, an odd count, so a pad byte follows it; a decoder that
  // does not step over it would take the pad as the start of the next command.
  Image image =
      read_ok({.width = 6, .height = 3, .bit_count = 8, .compression = BI_RLE8, .palette = FOUR_COLOURS, .pixels = rle},
              D3DFMT_R8G8B8);
  // Listed from the top row down, the reverse of the file. Pixels that no command reaches, whether
  // stepped over by the delta or left after an end of line or end of bitmap, take palette entry 0.
  EXPECT_EQ(image.levels[0].pixels, expand(FOUR_COLOURS, {2, 2, 0, 0, 0, 0,  //
                                                          3, 3, 0, 2, 0, 0,  //
                                                          1, 1, 1, 2, 3, 2}));
}

TEST(BmpReadTest, Rle4RunsAndAbsoluteNibbles) {
  std::vector<Bgrx> palette(16);
  // Entry i is (i, 2i, 3i), so each of the 16 indices has its own colour; the largest value is 45,
  // well within a byte.
  for (std::uint8_t i = 0; i < 16; ++i) palette[i] = {i, std::uint8_t(i * 2), std::uint8_t(i * 3), 0};
  // A run of three alternating 4, 5; five absolute nibbles 1..5 (3 bytes
  // and a pad byte); end of bitmap.
  std::vector<std::uint8_t> rle = {3, 0x45, 0, 5, 0x12, 0x34, 0x50, 0, 0, 1};
  Image image =
      read_ok({.width = 8, .bit_count = 4, .compression = BI_RLE4, .palette = palette, .pixels = rle}, D3DFMT_R8G8B8);
  // The run repeats its two nibbles in turn, so 3 pixels of 0x45 are 4, 5, 4. The five absolute
  // nibbles then fill the row of 8, and the low nibble of 0x50 is not a pixel.
  EXPECT_EQ(image.levels[0].pixels, expand(palette, {4, 5, 4, 1, 2, 3, 4, 5}));
}

// A DIB file is the packed bitmap: the bytes of the BMP file without its
// 14-byte file header, the pixels right after the masks or the palette.
TEST(BmpReadTest, DibWithoutFileHeaderReadsAsTheBmpAndSaysDib) {
  // The core header has no colour count, and a DIB has no file header to give the pixel offset.
  // The palette therefore has to be whole, so that the pixels begin at 12 + 256 * 3 = 780. Entry 1
  // differs from the rest so that the index used can be seen.
  std::vector<Bgrx> full_palette(256, Bgrx{9, 8, 7, 0});
  full_palette[1] = {1, 2, 3, 0};
  struct Case {
    const char* name;
    BmpFields fields;
    D3DFORMAT format;
  };
  const Case cases[] = {
      {"24-bit", {.width = 2, .height = 2, .pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}},
       D3DFMT_R8G8B8},
      {"8-bit with a short palette", {.width = 2, .bit_count = 8, .palette = FOUR_COLOURS, .pixels = {2, 3, 0, 0}},
       D3DFMT_R8G8B8},
      {"masks after a 40-byte header",
       {.width = 2, .bit_count = 16, .compression = BI_BITFIELDS, .masks = {0xF800, 0x7E0, 0x1F},
        .pixels = {0x12, 0x34, 0x56, 0x78}},
       D3DFMT_R5G6B5},
      {"V4 header with alpha",
       {.bit_count = 32, .compression = BI_BITFIELDS, .header_size = 108,
        .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, .pixels = {1, 2, 3, 4}},
       D3DFMT_A8R8G8B8},
      {"core header, whole palette",
       {.width = 2, .bit_count = 8, .header_size = 12, .palette = full_palette, .pixels = {1, 0, 0, 0}},
       D3DFMT_R8G8B8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ByteBuilder built = make_bmp(c.fields);
    const std::vector<std::uint8_t>& bmp = built.data();
    // The cut removes the stored pixel offset too, so the reader must work it out from the header.
    // For the fixture with three masks after its 40-byte header, the pixels start at 40 + 12 = 52.
    const std::vector<std::uint8_t> dib(bmp.begin() + 14, bmp.end());
    // Each signature check must reject the other kind of file, since the two differ by their first
    // bytes and not by a shared marker.
    EXPECT_FALSE(has_dib_signature(bmp));
    EXPECT_TRUE(has_dib_signature(dib));
    auto height = static_cast<std::uint32_t>(c.fields.height);
    Image from_dib = format_test::read_as(dib, {static_cast<std::uint32_t>(c.fields.width), height, 1, c.format,
                                                FileFormat::DIB});
    Image from_bmp = read_ok(c.fields, c.format);
    EXPECT_EQ(from_dib.levels[0].pixels, from_bmp.levels[0].pixels);
  }
  // Neither a file header nor an info header size: not a bitmap.
  const std::vector<std::uint8_t> other = {41, 0, 0, 0, 2, 0, 0, 0};
  // 41 is one more than a valid header size, so a check that accepted a range of sizes would be
  // caught here.
  EXPECT_FALSE(has_bmp_signature(other));
  EXPECT_FALSE(has_dib_signature(other));
}

TEST(BmpReadTest, DamagedHostileAndUnsupportedHeaders) {
  struct Case {
    const char* what;
    BmpFields fields;
    ReadError refusal;
  };
  // Each fixture is meant to break one rule, so that the error names that rule. The 40000-wide row
  // comes with all its 120000 bytes, which rules out truncation as the reason. The 16384 by 16384
  // image passes the side limit but needs 2048 * 16384 bytes, about 33.5 million, and has 64. The
  // overlong palette claims 256 entries and holds one.
  const Case cases[] = {
      {"zero width", {.width = 0, .pixels = {0, 0, 0, 0}}, ReadError::ZERO_SIZE},
      {"zero height", {.height = 0, .pixels = {0, 0, 0, 0}}, ReadError::ZERO_SIZE},
      {"negative width", {.width = -1, .pixels = {0, 0, 0, 0}}, ReadError::BAD_HEADER},
      {"absurd width", {.width = 40000, .pixels = std::vector<std::uint8_t>(120000)}, ReadError::SIDE_TOO_LARGE},
      {"largest size over tiny data",
       {.width = 16384,
        .height = 16384,
        .bit_count = 1,
        .palette = {{0, 0, 0, 0}},
        .pixels = std::vector<std::uint8_t>(64)},
       ReadError::TRUNCATED},
      {"pixel data missing",
       {.width = 64, .height = 64, .pixels = std::vector<std::uint8_t>(100)},
       ReadError::TRUNCATED},
      {"7 bits a pixel", {.bit_count = 7, .pixels = {0, 0, 0, 0}}, ReadError::BAD_HEADER},
      {"2 bits a pixel",
       {.bit_count = 2, .palette = {{0, 0, 0, 0}}, .pixels = {0, 0, 0, 0}},
       ReadError::UNSUPPORTED_PIXEL_FORMAT},
      {"unknown compression", {.compression = 9, .pixels = {0, 0, 0, 0}}, ReadError::BAD_HEADER},
      {"JPEG payload", {.compression = BI_JPEG, .pixels = {0, 0, 0, 0}}, ReadError::UNSUPPORTED_ENCODING},
      {"RLE8 at 24 bits", {.compression = BI_RLE8, .pixels = {0, 1}}, ReadError::BAD_HEADER},
      {"top-down RLE",
       {.width = 2,
        .height = -1,
        .bit_count = 8,
        .compression = BI_RLE8,
        .palette = FOUR_COLOURS,
        .pixels = {2, 1, 0, 1}},
       ReadError::BAD_HEADER},
      {"bitfields without masks",
       {.bit_count = 32, .compression = BI_BITFIELDS, .masks = {0, 0, 0}, .pixels = {0, 0, 0, 0}},
       ReadError::BAD_HEADER},
      {"OS/2 2.x header of 20 bytes", {.header_size = 20}, ReadError::UNSUPPORTED_HEADER},
      {"header of 200 bytes", {.header_size = 200, .pixels = {0, 0, 0, 0}}, ReadError::BAD_HEADER},
      {"palette longer than the file",
       {.bit_count = 8, .palette = {{1, 2, 3, 0}}, .colours_used = 256},
       ReadError::TRUNCATED},
      {"RLE without its end",
       {.width = 4,
        .height = 2,
        .bit_count = 8,
        .compression = BI_RLE8,
        .palette = FOUR_COLOURS,
        .pixels = {4, 1, 0, 0}},
       ReadError::TRUNCATED},
  };
  for (const Case& c : cases) {
    ByteBuilder file = make_bmp(c.fields);
    ImageInfo info{};
    Image image;
    ReadError info_result = read_bmp_info(file.span(), info);
    EXPECT_EQ(read_bmp(file.span(), image), c.refusal) << c.what;
    // The header alone may look fine for RLE, whose length shows only as
    // it is decoded; every other case is caught by the header.
    if (c.fields.compression != 1) {
      // Rows with BI_RLE8 skip this check, so for those three the result of read_bmp alone is
      // tested.
      EXPECT_EQ(info_result, c.refusal) << c.what;
    }
  }
  ByteBuilder offset_past_end = make_bmp({.pixels = {1, 2, 3, 0}});
  // Byte 10 of the file header holds the pixel offset, after the 2-byte mark, the file size and a
  // reserved field. The file is 14 + 40 + 4 = 58 bytes long, so 1000 points past its end.
  offset_past_end.patch_u32(10, 1000);
  Image image;
  EXPECT_EQ(read_bmp(offset_past_end.span(), image), ReadError::TRUNCATED);
  ByteBuilder offset_inside_header = make_bmp({.pixels = {1, 2, 3, 0}});
  // The headers end at byte 54, so an offset of 20 would have pixels overlap the info header. That
  // contradicts the header itself, hence a different error from the offset past the end.
  offset_inside_header.patch_u32(10, 20);
  EXPECT_EQ(read_bmp(offset_inside_header.span(), image), ReadError::BAD_HEADER);
}

TEST(BmpReadTest, EveryTruncationIsRefused) {
  // Each row is 9 bytes padded to 12, so the last 3 bytes of the file are padding and the limit
  // below is size - 3.
  ByteBuilder plain = make_bmp({.width = 3, .height = 2, .pixels = std::vector<std::uint8_t>(24, 7)});
  // The last row may lack its padding: cuts from there on are accepted.
  format_test::expect_every_truncation_refused(plain.data(), read_bmp, plain.size() - 3, 2);
  // Four pixels of 4 bits fill 2 bytes of each 4-byte row, so here the final 2 bytes are padding.
  ByteBuilder palettized = make_bmp({.width = 4,
                                     .height = 2,
                                     .bit_count = 4,
                                     .header_size = 124,
                                     .palette = FOUR_COLOURS,
                                     .pixels = {0x12, 0x30, 0, 0, 0x01, 0x23, 0, 0}});
  format_test::expect_every_truncation_refused(palettized.data(), read_bmp, palettized.size() - 2, 2);
  // The final 0, 1 is the end-of-bitmap mark. Both rows are complete before it, so its loss is
  // tolerated, while any cut within the commands before it is not.
  ByteBuilder rle = make_bmp({.width = 4,
                              .height = 2,
                              .bit_count = 8,
                              .compression = BI_RLE8,
                              .palette = FOUR_COLOURS,
                              .pixels = {4, 1, 0, 0, 0, 4, 1, 2, 3, 0, 0, 1}});
  format_test::expect_every_truncation_refused(rle.data(), read_bmp, rle.size() - 2, 2);
}

TEST(BmpWriteTest, OpaqueImagesGetTwentyFourBitsAndComeBackExactly) {
  ImageLevel level = format_test::make_natural_level(5, 3, false);
  std::vector<std::uint8_t> bytes = format_test::write_to_bytes(write_bmp, level);
  ASSERT_GE(bytes.size(), 54u);
  // The bit count sits at byte 28: 14 for the file header, then 4 each for header size, width and
  // height, and 2 for planes.
  EXPECT_EQ(bytes[28], 24) << "bits per pixel";
  EXPECT_EQ(bytes.size(), 54u + 3u * 16u) << "rows of 15 bytes padded to 16";
  Image image;
  ASSERT_EQ(read_bmp(FileBytes(bytes.data(), bytes.size()), image), ReadError::NONE);
  ASSERT_EQ(image.format, D3DFMT_R8G8B8);
  // The level holds 4 bytes a pixel and the image read back 3, so the steps differ and the
  // source's alpha byte is left out of the comparison.
  for (std::size_t i = 0; i < 15; ++i)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(image.levels[0].pixels[3 * i + c], level.pixels[4 * i + c]) << i;
}

TEST(BmpWriteTest, AlphaIsKeptInThirtyTwoBits) {
  ImageLevel level = format_test::make_natural_level(3, 4, true);
  std::vector<std::uint8_t> bytes = format_test::write_to_bytes(write_bmp, level);
  // 122 is 14 + 108, the file header and a V4 header. The format expected below depends on an
  // alpha mask: 32-bit pixels without one are read as D3DFMT_X8R8G8B8.
  ASSERT_GE(bytes.size(), 122u);
  EXPECT_EQ(bytes[28], 32);
  Image image;
  ASSERT_EQ(read_bmp(FileBytes(bytes.data(), bytes.size()), image), ReadError::NONE);
  EXPECT_EQ(image.format, D3DFMT_A8R8G8B8);
  // Pixels of 4 bytes need no row padding, and both sides use the same channel order, so the
  // buffers can be compared whole.
  EXPECT_EQ(image.levels[0].pixels, level.pixels);
}

// The same bytes as the BMP writer's, without the file header; read back,
// the file says it is a DIB.
TEST(BmpWriteTest, DibIsTheBmpWithoutItsFileHeader) {
  // Both kinds are run because opaque and alpha images are written with different bit counts.
  for (bool alpha : {false, true}) {
    SCOPED_TRACE(alpha ? "with alpha" : "opaque");
    ImageLevel level = format_test::make_natural_level(5, 3, alpha);
    std::vector<std::uint8_t> bmp = format_test::write_to_bytes(write_bmp, level);
    std::vector<std::uint8_t> dib = format_test::write_to_bytes(write_dib, level);
    ASSERT_GT(bmp.size(), 14u);
    EXPECT_EQ(dib, std::vector<std::uint8_t>(bmp.begin() + 14, bmp.end()));
    // Called for the checks it makes on size, format and file kind; the returned image is not
    // needed, as the bytes were already matched to the BMP's.
    format_test::read_as(dib, {5, 3, 1, alpha ? D3DFMT_A8R8G8B8 : D3DFMT_R8G8B8, FileFormat::DIB});
  }
}

}  // namespace
