// The real pairs of ../shared/real-textures/bump/ (taken from a public
// repository of one of the games): each decodes; water_studen's 512x512
// _bump# is sampled over its 1024x1024 _bump; the door has a _bump alone
// (DXT3). water_ryaska1 has empty regions whose _bump# is zero where its
// _bump is not, so only that it decodes is asked of it. The tests skip
// when the files are absent.

#include <gtest/gtest.h>

#include <string>

#include "bumpmap/bump_pair.h"
#include "tests/support/reference_files.h"

namespace {

struct RealPair {
  const char* bump;
  bool has_correction;
  bool resampled;
  bool mostly_outward;  // at least 99 % of the normals with z > 0
};
const RealPair REAL_PAIRS[] = {
    {.bump = "water_studen_bump.dds", .has_correction = true, .resampled = true, .mostly_outward = true},
    {.bump = "de_cache_rollup_door_01_grungy_bump.dds", .has_correction = false, .resampled = false, .mostly_outward = true},
    {.bump = "water_ryaska1_bump.dds", .has_correction = true, .resampled = false, .mostly_outward = false},
};

TEST(RealBumpPairs, DecodeAndPointOutOfTheSurface) {
  for (const RealPair& pair : REAL_PAIRS) {
    const std::filesystem::path path = reference_file("real-textures/bump") / pair.bump;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path.string() << " is absent";
    bumpmap::DecodedBump decoded;
    ASSERT_EQ(bumpmap::decode_bump_files(path.string(), bumpmap::YAxis::UP, decoded).error,
              bumpmap::DecodeError::NONE)
        << pair.bump;
    EXPECT_EQ(decoded.corrected, pair.has_correction) << pair.bump;
    EXPECT_EQ(decoded.correction_resampled, pair.resampled) << pair.bump;
    EXPECT_EQ(decoded.normal.width, 1024u) << pair.bump;
    if (!pair.mostly_outward) continue;
    std::size_t outward = 0;
    const std::size_t count = std::size_t{decoded.normal.width} * decoded.normal.height;
    // Blue is z: above 128 is z > 1/255.
    for (std::size_t i = 0; i < count; ++i) outward += decoded.normal.pixels[4 * i] > 128;
    EXPECT_GE(outward, count * 99 / 100) << pair.bump << ": " << outward << " of " << count;
  }
}

}  // namespace
