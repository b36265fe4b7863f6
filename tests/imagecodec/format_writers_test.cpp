// What every writer of the PNG, JPEG, PPM, HDR and PFM formats shares: a
// failed write is reported, and a level that does not match its size is
// refused before anything is written.
#include "tests/imagecodec/format_test_support.h"

using namespace imagecodec;

namespace {

using namespace format_test;

struct WriterCase {
  const char* name;
  Writer writer;
  std::uint32_t bytes_per_pixel;  // 4 for A8R8G8B8, 16 for A32B32G32R32F
};

const WriterCase WRITERS[] = {
    {"png", write_png, 4}, {"jpeg", write_jpeg, 4}, {"ppm", write_ppm, 4},
    {"hdr", write_hdr, 16}, {"pfm", write_pfm, 16},
};

ImageLevel level_for(const WriterCase& c, std::uint32_t width, std::uint32_t height) {
  return ImageLevel{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * c.bytes_per_pixel, 0x3F)};
}

TEST(FormatWriters, FullDeviceIsReportedAsFailure) {
  for (const WriterCase& c : WRITERS) {
    SCOPED_TRACE(c.name);
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) GTEST_SKIP() << "/dev/full is not available";
    EXPECT_EQ(c.writer(level_for(c, 64, 64), full), WriteError::WRITE_FAILED);
    std::fclose(full);
  }
}

TEST(FormatWriters, MismatchedLevelIsRefusedAndWritesNothing) {
  for (const WriterCase& c : WRITERS) {
    SCOPED_TRACE(c.name);
    ImageLevel short_level = level_for(c, 4, 4);
    short_level.pixels.pop_back();
    ImageLevel empty_level = level_for(c, 0, 0);
    for (const ImageLevel& level : {short_level, empty_level}) {
      WriteError result = WriteError::NONE;
      EXPECT_TRUE(write_to_bytes(c.writer, level, &result).empty());
      EXPECT_EQ(result, WriteError::INVALID_IMAGE);
    }
    EXPECT_EQ(c.writer(level_for(c, 1, 1), nullptr), WriteError::CANNOT_CREATE_FILE);
  }
}

}  // namespace
