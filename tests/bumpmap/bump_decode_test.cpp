// Decoding a pair: texels built by hand whose normals, gloss and height are
// worked out from the engine's formula (bump_pair.h), in both y
// conventions; a _bump without its _bump#; a _bump# of half the size; DXT5
// blocks decoded as hardware rounds them; the files beside each other.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "bumpmap/bump_pair.h"
#include "imagecodec/formats.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"

namespace {

using bumpmap::DecodedBump;
using bumpmap::DecodeError;
using bumpmap::YAxis;
using imagecodec::Image;
using imagecodec::ImageLevel;

using Rgba = std::array<std::uint8_t, 4>;  // R, G, B, A as the texture holds them

// A one-level A8R8G8B8 image of width x height texels given as R, G, B, A.
Image texels(std::uint32_t width, std::uint32_t height, const std::vector<Rgba>& rgba) {
  Image image;
  image.format = D3DFMT_A8R8G8B8;
  ImageLevel level{width, height, {}};
  for (const Rgba& t : rgba) level.pixels.insert(level.pixels.end(), {t[2], t[1], t[0], t[3]});
  image.levels.push_back(std::move(level));
  return image;
}

// The decoded normal map's texel i as R, G, B.
std::array<int, 3> normal_at(const DecodedBump& decoded, std::size_t i) {
  const std::uint8_t* p = &decoded.normal.pixels[4 * i];
  return {p[2], p[1], p[0]};
}

// _bump texels are (gloss, z, y, x), _bump# texels (x, y, z, height); each
// channel c stands for 2c/255 - 1. Expected bytes are round(127.5 + 127.5 n)
// of the normalised sum n, worked out by hand:
struct HandTexel {
  const char* what;
  Rgba bump;
  Rgba correction;
  std::array<int, 3> y_up;
  std::array<int, 3> y_down;
};
const HandTexel HAND_TEXELS[] = {
    // (1/255, 1/255, 1) + (-1/255, -1/255, 1/255) = (0, 0, 256/255): straight up.
    {.what = "straight up, the correction cancels the _bump's offset",
     .bump = {40, 255, 128, 128}, .correction = {127, 127, 128, 200},
     .y_up = {128, 128, 255}, .y_down = {128, 128, 255}},
    // (1, 1/255, 1) + (1/255, -1/255, -1/255) = (256, 0, 254)/255;
    // 256 / sqrt(256^2 + 254^2) = 0.70988 -> 218.01; 254/... = 0.70433 -> 217.30.
    {.what = "tilted toward +u",
     .bump = {0, 255, 128, 255}, .correction = {128, 127, 127, 0},
     .y_up = {218, 128, 217}, .y_down = {218, 128, 217}},
    // (-1, 1/255, 1) + (-1/255, -1/255, -1/255) = (-256, 0, 254)/255 -> 36.99.
    {.what = "tilted toward -u",
     .bump = {0, 255, 128, 0}, .correction = {127, 127, 127, 0},
     .y_up = {37, 128, 217}, .y_down = {37, 128, 217}},
    // (1/255, 1, 1) + (-1/255, 1/255, -1/255) = (0, 256, 254)/255: +v is the
    // engine's +y, down the image; "+Y up" negates it.
    {.what = "tilted toward +v",
     .bump = {0, 255, 255, 128}, .correction = {127, 128, 127, 0},
     .y_up = {128, 37, 217}, .y_down = {128, 218, 217}},
    // (1/255, -1, 1) + (-1/255, -1/255, -1/255) = (0, -256, 254)/255.
    {.what = "tilted toward -v",
     .bump = {0, 255, 0, 128}, .correction = {127, 127, 127, 0},
     .y_up = {128, 218, 217}, .y_down = {128, 37, 217}},
    // The _bump says straight up, (1/255, 1/255, 1); the correction adds
    // (127/255, -1/255, 1/255): (128, 0, 256)/255 = (1, 0, 2)/sqrt(5) ->
    // 184.52 and 241.54.
    {.what = "straight up in the _bump, tilted by the correction",
     .bump = {0, 255, 128, 128}, .correction = {191, 127, 128, 0},
     .y_up = {185, 128, 242}, .y_down = {185, 128, 242}},
};

TEST(BumpDecode, HandWorkedTexelsInBothConventions) {
  std::vector<Rgba> bump, correction;
  for (const HandTexel& t : HAND_TEXELS) {
    bump.push_back(t.bump);
    correction.push_back(t.correction);
  }
  const auto count = static_cast<std::uint32_t>(bump.size());
  const Image bump_image = texels(count, 1, bump), correction_image = texels(count, 1, correction);
  for (YAxis axis : {YAxis::UP, YAxis::DOWN}) {
    DecodedBump decoded;
    ASSERT_EQ(bumpmap::decode_bump_pair(bump_image, &correction_image, axis, decoded).error, DecodeError::NONE);
    EXPECT_TRUE(decoded.corrected);
    EXPECT_FALSE(decoded.correction_resampled);
    ASSERT_EQ(decoded.normal.width, count);
    for (std::uint32_t i = 0; i < count; ++i) {
      const HandTexel& t = HAND_TEXELS[i];
      EXPECT_EQ(normal_at(decoded, i), axis == YAxis::UP ? t.y_up : t.y_down) << t.what;
      EXPECT_EQ(decoded.normal.pixels[4 * i + 3], 255) << t.what;
      EXPECT_EQ(decoded.gloss.pixels[i], t.bump[0]) << t.what;
      EXPECT_EQ(decoded.height.pixels[i], t.correction[3]) << t.what;
    }
  }
}

TEST(BumpDecode, BumpAloneDecodesWithoutTheCorrectionAndSaysSo) {
  // (1/255, 1/255, 1) normalised: 127.99999 -> 128, and y 127.00001 -> 127
  // once negated for "+Y up"; (1, -1, 0) -> 127.5 +- 90.16.
  const Image bump = texels(2, 1, {{77, 255, 128, 128}, {0, 128, 0, 255}});
  DecodedBump decoded;
  ASSERT_EQ(bumpmap::decode_bump_pair(bump, nullptr, YAxis::UP, decoded).error, DecodeError::NONE);
  EXPECT_FALSE(decoded.corrected);
  EXPECT_EQ(normal_at(decoded, 0), (std::array<int, 3>{128, 127, 255}));
  // (1, -1, 1/255): 1/sqrt(2 + 1/65025) = 0.707106 -> 217.66 and 37.34 (y
  // negated: 217.66), z 1/255 -> 127.85.
  EXPECT_EQ(normal_at(decoded, 1), (std::array<int, 3>{218, 218, 128}));
  EXPECT_EQ(decoded.gloss.pixels[0], 77);
  EXPECT_EQ(decoded.height.pixels[0], 128);  // flat: no height without the _bump#
}

TEST(BumpDecode, ZeroSumIsWrittenStraightUpAndCounted) {
  // (-1, -1, -1) + (1, 1, 1) = 0.
  const Image bump = texels(1, 1, {{0, 0, 0, 0}}), correction = texels(1, 1, {{255, 255, 255, 9}});
  DecodedBump decoded;
  ASSERT_EQ(bumpmap::decode_bump_pair(bump, &correction, YAxis::UP, decoded).error, DecodeError::NONE);
  EXPECT_EQ(decoded.zero_normals, 1u);
  EXPECT_EQ(normal_at(decoded, 0), (std::array<int, 3>{128, 128, 255}));
}

TEST(BumpDecode, HalfSizeCorrectionIsSampledBilinearlyAtTheBumpTexelCentres) {
  // A 4x2 _bump over a 2x1 _bump#: the centre of _bump column x lies at
  // (x + 0.5) / 4 * 2 - 0.5 = -0.25, 0.25, 0.75, 1.25 in _bump# texels,
  // clamped to [0, 1]: weights of the second texel 0, 0.25, 0.75, 1.
  // Heights 0 and 200 give 0, 50, 150, 200, and x corrections 127 and
  // 251 give 127, 158, 220, 251.
  const Rgba up = {0, 255, 128, 128};
  const Image bump = texels(4, 2, {up, up, up, up, up, up, up, up});
  const Image correction = texels(2, 1, {{127, 127, 128, 0}, {251, 127, 128, 200}});
  DecodedBump decoded;
  ASSERT_EQ(bumpmap::decode_bump_pair(bump, &correction, YAxis::DOWN, decoded).error, DecodeError::NONE);
  EXPECT_TRUE(decoded.correction_resampled);
  ASSERT_EQ(decoded.height.width, 4u);
  ASSERT_EQ(decoded.height.height, 2u);
  const int heights[4] = {0, 50, 150, 200};
  // With the _bump straight up (x 128, z 255) the sums, in 1/255, are
  // x = 1 + 2c - 255 = 0, 62, 186, 248 and z = 256, y = 0:
  //   (62, 256)  / 263.40 -> 157.51, 251.42
  //   (186, 256) / 316.44 -> 202.44, 230.65
  //   (248, 256) / 356.43 -> 216.21, 219.08
  const std::array<int, 3> normals[4] = {{128, 128, 255}, {158, 128, 251}, {202, 128, 231}, {216, 128, 219}};
  for (std::uint32_t y = 0; y < 2; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(decoded.height.pixels[y * 4 + x], heights[x]) << x << "," << y;
      EXPECT_EQ(normal_at(decoded, y * 4 + x), normals[x]) << x << "," << y;
    }
  }
}

// A DXT5 block: alpha end points and indices, colour end points (565) and
// indices, as the format lays them out.
std::vector<std::uint8_t> dxt5_block(std::uint8_t a0, std::uint8_t a1, std::uint64_t alpha_indices, std::uint16_t c0,
                                     std::uint16_t c1, std::uint32_t colour_indices) {
  std::vector<std::uint8_t> block = {a0, a1};
  for (int k = 0; k < 6; ++k) block.push_back(static_cast<std::uint8_t>(alpha_indices >> (8 * k)));
  block.insert(block.end(), {static_cast<std::uint8_t>(c0), static_cast<std::uint8_t>(c0 >> 8),
                             static_cast<std::uint8_t>(c1), static_cast<std::uint8_t>(c1 >> 8)});
  for (int k = 0; k < 4; ++k) block.push_back(static_cast<std::uint8_t>(colour_indices >> (8 * k)));
  return block;
}

TEST(BumpDecode, DxtBlocksAreDecodedAsHardwareRoundsThem) {
  // _bump: alpha (x) end points 255 and 0, every texel index 2, the first
  // of six steps: (6 * 255 + 0) / 7 = 218.57, 219 rounded (218 truncated).
  // Colour: green (z) 63 -> 255 and 0, blue (y) 31 -> 255 and 0, index 2:
  // (2 * 255 + 0) / 3 = 170 exactly; red (gloss) 0.
  const std::uint64_t alpha_index_2 = 0x492492492492ull;  // 3-bit 2 sixteen times
  const std::uint32_t colour_index_2 = 0xAAAAAAAAu;       // 2-bit 2 sixteen times
  Image bump;
  bump.format = D3DFMT_DXT5;
  bump.levels.push_back({4, 4, dxt5_block(255, 0, alpha_index_2, 0x07FF, 0x0000, colour_index_2)});
  DecodedBump decoded;
  ASSERT_EQ(bumpmap::decode_bump_pair(bump, nullptr, YAxis::DOWN, decoded).error, DecodeError::NONE);
  // (2*219/255 - 1, 2*170/255 - 1, 2*170/255 - 1) = (183, 85, 85)/255;
  // length 219.35: 0.83428 and 0.38751 -> 233.87 -> 234, 176.91 -> 177.
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(normal_at(decoded, i), (std::array<int, 3>{234, 177, 177})) << i;
}

TEST(BumpDecode, FilesBesideEachOtherAndTheMissingCorrection) {
  ScratchDirectory scratch;
  const std::string bump_path = scratch.file("wall_bump.dds");
  EXPECT_EQ(bumpmap::correction_path_of(bump_path), scratch.file("wall_bump#.dds"));
  EXPECT_EQ(bumpmap::correction_path_of("A_BUMP.DDS"), "A_BUMP#.DDS");
  ASSERT_EQ(imagecodec::write_dds(texels(1, 1, {{9, 255, 128, 128}}), bump_path.c_str()), imagecodec::WriteError::NONE);
  DecodedBump decoded;
  EXPECT_EQ(bumpmap::decode_bump_files(bump_path, YAxis::UP, decoded).error, DecodeError::NONE);
  EXPECT_FALSE(decoded.corrected);

  ASSERT_EQ(imagecodec::write_dds(texels(1, 1, {{127, 127, 128, 33}}), scratch.file("wall_bump#.dds").c_str()),
            imagecodec::WriteError::NONE);
  EXPECT_EQ(bumpmap::decode_bump_files(bump_path, YAxis::UP, decoded).error, DecodeError::NONE);
  EXPECT_TRUE(decoded.corrected);
  EXPECT_EQ(decoded.height.pixels[0], 33);

  ASSERT_TRUE(write_file(scratch.path() / "wall_bump#.dds", std::string("DDS damaged")));
  const bumpmap::DecodeResult damaged = bumpmap::decode_bump_files(bump_path, YAxis::UP, decoded);
  EXPECT_EQ(damaged.error, DecodeError::CORRECTION_UNREADABLE);
  EXPECT_NE(damaged.read_error, imagecodec::ReadError::NONE);
  EXPECT_EQ(bumpmap::decode_bump_files(scratch.file("none_bump.dds"), YAxis::UP, decoded).error,
            DecodeError::BUMP_UNREADABLE);
}

}  // namespace
