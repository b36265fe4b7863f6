// JPEG reading (baseline, progressive, greyscale, Adobe CMYK), the writer's
// quality, and refusal of damaged files.
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <csetjmp>

#include <jpeglib.h>

#include "tests/imagecodec/format_test_support.h"

using namespace imagecodec;

namespace {

using namespace format_test;

// The writer's quality 95 with 4:4:4 sampling keeps natural textures well
// above this.
constexpr double MIN_WRITER_PSNR = 40.0;

struct JpegFixture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int components = 3;
  J_COLOR_SPACE in_space = JCS_RGB;
  J_COLOR_SPACE file_space = JCS_YCbCr;
  bool progressive = false;
  Bytes samples = {};                      // rows of width * components samples
  std::vector<jpeg_scan_info> scans = {};  // a progressive scan script of one's own
};

struct FixtureErrors {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

[[noreturn]] void fixture_error(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<FixtureErrors*>(cinfo->err)->jump, 1);
}

bool encode_guarded(jpeg_compress_struct& cinfo, FixtureErrors& errors, const JpegFixture& f,
                    unsigned char** out, unsigned long* out_size) {
  if (setjmp(errors.jump) != 0) return false;
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, out, out_size);
  cinfo.image_width = f.width;
  cinfo.image_height = f.height;
  cinfo.input_components = f.components;
  cinfo.in_color_space = f.in_space;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, f.file_space);
  jpeg_set_quality(&cinfo, 98, TRUE);
  if (f.progressive) jpeg_simple_progression(&cinfo);
  if (!f.scans.empty()) {
    cinfo.scan_info = f.scans.data();
    cinfo.num_scans = static_cast<int>(f.scans.size());
  }
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&f.samples[std::size_t{cinfo.next_scanline} * f.width * f.components]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  return true;
}

Bytes encode(const JpegFixture& fixture) {
  jpeg_compress_struct cinfo{};
  FixtureErrors errors{};
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = fixture_error;
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  EXPECT_TRUE(encode_guarded(cinfo, errors, fixture, &out, &out_size));
  jpeg_destroy_compress(&cinfo);
  Bytes bytes(out, out + out_size);
  std::free(out);
  return bytes;
}

// RGB samples of four flat quadrants: red, green / blue, white.
JpegFixture quadrant_fixture(bool progressive) {
  JpegFixture f{.width = 32, .height = 32, .progressive = progressive};
  for (std::uint32_t y = 0; y < 32; ++y)
    for (std::uint32_t x = 0; x < 32; ++x) {
      bool right = x >= 16, bottom = y >= 16;
      std::array<std::uint8_t, 3> rgb = !bottom ? (right ? std::array<std::uint8_t, 3>{0, 255, 0}
                                                         : std::array<std::uint8_t, 3>{255, 0, 0})
                                                : (right ? std::array<std::uint8_t, 3>{255, 255, 255}
                                                         : std::array<std::uint8_t, 3>{0, 0, 255});
      f.samples.insert(f.samples.end(), rgb.begin(), rgb.end());
    }
  return f;
}

// The B,G,R of pixel (x, y) of an R8G8B8 level must be within a few steps of rgb.
void expect_bgr_near(const ImageLevel& level, std::uint32_t x, std::uint32_t y, std::array<int, 3> rgb) {
  const std::uint8_t* p = &level.pixels[(std::size_t{y} * level.width + x) * 3];
  EXPECT_NEAR(p[0], rgb[2], 6) << "blue at " << x << "," << y;
  EXPECT_NEAR(p[1], rgb[1], 6) << "green at " << x << "," << y;
  EXPECT_NEAR(p[2], rgb[0], 6) << "red at " << x << "," << y;
}

TEST(JpegRead, ColourLandsAsBgrTopDownForBaselineAndProgressive) {
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    Image image = read_as(encode(quadrant_fixture(progressive)), {32, 32, 1, D3DFMT_R8G8B8, FileFormat::JPG});
    const ImageLevel& level = image.levels[0];
    expect_bgr_near(level, 4, 4, {255, 0, 0});
    expect_bgr_near(level, 27, 4, {0, 255, 0});
    expect_bgr_near(level, 4, 27, {0, 0, 255});
    expect_bgr_near(level, 27, 27, {255, 255, 255});
  }
}

TEST(JpegRead, GreyscaleIsL8) {
  JpegFixture f{.width = 16, .height = 8, .components = 1, .in_space = JCS_GRAYSCALE, .file_space = JCS_GRAYSCALE};
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 16; ++x) f.samples.push_back(y < 4 ? 40 : 200);
  Image image = read_as(encode(f), {16, 8, 1, D3DFMT_L8, FileFormat::JPG});
  EXPECT_NEAR(image.levels[0].pixels[16 * 1 + 3], 40, 4);
  EXPECT_NEAR(image.levels[0].pixels[16 * 6 + 3], 200, 4);
}

TEST(JpegRead, AdobeCmykAndYcckBecomeRgb) {
  // Inverted CMYK as Adobe stores it: 255 is no ink. Pure red is C=0,
  // M=Y=full, K=0, so inverted (255, 0, 0, 255).
  for (J_COLOR_SPACE file_space : {JCS_CMYK, JCS_YCCK}) {
    SCOPED_TRACE(file_space == JCS_CMYK ? "CMYK" : "YCCK");
    JpegFixture f{.width = 16, .height = 16, .components = 4, .in_space = JCS_CMYK, .file_space = file_space};
    for (int i = 0; i < 16 * 16; ++i) f.samples.insert(f.samples.end(), {255, 0, 0, 255});
    Image image = read_as(encode(f), {16, 16, 1, D3DFMT_R8G8B8, FileFormat::JPG});
    expect_bgr_near(image.levels[0], 7, 7, {255, 0, 0});
  }
}

TEST(JpegWrite, NaturalImageStaysAboveStatedPsnrAndDropsAlpha) {
  ImageLevel level = make_natural_level(96, 64, true);
  Image image = read_as(write_to_bytes(write_jpeg, level), {96, 64, 1, D3DFMT_R8G8B8, FileFormat::JPG});
  Bytes source_bgr = without_alpha(level);
  for (int channel = 0; channel < 3; ++channel) {
    double channel_psnr = psnr(source_bgr, image.levels[0].pixels,
                               [channel](std::size_t i) { return i % 3 == std::size_t(channel); });
    EXPECT_GT(channel_psnr, MIN_WRITER_PSNR) << "channel " << channel;
  }
}

// A legal progressive script for one grey component: the DC band, then
// ac_bands single-coefficient AC bands, each sent at point transform 10 (the
// most that 8-bit JPEG allows) and refined bit by bit down to 0 (11 scans a
// band).
std::vector<jpeg_scan_info> refining_scans(int ac_bands) {
  std::vector<jpeg_scan_info> scans;
  for (int band = 0; band <= ac_bands; ++band) {
    scans.push_back({.comps_in_scan = 1, .component_index = {0}, .Ss = band, .Se = band, .Ah = 0, .Al = 10});
    for (int al = 9; al >= 0; --al)
      scans.push_back({.comps_in_scan = 1, .component_index = {0}, .Ss = band, .Se = band, .Ah = al + 1, .Al = al});
  }
  return scans;
}

TEST(JpegRead, ProgressiveFilesAreReadUpToTheScanLimit) {
  // The DC and 9 AC bands give 110 scans; all 63 AC bands give 704, which no
  // encoder writes and which would make the decoder walk the image 704 times.
  for (int bands : {9, 63}) {
    SCOPED_TRACE(bands);
    JpegFixture f{.width = 8,
                  .height = 8,
                  .components = 1,
                  .in_space = JCS_GRAYSCALE,
                  .file_space = JCS_GRAYSCALE,
                  .samples = Bytes(64, 90),
                  .scans = refining_scans(bands)};
    Bytes file = encode(f);
    Image image;
    EXPECT_EQ(read_jpeg(file, image), bands == 9 ? ReadError::NONE : ReadError::TOO_MANY_SCANS);
  }
}

TEST(JpegRead, DamagedFilesAreRefused) {
  Bytes valid = encode(quadrant_fixture(false));
  // Everything after the start-of-image marker and the next marker's first
  // byte, up to byte 40, overwritten.
  Bytes garbled_markers = valid;
  for (std::size_t i = 3; i < 40 && i < garbled_markers.size(); ++i) garbled_markers[i] = 0x5A;
  const RefusedFile cases[] = {
      {"empty", {}, ReadError::BAD_SIGNATURE},
      {"text", bytes_of("definitely not a jpeg"), ReadError::BAD_SIGNATURE},
      {"start marker only", {0xFF, 0xD8}, ReadError::BAD_SIGNATURE},
      {"start marker and a marker's first byte", {0xFF, 0xD8, 0xFF}, ReadError::TRUNCATED},
      {"garbled markers", garbled_markers, ReadError::BAD_HEADER},
      {"zero width", with_jpeg_frame_size(valid, 0, 32), ReadError::ZERO_SIZE},
      {"wider than allowed", with_jpeg_frame_size(valid, 40000, 32), ReadError::SIDE_TOO_LARGE},
      {"wider than JPEG allows", with_jpeg_frame_size(valid, 65535, 32), ReadError::SIDE_TOO_LARGE},
      // 16384 x 16384 pixels, the largest size, claimed by a 1 KB file:
      // refused before the 768 MiB of pixels would be allocated.
      {"huge header over tiny data", with_jpeg_frame_size(valid, 16384, 16384), ReadError::TRUNCATED},
  };
  expect_refused(read_jpeg, cases);
  ImageInfo info{};
  EXPECT_EQ(read_jpeg_info(with_jpeg_frame_size(valid, 40000, 32), info), ReadError::SIDE_TOO_LARGE);
  EXPECT_EQ(read_jpeg_info(bytes_of("definitely not a jpeg"), info), ReadError::BAD_SIGNATURE);
}

TEST(JpegRead, EveryTruncationIsRefused) {
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    Bytes file = encode(quadrant_fixture(progressive));
    expect_every_truncation_refused(file, read_jpeg, file.size(), 3);
  }
}

}  // namespace
