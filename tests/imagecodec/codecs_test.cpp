// The table of formats: every file is sent to the reader of its own format
// by that format's signature test, the same test the reader makes first,
// so that detection and reader agree on every file.

#include <gtest/gtest.h>

#include "imagecodec/codecs.h"
#include "tests/imagecodec/format_test_support.h"

using namespace imagecodec;

namespace {

using format_test::Bytes;
using format_test::bytes_of;

// Encodes small images with each format's writer and feeds the bytes to find_codec and read_image,
// which have only the contents to go by. Hand-typed openings then cover what the writers do not
// produce: unusual but legal headers, variants that a reader recognises and refuses, and bytes
// that belong to no format. In each case the codec found and the result of the full read are
// checked separately, so a wrong choice of reader shows up apart from a reader's own error.
struct WrittenFile {
  const char* name;
  FileFormat format;
  Bytes file;
};

// One file of each format as its writer writes it.
std::vector<WrittenFile> written_files() {
  ImageLevel argb = format_test::make_natural_level(9, 5, true);
  // Red runs up to 8 * 0.5 = 4.0, so the float formats also carry values above 1.0.
  ImageLevel wide = format_test::make_float_level(9, 5, [](std::uint32_t x, std::uint32_t y) {
    return std::array<float, 4>{x * 0.5f, y * 0.25f, 1.0f, 1.0f};
  });
  Image dds_image;
  dds_image.format = D3DFMT_A8R8G8B8;
  dds_image.levels.push_back(argb);
  // The writers take different inputs: an 8-bit level, a float level for HDR and PFM, a whole
  // Image for DDS. All of them are 9x5 with one level, so one set of expectations fits every row.
  return {
      {"bmp", FileFormat::BMP, format_test::write_to_bytes(write_bmp, argb)},
      {"tga", FileFormat::TGA, format_test::write_to_bytes(write_tga, argb)},
      {"png", FileFormat::PNG, format_test::write_to_bytes(write_png, argb)},
      {"jpeg", FileFormat::JPG, format_test::write_to_bytes(write_jpeg, argb)},
      {"ppm", FileFormat::PPM, format_test::write_to_bytes(write_ppm, argb)},
      {"hdr", FileFormat::HDR, format_test::write_to_bytes(write_hdr, wide)},
      {"pfm", FileFormat::PFM, format_test::write_to_bytes(write_pfm, wide)},
      {"dds", FileFormat::DDS, format_test::write_to_bytes(write_dds, dds_image)},
  };
}

TEST(FormatTable, EveryWrittenFileIsFoundAndReadAsItsOwnFormat) {
  for (const WrittenFile& written : written_files()) {
    SCOPED_TRACE(written.name);
    const FormatCodec* codec = find_codec(written.file);
    ASSERT_NE(codec, nullptr);
    // Compares addresses: find_codec has to return the very table entry that codec_of refers to,
    // not an equal copy.
    EXPECT_EQ(codec, &codec_of(written.format));
    ImageInfo info;
    Image image;
    ASSERT_EQ(read_image(written.file, info, &image), ReadError::NONE);
    EXPECT_EQ(info.file_format, written.format);
    EXPECT_EQ(info.width, 9u);
    EXPECT_EQ(info.height, 5u);
    EXPECT_EQ(image.levels.size(), 1u);
  }
}

TEST(FormatTable, OpeningsAreSentToTheReaderThatTellsWhy) {
  struct Case {
    const char* name;
    Bytes file;
    FileFormat format;
    ReadError refusal;
  };
  const Case cases[] = {
      // Netpbm allows a comment straight after the magic number.
      {"PPM with a comment after the magic number", bytes_of("P6#c\n1 1\n255\nabc"), FileFormat::PPM,
       ReadError::NONE},
      {"PGM whose magic number ends in a vertical tab", bytes_of("P5\v1 1 255\nx"), FileFormat::PPM, ReadError::NONE},
      {"PBM bitmap", bytes_of("P1\n1 1\n1\n"), FileFormat::PPM, ReadError::UNSUPPORTED_PIXEL_FORMAT},
      {"PAM", bytes_of("P7\nWIDTH 1\n"), FileFormat::PPM, ReadError::UNSUPPORTED_PIXEL_FORMAT},
      {"four-channel PFM", bytes_of("PF4\n1 1\n-1.0\n0123456789abcdef"), FileFormat::PFM,
       ReadError::UNSUPPORTED_PIXEL_FORMAT},
      {"HDR with another first line", bytes_of("#?RADIANCE2\n\n-Y 1 +X 1\n\x80\x80\x80\x81"), FileFormat::HDR,
       ReadError::BAD_SIGNATURE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FormatCodec* codec = find_codec(c.file);
    // A file the reader will refuse must still find its codec; otherwise read_image would answer
    // UNKNOWN_FORMAT and the precise reason would be lost.
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(codec->file_format, c.format);
    ImageInfo info;
    Image image;
    EXPECT_EQ(read_image(c.file, info, &image), c.refusal);
  }
}

TEST(FormatTable, CommentAfterTheMagicNumberGivesThePixels) {
  ImageInfo info;
  Image image;
  ASSERT_EQ(read_image(bytes_of("P6#made by hand\n2 1\n255\n\x01\x02\x03\x04\x05\x06"), info, &image), ReadError::NONE);
  EXPECT_EQ(info.format, D3DFMT_R8G8B8);
  EXPECT_EQ(info.width, 2u);
  // The file stores red, green, blue and the level holds blue first, so 1 2 3 becomes 3 2 1.
  EXPECT_EQ(image.levels[0].pixels, (Bytes{3, 2, 1, 6, 5, 4}));
}

TEST(FormatTable, WhatNoFormatTakesIsUnknown) {
  // The last two begin with P like the Netpbm and PFM files, so the second character has to
  // decide.
  for (const Bytes& file : {Bytes{}, bytes_of("just some text, not an image\n"), bytes_of("P9\n1 1\n"),
                            bytes_of("PX\n1 1\n-1.0\n")}) {
    ImageInfo info;
    EXPECT_EQ(find_codec(file), nullptr);
    EXPECT_EQ(read_image(file, info, nullptr), ReadError::UNKNOWN_FORMAT);
  }
}

}  // namespace
