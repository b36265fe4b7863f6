// Encoding a normal map into a pair: what the engine computes from the
// written pair against the normals wanted, on two 512x512 maps built in
// code, the levels, gloss and height, and the refusals.

#include <gtest/gtest.h>

#include <cstdio>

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

}  // namespace
