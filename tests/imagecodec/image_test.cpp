// Level sizes, mip chains, the size limit and the formats an image holds.

#include <gtest/gtest.h>

#include "imagecodec/image.h"
#include "tests/imagecodec/format_test_support.h"

using namespace imagecodec;

namespace {

TEST(ImageTest, SizesAndLimits) {
  // Block formats are stored in whole 4x4 blocks, so a single DXT1 pixel still takes a full 8-byte
  // block.
  EXPECT_EQ(level_size(D3DFMT_DXT1, 1, 1), 8u);
  // Five pixels need two blocks a side: 2 x 2 blocks of 16 bytes are 64.
  EXPECT_EQ(level_size(D3DFMT_DXT3, 5, 5), 64u);
  EXPECT_EQ(level_size(D3DFMT_A32B32G32R32F, 3, 2), 96u);
  EXPECT_EQ(full_mip_count(1, 1), 1u);
  EXPECT_EQ(full_mip_count(512, 512), 10u);
  // The longer side sets the count: widths 5, 2, 1 make three levels.
  EXPECT_EQ(full_mip_count(5, 1), 3u);
  EXPECT_EQ(check_dimensions(16384, 16384), ReadError::NONE);
  EXPECT_EQ(check_dimensions(16385, 1), ReadError::SIDE_TOO_LARGE);
  EXPECT_EQ(check_dimensions(1, 16385), ReadError::SIDE_TOO_LARGE);
  EXPECT_EQ(check_dimensions(0, 5), ReadError::ZERO_SIZE);
  EXPECT_FALSE(is_supported_format(format_test::DEPTH_FORMAT));
  EXPECT_FALSE(is_supported_format(D3DFMT_UNKNOWN));
}

}  // namespace
