// Encoding a normal map into a pair: what the engine computes from the
// written pair against the normals wanted, on two 512x512 maps built in
// code, the levels, gloss and height, and the refusals.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "imagecodec/codecs.h"
#include "tests/support/scratch_directory.h"

#include "bumpmap/bump_pair.h"
#include "imagecodec/dxt.h"
#include "imagecodec/image.h"
#include "tests/bumpmap/bump_test_maps.h"

namespace {

using namespace bumpmap_test;
using bumpmap::EncodedBump;
using bumpmap::EncodeError;
using bumpmap::YAxis;

struct Measured {
  double pair = 0;        // mean degrees, _bump + _bump#
  double bump_alone = 0;  // mean degrees, the written _bump without its _bump#
  double plain_dxt5 = 0;  // mean degrees, the wanted normals compressed into a _bump by the DXT5 encoder alone
};

// Encodes the map as "+Y down" (so the stored vectors are the engine's),
// then decodes the top levels as the engine does.
Measured measure(const Image& map) {
  EncodedBump encoded;
  EXPECT_EQ(bumpmap::encode_bump_pair(map, nullptr, nullptr, YAxis::DOWN, encoded), EncodeError::NONE);
  const ImageLevel& top = map.levels[0];
  const std::size_t count = std::size_t{top.width} * top.height;
  const std::vector<std::uint8_t> bump = decoded_rgba(encoded.bump.levels[0]);
  const std::vector<std::uint8_t> correction = decoded_rgba(encoded.correction.levels[0]);

  // The baseline: the same normals in a _bump (gloss 0, z, y, x) compressed
  // by the DXT5 encoder alone.
  std::vector<std::uint8_t> plain(count * 4);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = &top.pixels[4 * i];  // B, G, R, A
    plain[4 * i + 0] = 0;
    plain[4 * i + 1] = p[0];
    plain[4 * i + 2] = p[1];
    plain[4 * i + 3] = p[2];
  }
  ImageLevel plain_level{top.width, top.height, std::vector<std::uint8_t>(imagecodec::level_size(D3DFMT_DXT5, top.width, top.height))};
  imagecodec::compress_dxt_level(plain.data(), D3DFMT_A8B8G8R8, top.width, top.height, D3DFMT_DXT5,
                                 plain_level.pixels.data());
  const std::vector<std::uint8_t> plain_decoded = decoded_rgba(plain_level);

  Measured m;
  for (std::size_t i = 0; i < count; ++i) {
    const Vec wanted = stored_normal(top, i);
    m.pair += angle_degrees(engine_normal(&bump[4 * i], &correction[4 * i]), wanted);
    m.bump_alone += angle_degrees(engine_normal(&bump[4 * i], nullptr), wanted);
    m.plain_dxt5 += angle_degrees(engine_normal(&plain_decoded[4 * i], nullptr), wanted);
  }
  m.pair /= static_cast<double>(count);
  m.bump_alone /= static_cast<double>(count);
  m.plain_dxt5 /= static_cast<double>(count);
  std::printf("mean angular error: pair %.3f deg, its _bump alone %.3f deg, plain DXT5 _bump %.3f deg\n", m.pair,
              m.bump_alone, m.plain_dxt5);
  return m;
}

TEST(BumpEncodeQuality, SmoothDomeSumWithinThreeQuartersOfADegree) {
  const Measured m = measure(dome_map(512));
  EXPECT_LE(m.pair, 0.75);
  // The correction must not make the smooth map worse than a _bump alone.
  EXPECT_LE(m.pair, m.plain_dxt5);
}

TEST(BumpEncodeQuality, DetailedMapSumAtLeastFifteenPercentBetterThanBumpAlone) {
  const Measured m = measure(detailed_map(512));
  EXPECT_GE(m.plain_dxt5, 2.0) << "the detailed map should be hard for DXT5 alone";
  EXPECT_LE(m.pair, 0.85 * m.plain_dxt5);
}

// A grey L8 image from a function of the texel.
Image grey(std::uint32_t width, std::uint32_t height, const std::function<std::uint8_t(std::uint32_t, std::uint32_t)>& at) {
  Image image;
  image.format = D3DFMT_L8;
  ImageLevel level{width, height, {}};
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) level.pixels.push_back(at(x, y));
  image.levels.push_back(std::move(level));
  return image;
}

TEST(BumpEncode, BothTexturesAreDxt5WithEveryLevel) {
  EncodedBump encoded;
  ASSERT_EQ(bumpmap::encode_bump_pair(dome_map(20), nullptr, nullptr, YAxis::UP, encoded), EncodeError::NONE);
  for (const Image* image : {&encoded.bump, &encoded.correction}) {
    EXPECT_EQ(image->format, D3DFMT_DXT5);
    ASSERT_EQ(image->levels.size(), 5u);  // 20, 10, 5, 2, 1
    for (std::uint32_t j = 0; j < 5; ++j) {
      EXPECT_EQ(image->levels[j].width, imagecodec::mip_side(20, j));
      EXPECT_TRUE(imagecodec::is_whole_level(image->levels[j], D3DFMT_DXT5));
    }
  }
}

TEST(BumpEncode, SmallerLevelsHoldTheRenormalisedMeanOfTheNormalsAbove) {
  // Four normals tilted 60 degrees from straight up, row 0 toward +x and
  // +y, row 1 toward -y and -x: their mean is straight up, but no row or
  // column alone averages to it (row 0 gives (s/2, s/2, 1), tilted
  // atan(s / sqrt 2) = 50.8 degrees); and a 2x2 map of one tilt keeps it.
  const double s = std::sqrt(3.0);
  const Vec tilts[4] = {{s, 0, 1}, {0, s, 1}, {0, -s, 1}, {-s, 0, 1}};
  const Image crossed = normal_map(2, 2, [&](std::uint32_t x, std::uint32_t y) { return tilts[2 * y + x]; });
  const Image leaning = normal_map(2, 2, [](std::uint32_t, std::uint32_t) { return Vec{1, 2, 2}; });
  const struct {
    const Image* map;
    Vec mean;
  } cases[] = {{&crossed, {0, 0, 1}}, {&leaning, {1, 2, 2}}};
  for (const auto& c : cases) {
    EncodedBump encoded;
    ASSERT_EQ(bumpmap::encode_bump_pair(*c.map, nullptr, nullptr, YAxis::DOWN, encoded), EncodeError::NONE);
    ASSERT_EQ(encoded.bump.levels.size(), 2u);
    const std::vector<std::uint8_t> bump = decoded_rgba(encoded.bump.levels[1]);
    const std::vector<std::uint8_t> correction = decoded_rgba(encoded.correction.levels[1]);
    EXPECT_LT(angle_degrees(engine_normal(bump.data(), correction.data()), c.mean), 1.0);
  }
}

TEST(BumpEncode, YConventionOfTheNormalMap) {
  // A texel leaning toward the top of the image in a "+Y up" map (green
  // above 128) leans toward -v, the engine's -y; read as "+Y down" the same
  // bytes lean toward +y.
  const Image map = normal_map(4, 4, [](std::uint32_t, std::uint32_t) { return Vec{0, 1, 1}; });
  for (YAxis axis : {YAxis::UP, YAxis::DOWN}) {
    EncodedBump encoded;
    ASSERT_EQ(bumpmap::encode_bump_pair(map, nullptr, nullptr, axis, encoded), EncodeError::NONE);
    const std::vector<std::uint8_t> bump = decoded_rgba(encoded.bump.levels[0]);
    const std::vector<std::uint8_t> correction = decoded_rgba(encoded.correction.levels[0]);
    const Vec engine{0, axis == YAxis::UP ? -1.0 : 1.0, 1};
    for (std::size_t i = 0; i < 16; ++i)
      EXPECT_LT(angle_degrees(engine_normal(&bump[4 * i], &correction[4 * i]), engine), 0.5) << i;
  }
}

TEST(BumpEncode, GlossAndHeightGoToTheirChannelsAndDefaultToZeroAndHalf) {
  const Image map = dome_map(8);
  const Image gloss = grey(8, 8, [](std::uint32_t, std::uint32_t) { return std::uint8_t{200}; });
  const Image height = grey(8, 8, [](std::uint32_t x, std::uint32_t) { return static_cast<std::uint8_t>(x < 4 ? 30 : 220); });
  EncodedBump encoded;
  ASSERT_EQ(bumpmap::encode_bump_pair(map, &gloss, &height, YAxis::UP, encoded), EncodeError::NONE);
  std::vector<std::uint8_t> bump = decoded_rgba(encoded.bump.levels[0]);
  std::vector<std::uint8_t> correction = decoded_rgba(encoded.correction.levels[0]);
  for (std::uint32_t i = 0; i < 64; ++i) {
    // Two values per block fit DXT5's alpha end points exactly; a grey of
    // one value keeps its end points within a 5-bit step of red.
    EXPECT_NEAR(bump[4 * i], 200, 4) << i;
    EXPECT_EQ(correction[4 * i + 3], i % 8 < 4 ? 30 : 220) << i;
  }
  ASSERT_EQ(bumpmap::encode_bump_pair(map, nullptr, nullptr, YAxis::UP, encoded), EncodeError::NONE);
  bump = decoded_rgba(encoded.bump.levels[0]);
  correction = decoded_rgba(encoded.correction.levels[0]);
  for (std::uint32_t i = 0; i < 64; ++i) {
    EXPECT_EQ(bump[4 * i], 0) << i;
    EXPECT_EQ(correction[4 * i + 3], 128) << i;
  }
}

TEST(BumpEncode, GlossOrHeightOfAnotherSizeIsRefused) {
  const Image map = dome_map(8);
  const Image small = grey(4, 8, [](std::uint32_t, std::uint32_t) { return std::uint8_t{1}; });
  EncodedBump encoded;
  EXPECT_EQ(bumpmap::encode_bump_pair(map, &small, nullptr, YAxis::UP, encoded), EncodeError::GLOSS_SIZE_DIFFERS);
  EXPECT_EQ(bumpmap::encode_bump_pair(map, nullptr, &small, YAxis::UP, encoded), EncodeError::HEIGHT_SIZE_DIFFERS);
  EXPECT_EQ(bumpmap::encode_bump_pair(Image{}, nullptr, nullptr, YAxis::UP, encoded), EncodeError::IMAGE_UNUSABLE);
}

TEST(BumpEncode, PairIsWrittenAsTwoDdsFilesOrNotAtAll) {
  ScratchDirectory scratch;
  EncodedBump encoded;
  ASSERT_EQ(bumpmap::encode_bump_pair(dome_map(8), nullptr, nullptr, YAxis::UP, encoded), EncodeError::NONE);
  const bumpmap::WriteResult written = bumpmap::write_bump_pair(encoded, scratch.file("rock_bump"));
  ASSERT_EQ(written.error, bumpmap::WriteError::NONE);
  for (const char* name : {"rock_bump.dds", "rock_bump#.dds"}) {
    imagecodec::ImageInfo info;
    imagecodec::Image read;
    ASSERT_EQ(imagecodec::read_image_file(scratch.file(name).c_str(), info, &read), imagecodec::ReadError::NONE) << name;
    EXPECT_EQ(info.format, D3DFMT_DXT5) << name;
    EXPECT_EQ(info.mip_levels, 4u) << name;
  }
  // The _bump# cannot take its place (a folder of that name): neither file
  // is written.
  std::filesystem::create_directory(scratch.path() / "wall_bump#.dds");
  const bumpmap::WriteResult refused = bumpmap::write_bump_pair(encoded, scratch.file("wall_bump"));
  EXPECT_EQ(refused.error, bumpmap::WriteError::CANNOT_CREATE);
  EXPECT_EQ(refused.path, scratch.file("wall_bump#.dds"));
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "wall_bump.dds"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), std::filesystem::directory_iterator()), 3);
}

}  // namespace
