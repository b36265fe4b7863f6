// What every writer shares, each called through the table of formats as
// the D3DX save calls it: what it cannot write is refused before its file
// is created, so nothing is created and a file already there is left
// alone; a write that fails after the file was opened removes the file and
// says so.
#include <cstdint>
#include <filesystem>

#include "imagecodec/codecs.h"
#include "tests/imagecodec/format_test_support.h"
#include "tests/support/failing_streams.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"

using namespace imagecodec;

namespace {

using format_test::Bytes;

struct WriterCase {
  const char* name;
  FileFormat format;
  D3DFORMAT level_format;  // what the writer takes, so that the table hands the level over as it is
};

const WriterCase WRITERS[] = {
    {"bmp", FileFormat::BMP, D3DFMT_A8R8G8B8}, {"tga", FileFormat::TGA, D3DFMT_A8R8G8B8},
    {"png", FileFormat::PNG, D3DFMT_A8R8G8B8}, {"jpeg", FileFormat::JPG, D3DFMT_A8R8G8B8},
    {"ppm", FileFormat::PPM, D3DFMT_A8R8G8B8}, {"hdr", FileFormat::HDR, D3DFMT_A32B32G32R32F},
    {"pfm", FileFormat::PFM, D3DFMT_A32B32G32R32F}, {"dds", FileFormat::DDS, D3DFMT_A8R8G8B8},
};

// A one-level image with the noise of a real texture, whose file takes well
// over 1 KiB in every format.
Image image_for(const WriterCase& c, std::uint32_t width, std::uint32_t height) {
  Image image;
  image.format = c.level_format;
  if (c.level_format == D3DFMT_A8R8G8B8) {
    image.levels.push_back(format_test::make_natural_level(width, height, true));
  } else {
    image.levels.push_back(format_test::make_float_level(width, height, [](std::uint32_t x, std::uint32_t y) {
      return std::array<float, 4>{(x * 7 + y * 13) % 17 * 0.37f, (x * y) % 11 * 1.9f, (x + 3 * y) % 5 * 0.11f, 1.0f};
    }));
  }
  return image;
}

WriteError write(const WriterCase& c, const Image& image, const std::string& path) {
  return codec_of(c.format).write(image, path.c_str());
}

TEST(FormatWriters, WhatCannotBeWrittenIsRefusedBeforeTheFileIsCreated) {
  ScratchDirectory dir;
  const Bytes existing = format_test::bytes_of("an older file");
  for (const WriterCase& c : WRITERS) {
    SCOPED_TRACE(c.name);
    Image short_level = image_for(c, 4, 4);
    short_level.levels[0].pixels.pop_back();
    Image empty_level = image_for(c, 4, 4);
    empty_level.levels[0] = ImageLevel{};
    for (const Image& image : {short_level, empty_level}) {
      std::string fresh = dir.file(std::string(c.name) + "_fresh");
      EXPECT_EQ(write(c, image, fresh), WriteError::INVALID_IMAGE);
      EXPECT_FALSE(std::filesystem::exists(fresh));
      std::string kept = dir.file(std::string(c.name) + "_kept");
      ASSERT_TRUE(write_file(kept, existing));
      EXPECT_EQ(write(c, image, kept), WriteError::INVALID_IMAGE);
      EXPECT_EQ(read_file_bytes(kept), existing);
    }
    EXPECT_EQ(write(c, image_for(c, 4, 4), dir.file("no/such/folder/out")), WriteError::CANNOT_CREATE_FILE);
    EXPECT_EQ(codec_of(c.format).write(image_for(c, 4, 4), nullptr), WriteError::CANNOT_CREATE_FILE);
  }
}

TEST(FormatWriters, DdsLevelsThatAreNoMipChainAreRefusedBeforeTheHeader) {
  ScratchDirectory dir;
  Image image;
  image.format = D3DFMT_A8R8G8B8;
  image.levels.push_back(format_test::make_natural_level(8, 4, true));
  image.levels.push_back(format_test::make_natural_level(4, 2, true));
  ASSERT_EQ(write_dds(image, dir.file("chain.dds").c_str()), WriteError::NONE);
  Image short_second = image;
  short_second.levels[1].pixels.pop_back();
  Image wrong_size = image;
  wrong_size.levels[1] = format_test::make_natural_level(4, 4, true);
  for (const Image& broken : {short_second, wrong_size}) {
    EXPECT_EQ(write_dds(broken, dir.file("broken.dds").c_str()), WriteError::INVALID_IMAGE);
    EXPECT_FALSE(std::filesystem::exists(dir.file("broken.dds")));
  }
}

TEST(FormatWriters, WriteThatFailsAfterTheFileWasOpenedLeavesNoFile) {
  constexpr std::uintmax_t LIMIT_BYTES = 1024;
  ScratchDirectory dir;
  for (const WriterCase& c : WRITERS) {
    SCOPED_TRACE(c.name);
    Image image = image_for(c, 64, 64);
    std::string path = dir.file(c.name);
    {
      FileSizeLimit limit(LIMIT_BYTES);
      if (!limit.active()) GTEST_SKIP() << "no file size limit can be set here";
      EXPECT_EQ(write(c, image, path), WriteError::WRITE_FAILED);
      EXPECT_FALSE(std::filesystem::exists(path)) << "a partial file is left";
    }
    // Without the limit the same write succeeds, so the limit was what failed.
    ASSERT_EQ(write(c, image, path), WriteError::NONE);
    EXPECT_GT(std::filesystem::file_size(path), LIMIT_BYTES);
  }
}

// A failed write takes away the plain file it made, never what the
// destination named when that is not a plain file: here a link to the full
// device, where every write fails.
TEST(FormatWriters, FailedWriteThroughALinkLeavesTheLinkAlone) {
  if (!full_device_present()) GTEST_SKIP() << "no full device here";
  ScratchDirectory dir;
  const std::string link = dir.file("full.bmp");
  std::filesystem::create_symlink(FULL_DEVICE, link);
  const WriterCase& bmp = WRITERS[0];
  EXPECT_EQ(write(bmp, image_for(bmp, 64, 64), link), WriteError::WRITE_FAILED);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

}  // namespace
