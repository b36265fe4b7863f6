// DDS files: formats recognised by FourCC and by bit masks, mip chains,
// the writer's header, lossless round trips, refused and damaged files,
// and the real textures.

#include <gtest/gtest.h>

#include <filesystem>

#include "common/little_endian.h"
#include "imagecodec/formats.h"
#include "tests/imagecodec/format_test_support.h"
#include "tests/support/byte_builder.h"
#include "tests/support/files.h"
#include "tests/support/reference_files.h"

using namespace imagecodec;

namespace {

// Builds DDS files in memory with make_dds, one header field after another, and checks what
// read_dds_info and read_dds make of them. The writer is tested the other way round: make_chain
// fills an Image, write_dds turns it into bytes, and these are either read back or inspected at
// fixed header offsets. The last two tests load textures from disk. Sizes of fixture data come
// from chain_bytes, which uses the library's own level_size and mip_side, while the header and
// sample tests compare with literal byte counts.
constexpr std::uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_ALPHA = 0x2, DDPF_FOURCC = 0x4, DDPF_RGB = 0x40,
                        DDPF_LUMINANCE = 0x20000;

// The members stand in the order in which make_dds writes them, from offset 80 to 104. All default
// to 0, so a row names either a FourCC or a bit count with its channel masks, and whatever it
// leaves out is stored as zero.
struct PixelFormat {
  std::uint32_t flags = 0, fourcc = 0, bit_count = 0, r = 0, g = 0, b = 0, a = 0;
};

// A DDS file to build; fixture rows name the fields that differ from a
// 16x16 file without a mip count, pixel format or data.
struct DdsFields {
  // Rows use designated initialisers, which must follow the order of declaration; moving a member
  // here breaks the rows that name it.
  std::uint32_t width = 16, height = 16;
  std::uint32_t mip_count = 0;  // 0: the header names no count
  PixelFormat pixel_format = {};
  std::size_t data_bytes = 0;   // behind the header, a pattern of bytes
  std::uint32_t caps2 = 0;
};

// Returns the builder rather than plain bytes, so that a test can still damage a field with
// patch_u32. The header always comes to 128 bytes: 4 of magic number and 124 of header.
ByteBuilder make_dds(const DdsFields& s) {
  const PixelFormat& pf = s.pixel_format;
  ByteBuilder b;
  // Height comes before width in the file. 0x1007 marks caps, height, width and pixel format as
  // present, and 0x20000 is added only when a mip count is given. Pitch and depth stay 0, so the
  // reader has to work out sizes from the format and the sides.
  b.text("DDS ").u32(124).u32(0x1007 | (s.mip_count != 0 ? 0x20000 : 0)).u32(s.height).u32(s.width).u32(0).u32(0);
  b.u32(s.mip_count).fill(44);
  // The leading 32 is the size of the pixel format block itself, which starts at offset 76.
  b.u32(32).u32(pf.flags).u32(pf.fourcc).u32(pf.bit_count).u32(pf.r).u32(pf.g).u32(pf.b).u32(pf.a);
  b.u32(0x1000).u32(s.caps2).u32(0).u32(0).u32(0);
  // Gives 3, 10, 17 and so on. Neighbouring bytes differ, and the pattern repeats only after 256
  // bytes, so a level taken from a slightly wrong offset does not match.
  for (std::size_t i = 0; i < s.data_bytes; ++i) b.u8(static_cast<std::uint8_t>(i * 7 + 3));
  return b;
}

// Adds up the first `levels` levels without padding between them. For DXT1 at 16x16 with 5 levels
// that is 128 + 32 + 8 + 8 + 8 = 184 bytes, since a level smaller than a block still takes a whole
// one.
std::size_t chain_bytes(D3DFORMAT format, std::uint32_t width, std::uint32_t height, std::uint32_t levels) {
  std::size_t total = 0;
  for (std::uint32_t j = 0; j < levels; ++j) total += level_size(format, mip_side(width, j), mip_side(height, j));
  return total;
}

TEST(DdsReadTest, FormatsAreRecognisedByFourCCAndMasks) {
  struct Case {
    PixelFormat pf;
    D3DFORMAT expected;
  };
  // Several rows differ in a single property, such as the alpha flag or the order of the red and
  // blue masks, so a reader that ignores it returns the neighbouring format. The FourCC field can
  // also hold a plain number instead of four letters, as in the row with 116.
  const Case cases[] = {
      {{.flags = DDPF_FOURCC, .fourcc = make_fourcc('D', 'X', 'T', '1')}, D3DFMT_DXT1},
      {{.flags = DDPF_FOURCC, .fourcc = make_fourcc('D', 'X', 'T', '2')}, D3DFMT_DXT2},
      {{.flags = DDPF_FOURCC, .fourcc = make_fourcc('D', 'X', 'T', '3')}, D3DFMT_DXT3},
      {{.flags = DDPF_FOURCC, .fourcc = make_fourcc('D', 'X', 'T', '4')}, D3DFMT_DXT4},
      {{.flags = DDPF_FOURCC, .fourcc = make_fourcc('D', 'X', 'T', '5')}, D3DFMT_DXT5},
      {{.flags = DDPF_FOURCC, .fourcc = 116}, D3DFMT_A32B32G32R32F},
      {{.flags = DDPF_RGB | DDPF_ALPHAPIXELS, .bit_count = 32, .r = 0xFF0000, .g = 0xFF00, .b = 0xFF, .a = 0xFF000000},
       D3DFMT_A8R8G8B8},
      // An alpha mask without the flag that says it is used: no alpha.
      {{.flags = DDPF_RGB, .bit_count = 32, .r = 0xFF0000, .g = 0xFF00, .b = 0xFF, .a = 0xFF000000}, D3DFMT_X8R8G8B8},
      {{.flags = DDPF_RGB | DDPF_ALPHAPIXELS, .bit_count = 32, .r = 0xFF, .g = 0xFF00, .b = 0xFF0000, .a = 0xFF000000},
       D3DFMT_A8B8G8R8},
      {{.flags = DDPF_RGB, .bit_count = 32, .r = 0xFF, .g = 0xFF00, .b = 0xFF0000}, D3DFMT_X8B8G8R8},
      {{.flags = DDPF_RGB, .bit_count = 24, .r = 0xFF0000, .g = 0xFF00, .b = 0xFF}, D3DFMT_R8G8B8},
      {{.flags = DDPF_RGB, .bit_count = 16, .r = 0xF800, .g = 0x7E0, .b = 0x1F}, D3DFMT_R5G6B5},
      {{.flags = DDPF_RGB, .bit_count = 16, .r = 0x7C00, .g = 0x3E0, .b = 0x1F}, D3DFMT_X1R5G5B5},
      {{.flags = DDPF_RGB | DDPF_ALPHAPIXELS, .bit_count = 16, .r = 0x7C00, .g = 0x3E0, .b = 0x1F, .a = 0x8000},
       D3DFMT_A1R5G5B5},
      {{.flags = DDPF_RGB | DDPF_ALPHAPIXELS, .bit_count = 16, .r = 0xF00, .g = 0xF0, .b = 0xF, .a = 0xF000},
       D3DFMT_A4R4G4B4},
      {{.flags = DDPF_LUMINANCE, .bit_count = 8, .r = 0xFF}, D3DFMT_L8},
      {{.flags = DDPF_LUMINANCE | DDPF_ALPHAPIXELS, .bit_count = 16, .r = 0xFF, .a = 0xFF00}, D3DFMT_A8L8},
      {{.flags = DDPF_ALPHA, .bit_count = 8, .a = 0xFF}, D3DFMT_A8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The data is exactly as long as four levels of the expected format need: for A8R8G8B8, 128 +
    // 32 + 8 + 4 = 172 bytes.
    ByteBuilder file = make_dds(
        {.width = 8, .height = 4, .mip_count = 4, .pixel_format = c.pf, .data_bytes = chain_bytes(c.expected, 8, 4, 4)});
    Image image = format_test::read_as(file.data(), {8, 4, 4, c.expected, FileFormat::DDS});
    ASSERT_EQ(image.levels.size(), 4u);
    EXPECT_EQ(image.levels[3].width, 1u);
    // The height runs 4, 2, 1, 1: it reaches 1 before the width does and must stay there instead
    // of becoming 0.
    EXPECT_EQ(image.levels[3].height, 1u);
    // The last level ends at the end of the file.
    EXPECT_EQ(image.levels[3].pixels.back(), file.data().back());
  }
}

TEST(DdsReadTest, MipCountIsReadSensibly) {
  PixelFormat argb{
      .flags = DDPF_RGB | DDPF_ALPHAPIXELS, .bit_count = 32, .r = 0xFF0000, .g = 0xFF00, .b = 0xFF, .a = 0xFF000000};
  struct Case {
    std::uint32_t stored_count;
    std::uint32_t expected;
  };
  // No count and a count of 0 mean one level; a count past 1x1 stops at 1x1.
  for (Case c : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{12, 4}}) {
    // The data follows the expected count, not the stored one. With 12 stored there are 256 + 64 +
    // 16 + 4 = 340 bytes, enough for 8x8 down to 1x1, so a reader that believed the 12 would run
    // out of data.
    ByteBuilder file = make_dds({.width = 8,
                                 .height = 8,
                                 .mip_count = c.stored_count,
                                 .pixel_format = argb,
                                 .data_bytes = chain_bytes(D3DFMT_A8R8G8B8, 8, 8, c.expected)});
    ImageInfo info{};
    ASSERT_EQ(read_dds_info(file.span(), info), ReadError::NONE) << c.stored_count;
    EXPECT_EQ(info.mip_levels, c.expected);
  }
}

TEST(DdsReadTest, RefusedAndDamagedFiles) {
  PixelFormat dxt1{.flags = DDPF_FOURCC, .fourcc = make_fourcc('D', 'X', 'T', '1')};
  // 184 bytes, a full DXT1 chain for the default 16x16.
  std::size_t data = chain_bytes(D3DFMT_DXT1, 16, 16, 5);
  struct Case {
    const char* what;
    ByteBuilder file;
    ReadError refusal;
  };
  // Each row is meant to fail for one reason only. The refused kinds and formats have ample data,
  // and the width of 40000 comes with all its 10000 blocks of 8 bytes, so TRUNCATED cannot be the
  // right answer there. The 16384x16384 row passes the side limit but needs 134217728 bytes and
  // has 64. The huge mip count has the 128 bytes of its top level and nothing for the next, and
  // must be refused rather than cut down to one level.
  Case cases[] = {
      {"cube map",
       make_dds({.mip_count = 5, .pixel_format = dxt1, .data_bytes = data * 6, .caps2 = 0x200 | 0xFE00}),
       ReadError::UNSUPPORTED_TEXTURE_KIND},
      {"volume",
       make_dds({.mip_count = 5, .pixel_format = dxt1, .data_bytes = data * 4, .caps2 = 0x200000}),
       ReadError::UNSUPPORTED_TEXTURE_KIND},
      {"DX10 header",
       make_dds({.mip_count = 5,
                 .pixel_format = {.flags = DDPF_FOURCC, .fourcc = make_fourcc('D', 'X', '1', '0')},
                 .data_bytes = data + 20}),
       ReadError::UNSUPPORTED_HEADER},
      {"unknown FourCC",
       make_dds({.mip_count = 5,
                 .pixel_format = {.flags = DDPF_FOURCC, .fourcc = make_fourcc('A', 'T', 'I', '2')},
                 .data_bytes = data * 2}),
       ReadError::UNSUPPORTED_PIXEL_FORMAT},
      {"unknown masks",
       make_dds({.mip_count = 1,
                 .pixel_format = {.flags = DDPF_RGB, .bit_count = 32, .r = 0x3FF00000, .g = 0xFFC00, .b = 0x3FF},
                 .data_bytes = 1024}),
       ReadError::UNSUPPORTED_PIXEL_FORMAT},
      {"zero width", make_dds({.width = 0, .mip_count = 1, .pixel_format = dxt1, .data_bytes = data}),
       ReadError::ZERO_SIZE},
      {"absurd width",
       make_dds({.width = 40000, .height = 4, .mip_count = 1, .pixel_format = dxt1, .data_bytes = 80000}),
       ReadError::SIDE_TOO_LARGE},
      {"largest size over tiny data",
       make_dds({.width = 16384, .height = 16384, .mip_count = 1, .pixel_format = dxt1, .data_bytes = 64}),
       ReadError::TRUNCATED},
      {"mip chain past the end", make_dds({.mip_count = 5, .pixel_format = dxt1, .data_bytes = data - 1}),
       ReadError::TRUNCATED},
      {"huge mip count without data", make_dds({.mip_count = 0xFFFFFFFF, .pixel_format = dxt1, .data_bytes = 128}),
       ReadError::TRUNCATED},
  };
  for (Case& c : cases) {
    ImageInfo info{};
    Image image;
    // Both entry points must give the same reason, so asking for the info alone never accepts a
    // file that the full read refuses.
    EXPECT_EQ(read_dds_info(c.file.span(), info), c.refusal) << c.what;
    EXPECT_EQ(read_dds(c.file.span(), image), c.refusal) << c.what;
  }
  ByteBuilder bad_size = make_dds({.mip_count = 5, .pixel_format = dxt1, .data_bytes = data});
  // Offset 4 holds the header size, 124 in a valid file. Everything else stays valid, so only this
  // field can cause the refusal.
  bad_size.patch_u32(4, 100);
  Image image;
  EXPECT_EQ(read_dds(bad_size.span(), image), ReadError::BAD_HEADER) << "header size";
}

TEST(DdsReadTest, EveryTruncationIsRefused) {
  PixelFormat argb{
      .flags = DDPF_RGB | DDPF_ALPHAPIXELS, .bit_count = 32, .r = 0xFF0000, .g = 0xFF00, .b = 0xFF, .a = 0xFF000000};
  // Levels of 4x2, 2x1 and 1x1 take 32 + 8 + 4 = 44 bytes behind the header. Nothing follows them,
  // so dropping even the last byte cuts into a level.
  ByteBuilder file = make_dds({.width = 4,
                               .height = 2,
                               .mip_count = 3,
                               .pixel_format = argb,
                               .data_bytes = chain_bytes(D3DFMT_A8R8G8B8, 4, 2, 3)});
  format_test::expect_every_truncation_refused(file.data(), read_dds, file.size(), 4);
}

// Makes a full chain down to 1x1 whose bytes are pseudo-random but the same on every run. They are
// stored data of the format, not encoded pixels, so any format can be filled this way.
Image make_chain(D3DFORMAT format, std::uint32_t width, std::uint32_t height) {
  Image image;
  image.format = format;
  std::uint32_t seed = 99;
  for (std::uint32_t j = 0; j < full_mip_count(width, height); ++j) {
    ImageLevel level{mip_side(width, j), mip_side(height, j), {}};
    level.pixels.resize(level_size(format, level.width, level.height));
    // The seed runs on from level to level, so levels of equal size still differ and swapping them
    // would be noticed. Bits 16 to 23 are used because the low bits of such a generator repeat
    // after a short period.
    for (auto& byte : level.pixels) byte = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    image.levels.push_back(std::move(level));
  }
  return image;
}

std::vector<std::uint8_t> write_to_memory(const Image& image) { return format_test::write_to_bytes(write_dds, image); }

TEST(DdsWriteTest, EveryFormatAndLevelComesBackAsWritten) {
  // DXT2 to DXT5 all use 16-byte blocks, and the A8 and X8 variants share a layout, so only the
  // header can tell them apart on the way back.
  const D3DFORMAT formats[] = {D3DFMT_DXT1,     D3DFMT_DXT2,     D3DFMT_DXT3,     D3DFMT_DXT4,     D3DFMT_DXT5,
                               D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A8B8G8R8, D3DFMT_X8B8G8R8, D3DFMT_R8G8B8,
                               D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_L8,
                               D3DFMT_A8L8,     D3DFMT_A8,       D3DFMT_R32F,     D3DFMT_A32B32G32R32F};
  for (D3DFORMAT format : formats) {
    Image image = make_chain(format, 12, 5);  // odd, non-square: 4 levels down to 1x1
    std::vector<std::uint8_t> bytes = write_to_memory(image);
    Image back;
    ASSERT_EQ(read_dds(FileBytes(bytes.data(), bytes.size()), back), ReadError::NONE) << "format " << format;
    EXPECT_EQ(back.format, format);
    ASSERT_EQ(back.levels.size(), image.levels.size()) << "format " << format;
    for (std::size_t j = 0; j < image.levels.size(); ++j) {
      EXPECT_EQ(back.levels[j].width, image.levels[j].width);
      EXPECT_EQ(back.levels[j].height, image.levels[j].height);
      // Compares stored bytes, not decoded colours. That covers the unused X bits too, and float
      // bit patterns such as NaN, which would not compare equal as numbers.
      EXPECT_EQ(back.levels[j].pixels, image.levels[j].pixels) << "format " << format << " level " << j;
    }
  }
}

// Offsets count from the start of the file, magic number included. The caller must keep offset + 4
// within the vector.
std::uint32_t u32_at(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return common::load_u32(&bytes[offset]);
}

TEST(DdsWriteTest, HeaderNamesCountsSizesAndMasks) {
  std::vector<std::uint8_t> dxt5 = write_to_memory(make_chain(D3DFMT_DXT5, 16, 8));
  EXPECT_EQ(u32_at(dxt5, 0), make_fourcc('D', 'D', 'S', ' '));
  // Masked, so the writer may set further flags. 0xA1007 is 0x1007 with 0x20000 for the mip count
  // and 0x80000 for the linear size.
  EXPECT_EQ(u32_at(dxt5, 8) & 0xA1007u, 0xA1007u) << "caps, sizes, pixel format, mip count, linear size";
  EXPECT_EQ(u32_at(dxt5, 12), 8u);
  EXPECT_EQ(u32_at(dxt5, 16), 16u);
  // 16x8 is 4 by 2 blocks of 16 bytes.
  EXPECT_EQ(u32_at(dxt5, 20), 128u) << "linear size of the top level";
  EXPECT_EQ(u32_at(dxt5, 28), 5u);
  EXPECT_EQ(u32_at(dxt5, 80), DDPF_FOURCC);
  EXPECT_EQ(u32_at(dxt5, 84), make_fourcc('D', 'X', 'T', '5'));
  // 0x1000 is texture, 0x8 complex and 0x400000 mipmap.
  EXPECT_EQ(u32_at(dxt5, 108), 0x401008u) << "texture, complex, mipmap";

  std::vector<std::uint8_t> argb = write_to_memory(make_chain(D3DFMT_A8R8G8B8, 3, 1));
  EXPECT_EQ(u32_at(argb, 8) & 0x8u, 0x8u) << "pitch";
  // For an uncompressed format this field holds the bytes of one row, 3 pixels of 4 bytes, where a
  // block format stores the size of the whole top level.
  EXPECT_EQ(u32_at(argb, 20), 12u);
  EXPECT_EQ(u32_at(argb, 80), DDPF_RGB | DDPF_ALPHAPIXELS);
  EXPECT_EQ(u32_at(argb, 88), 32u);
  EXPECT_EQ(u32_at(argb, 92), 0xFF0000u);
  EXPECT_EQ(u32_at(argb, 104), 0xFF000000u);
  EXPECT_EQ(argb.size(), 128u + 12u + 4u);

  // One level: a plain texture, with neither the complex nor the mipmap bit.
  Image top_only = make_chain(D3DFMT_DXT1, 8, 8);
  // Cuts the four levels of 8x8 to one. The writer must count the levels present instead of
  // deriving a full chain from the sides.
  top_only.levels.resize(1);
  std::vector<std::uint8_t> single = write_to_memory(top_only);
  EXPECT_EQ(u32_at(single, 28), 1u);
  EXPECT_EQ(u32_at(single, 108), 0x1000u) << "texture only";
  EXPECT_EQ(single.size(), 128u + 32u);
}

TEST(DdsRealTextureTest, LoadWithTrueSizeFormatAndLevels) {
  const std::filesystem::path dir = reference_file("real-textures");
  // One file stands for the whole set: without it the test is skipped, but once it is there, a
  // missing neighbour fails the test below.
  if (!std::filesystem::exists(dir / "water_foam.dds")) GTEST_SKIP() << "real textures not present";
  struct Case {
    const char* name;
    std::uint32_t width, height, levels;
    D3DFORMAT format;
  };
  // Each level count is a full chain: 512 halves nine times to reach 1, which makes 10 levels.
  const Case cases[] = {
      {.name = "blue_noise.dds", .width = 512, .height = 512, .levels = 10, .format = D3DFMT_DXT1},
      {.name = "rain_drop.dds", .width = 32, .height = 32, .levels = 6, .format = D3DFMT_A8R8G8B8},
      {.name = "rain_splash.dds", .width = 8, .height = 8, .levels = 4, .format = D3DFMT_DXT3},
      {.name = "water_foam.dds", .width = 512, .height = 512, .levels = 10, .format = D3DFMT_DXT5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = read_file_bytes(dir / c.name);
    ASSERT_FALSE(bytes.empty());
    format_test::read_as(bytes, {c.width, c.height, c.levels, c.format, FileFormat::DDS});
  }
}

}  // namespace

namespace {

TEST(DdsSampleTest, BundledSampleIsADxt5WithAFullChain) {
  const std::filesystem::path sample = source_file("samples/textures/sample.dds");
  std::vector<std::uint8_t> bytes = read_file_bytes(sample);
  // The sample belongs to the source tree, so failing to read it is an error and not a reason to
  // skip.
  ASSERT_FALSE(bytes.empty()) << sample;
  ImageInfo info{};
  ASSERT_EQ(read_dds_info(FileBytes(bytes.data(), bytes.size()), info), ReadError::NONE);
  EXPECT_EQ(info.width, 64u);
  EXPECT_EQ(info.height, 64u);
  EXPECT_EQ(info.mip_levels, 7u);
  EXPECT_EQ(info.format, D3DFMT_DXT5);
  // Header, then 64x64 as 16 by 16 blocks of 16 bytes, and so on down. The 4x4, 2x2 and 1x1 levels
  // take one block each. The sum, 5616, also rules out bytes after the last level.
  EXPECT_EQ(bytes.size(), 128u + 4096u + 1024u + 256u + 64u + 16u + 16u + 16u);
}

}  // namespace
