// The DXT module: blocks that a palette holds come back exactly, fresh
// blocks stay near libsquish's cluster fit, DXT1's alpha rule, and level
// bytes that do not depend on the number of threads.

#include "imagecodec/dxt.h"

#include <gtest/gtest.h>
// The yardstick: libsquish's plain cluster fit on the same pixels.
#include <squish.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "imagecodec/formats.h"
#include "imagecodec/pixel_convert.h"
#include "tests/imagecodec/format_test_support.h"
#include "tests/support/files.h"
#include "tests/support/reference_files.h"

using namespace imagecodec;

namespace {

using format_test::make_natural_level;

constexpr D3DFORMAT BLOCK_FORMATS[] = {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5};

// 16 pixels, red, green, blue, alpha each, row by row.
using Pixels = std::array<std::uint8_t, 64>;

int squish_flags(D3DFORMAT format) {
  return format == D3DFMT_DXT1 ? squish::kDxt1 : format == D3DFMT_DXT3 ? squish::kDxt3 : squish::kDxt5;
}

Pixels decode(const std::uint8_t* block, D3DFORMAT format) {
  Pixels pixels;
  decompress_dxt_block(block, format, pixels.data());
  return pixels;
}

// Squared error of a block against its pixels, alpha included.
std::uint32_t squared_error(const Pixels& pixels, const std::uint8_t* block, D3DFORMAT format) {
  const Pixels decoded = decode(block, format);
  std::uint32_t error = 0;
  for (std::size_t i = 0; i < 64; ++i) {
    const int d = int(pixels[i]) - int(decoded[i]);
    error += static_cast<std::uint32_t>(d * d);
  }
  return error;
}

struct Random {
  std::uint32_t state;
  std::uint8_t next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(state >> 24);
  }
};

// The 4x4 blocks of an A8R8G8B8 level whose sides are multiples of 4, as
// RGBA, every `stride`th one.
std::vector<Pixels> blocks_of(const ImageLevel& argb, std::size_t stride = 1) {
  std::vector<Pixels> blocks;
  std::size_t n = 0;
  for (std::uint32_t by = 0; by + 4 <= argb.height; by += 4)
    for (std::uint32_t bx = 0; bx + 4 <= argb.width; bx += 4, ++n) {
      if (n % stride != 0) continue;
      Pixels block;
      for (int i = 0; i < 16; ++i) {
        const std::uint8_t* p = &argb.pixels[(std::size_t{by + i / 4u} * argb.width + bx + i % 4u) * 4];
        block[4 * i] = p[2];
        block[4 * i + 1] = p[1];
        block[4 * i + 2] = p[0];
        block[4 * i + 3] = p[3];
      }
      blocks.push_back(block);
    }
  return blocks;
}

// tinctor's -invnrm: red and alpha, green and blue exchanged.
void exchange_as_invnrm(std::vector<Pixels>& blocks) {
  for (Pixels& block : blocks)
    for (int i = 0; i < 16; ++i) {
      std::swap(block[4 * i], block[4 * i + 3]);
      std::swap(block[4 * i + 1], block[4 * i + 2]);
    }
}

ImageLevel round_trip(const ImageLevel& argb, D3DFORMAT format) {
  ImageLevel blocks, back;
  EXPECT_TRUE(convert_level(D3DFMT_A8R8G8B8, argb, format, blocks));
  EXPECT_TRUE(convert_level(format, blocks, D3DFMT_A8R8G8B8, back));
  return back;
}

// Compares the encoder with libsquish's plain cluster fit block by block:
// no block above twice cluster fit's squared error plus one per pixel, and
// over all blocks no more than 0.05 dB below it.
void expect_near_cluster_fit(const std::vector<Pixels>& blocks, D3DFORMAT format, const std::string& what) {
  double ours_total = 0, reference_total = 0;
  int worse_blocks = 0;
  for (const Pixels& pixels : blocks) {
    std::uint8_t ours[16], reference[16];
    compress_dxt_block(pixels.data(), 0xFFFF, format, ours);
    squish::CompressMasked(pixels.data(), 0xFFFF, reference, squish_flags(format) | squish::kColourClusterFit);
    const std::uint32_t ours_error = squared_error(pixels, ours, format);
    const std::uint32_t reference_error = squared_error(pixels, reference, format);
    ours_total += ours_error;
    reference_total += reference_error;
    if (ours_error > 2 * reference_error + 16 && ++worse_blocks <= 3)
      ADD_FAILURE() << what << " format " << format << ": a block with error " << ours_error << " against "
                    << reference_error;
  }
  // PSNR(ours) >= PSNR(reference) - 0.05 dB, as a ratio of the errors.
  EXPECT_LE(ours_total, reference_total * std::pow(10.0, 0.005) + 1e-9) << what << " format " << format;
}

// Decodes `source`, encodes the pixels again and expects the same colours
// (DXT1's transparent pixels: transparent again).
void expect_exact_again(const Pixels& pixels, D3DFORMAT format, const std::string& what) {
  std::uint8_t block[16];
  compress_dxt_block(pixels.data(), 0xFFFF, format, block);
  const Pixels back = decode(block, format);
  for (int i = 0; i < 16; ++i) {
    if (format == D3DFMT_DXT1 && pixels[4 * i + 3] == 0) {
      EXPECT_EQ(back[4 * i + 3], 0) << what;
      continue;
    }
    ASSERT_EQ(std::memcmp(&back[4 * i], &pixels[4 * i], 3), 0) << what << ", format " << format << ", pixel " << i;
  }
}

// DXT1 colour blocks whose pixels libsquish's cluster fits do not find
// again (about 1 random DXT1 block in 1400).
const std::array<std::uint8_t, 8> BLOCKS_MISSED_BY_CLUSTER_FIT[] = {
    {0x62, 0xe9, 0x45, 0x43, 0x0b, 0x88, 0xc0, 0xa8},
    {0xce, 0xf3, 0x14, 0xae, 0xce, 0x2a, 0xbc, 0x2f},
    {0x08, 0x8b, 0xe8, 0x11, 0xf7, 0xe5, 0x57, 0xad},
};

TEST(DxtTest, BlocksThatAPaletteHoldsComeBackExactly) {
  // Random blocks of each format, decoded: their colours sit on one
  // palette (DXT1: some in the three-colour mode with transparent pixels);
  // one colour taken from such a palette fills a block.
  Random random{7};
  for (D3DFORMAT format : BLOCK_FORMATS) {
    for (int n = 0; n < 400; ++n) {
      std::uint8_t source[16];
      for (std::uint8_t& b : source) b = random.next();
      Pixels pixels = decode(source, format);
      if (n % 4 == 3)
        for (int i = 1; i < 16; ++i) std::memcpy(&pixels[4 * i], &pixels[0], 4);
      expect_exact_again(pixels, format, "random block " + std::to_string(n));
    }
  }
  for (const auto& block : BLOCKS_MISSED_BY_CLUSTER_FIT)
    expect_exact_again(decode(block.data(), D3DFMT_DXT1), D3DFMT_DXT1, "a block cluster fit misses");
}

TEST(DxtTest, FreshBlocksStayNearClusterFit) {
  // Smooth gradients with noise, with and without alpha; the same picture
  // as DXT5, decoded and reordered as -invnrm does (the bump-map case,
  // whose colours come from palettes and whose alpha varies); and blocks
  // of uniform noise.
  const ImageLevel natural = make_natural_level(64, 64, true);
  const ImageLevel opaque = make_natural_level(64, 64, false);
  std::vector<Pixels> bump = blocks_of(round_trip(natural, D3DFMT_DXT5));
  exchange_as_invnrm(bump);
  Random random{11};
  std::vector<Pixels> noise(200);
  for (Pixels& block : noise)
    for (std::uint8_t& b : block) b = random.next();
  const std::pair<const char*, std::vector<Pixels>> fixtures[] = {
      {"natural", blocks_of(natural)}, {"opaque", blocks_of(opaque)}, {"bump", bump}, {"noise", noise}};
  for (const auto& [what, blocks] : fixtures)
    for (D3DFORMAT format : BLOCK_FORMATS) expect_near_cluster_fit(blocks, format, what);
}

TEST(DxtTest, RealTexturesStayNearClusterFit) {
  // Every level of the real textures, as they are (blocks a palette holds)
  // and reordered as -invnrm does (fresh blocks), a few hundred blocks of
  // each file.
  const std::filesystem::path dir = reference_file("real-textures");
  if (!std::filesystem::exists(dir / "water_foam.dds")) GTEST_SKIP() << "real textures not present";
  for (const char* name : {"blue_noise.dds", "rain_drop.dds", "rain_splash.dds", "water_foam.dds"}) {
    const std::vector<std::uint8_t> bytes = read_file_bytes(dir / name);
    Image image;
    ASSERT_EQ(read_dds(FileBytes(bytes.data(), bytes.size()), image), ReadError::NONE) << name;
    std::vector<Pixels> blocks;
    for (const ImageLevel& level : image.levels) {
      ImageLevel argb;
      ASSERT_TRUE(convert_level(image.format, level, D3DFMT_A8R8G8B8, argb));
      for (const Pixels& block : blocks_of(argb)) blocks.push_back(block);
    }
    std::vector<Pixels> sample;
    for (std::size_t i = 0; i < blocks.size(); i += blocks.size() / 300 + 1) sample.push_back(blocks[i]);
    for (bool reordered : {false, true}) {
      if (reordered) exchange_as_invnrm(sample);
      for (D3DFORMAT format : BLOCK_FORMATS)
        expect_near_cluster_fit(sample, format, std::string(name) + (reordered ? " -invnrm" : ""));
    }
  }
}

TEST(DxtTest, Dxt1PixelsBelowAlpha128AreTransparent) {
  // Pixels on both sides of alpha 128, in blocks of many colours (our own
  // fit, even with the pixels at 128 left out) and of two colours (the
  // palette path).
  const std::uint8_t quarters[4] = {0, 127, 128, 255};
  std::array<std::uint8_t, 16> by_quarters{}, one_each{};
  for (int i = 0; i < 16; ++i) by_quarters[i] = quarters[(i / 2) % 4];
  one_each.fill(255);
  one_each[5] = 127;
  one_each[10] = 128;
  struct Case {
    const char* name;
    int colours;
    std::array<std::uint8_t, 16> alphas;
  };
  const Case cases[] = {
      {.name = "16 colours, four pixels at each alpha", .colours = 16, .alphas = by_quarters},
      {.name = "16 colours, one pixel at 127 and one at 128", .colours = 16, .alphas = one_each},
      {.name = "2 colours, four pixels at each alpha", .colours = 2, .alphas = by_quarters},
  };
  for (const Case& c : cases) {
    Pixels pixels;
    for (int i = 0; i < 16; ++i) {
      const int shade = i % c.colours;
      pixels[4 * i] = static_cast<std::uint8_t>(40 + 12 * shade);
      pixels[4 * i + 1] = static_cast<std::uint8_t>(200 - 9 * shade);
      pixels[4 * i + 2] = static_cast<std::uint8_t>(90 + 5 * shade);
      pixels[4 * i + 3] = c.alphas[i];
    }
    std::uint8_t block[8];
    compress_dxt_block(pixels.data(), 0xFFFF, D3DFMT_DXT1, block);
    const Pixels back = decode(block, D3DFMT_DXT1);
    for (int i = 0; i < 16; ++i) {
      if (pixels[4 * i + 3] < 128) {
        EXPECT_EQ((std::array<std::uint8_t, 4>{back[4 * i], back[4 * i + 1], back[4 * i + 2], back[4 * i + 3]}),
                  (std::array<std::uint8_t, 4>{0, 0, 0, 0}))
            << c.name << ", pixel " << i;
      } else {
        EXPECT_EQ(back[4 * i + 3], 255) << c.name << ", pixel " << i;
      }
    }
  }
}

TEST(DxtTest, LevelBytesDoNotDependOnTheThreadCount) {
  // An odd-sized level (partial edge blocks) of about 2000 blocks.
  const ImageLevel level = make_natural_level(203, 150, true);
  for (D3DFORMAT format : BLOCK_FORMATS) {
    std::vector<std::uint8_t> one(level_size(format, level.width, level.height));
    compress_dxt_level(level.pixels.data(), D3DFMT_A8R8G8B8, level.width, level.height, format, one.data(), 1);
    for (unsigned threads : {2u, 3u, 8u}) {
      std::vector<std::uint8_t> several(one.size());
      compress_dxt_level(level.pixels.data(), D3DFMT_A8R8G8B8, level.width, level.height, format, several.data(),
                         threads);
      EXPECT_EQ(several, one) << "format " << format << ", " << threads << " threads";
    }
    std::vector<std::uint8_t> decoded_one(level.pixels.size()), decoded_several(level.pixels.size());
    decompress_dxt_level(format, one.data(), level.width, level.height, D3DFMT_A8R8G8B8, decoded_one.data(), 1);
    decompress_dxt_level(format, one.data(), level.width, level.height, D3DFMT_A8R8G8B8, decoded_several.data(), 3);
    EXPECT_EQ(decoded_several, decoded_one) << "format " << format;
  }
}

TEST(DxtTest, SmallLevelsStayOnOneThread) {
  EXPECT_EQ(dxt_thread_count(64, 64), 1u);
  EXPECT_EQ(dxt_thread_count(1, 1), 1u);
  const unsigned large = dxt_thread_count(4096, 4096);
  EXPECT_GE(large, 1u);
  EXPECT_LE(large, MAX_DXT_THREADS);
}

}  // namespace

namespace {

TEST(DxtTest, RoundedInterpolationTakesTheNearestLevel) {
  // DXT5: alpha end points 255 and 0 (eight levels), colour end points
  // 0x07FF (red 0, green 63, blue 31: 0, 255, 255) and 0x0841 (red 1, green
  // 2, blue 1: 8, 8, 8); texel i takes alpha index i % 8 and colour index
  // i % 4. By hand: alpha entry k (1 to 6) is ((7 - k) 255 + k 0) / 7 =
  // 218.57, 182.14, 145.71, 109.29, 72.86, 36.43; colour entry 2 is
  // (2 * 255 + 8) / 3 = 172.67 and entry 3 (255 + 16) / 3 = 90.33 for green
  // and blue, (2 * 0 + 8) / 3 = 2.67 and 5.33 for red.
  const std::uint8_t block[16] = {255, 0, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA,
                                  0xFF, 0x07, 0x41, 0x08, 0xE4, 0xE4, 0xE4, 0xE4};
  // The alpha indices above: 0, 1, ..., 7, twice (three bits each, packed
  // from the low bit).
  const int alpha_entries[8] = {255, 0, 218, 182, 145, 109, 72, 36};
  const int alpha_rounded[8] = {255, 0, 219, 182, 146, 109, 73, 36};
  const int colour_entries[4][3] = {{0, 255, 255}, {8, 8, 8}, {2, 172, 172}, {5, 90, 90}};
  const int colour_rounded[4][3] = {{0, 255, 255}, {8, 8, 8}, {3, 173, 173}, {5, 90, 90}};
  Pixels truncated, rounded;
  decompress_dxt_block(block, D3DFMT_DXT5, truncated.data(), DxtInterpolation::TRUNCATED);
  decompress_dxt_block(block, D3DFMT_DXT5, rounded.data(), DxtInterpolation::ROUNDED);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(truncated[4 * i + 3], alpha_entries[i % 8]) << i;
    EXPECT_EQ(rounded[4 * i + 3], alpha_rounded[i % 8]) << i;
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(truncated[4 * i + c], colour_entries[i % 4][c]) << i << " " << c;
      EXPECT_EQ(rounded[4 * i + c], colour_rounded[i % 4][c]) << i << " " << c;
    }
  }
}

TEST(DxtTest, QuickFitStaysNearTheThoroughOne) {
  // On smooth gradients with noise: at most 0.5 dB below the thorough fit.
  const ImageLevel natural = make_natural_level(64, 64, true);
  double quick_total = 0, thorough_total = 0;
  for (const Pixels& pixels : blocks_of(natural)) {
    std::uint8_t quick[16], thorough[16];
    compress_dxt_block(pixels.data(), 0xFFFF, D3DFMT_DXT5, quick, DxtEffort::QUICK);
    compress_dxt_block(pixels.data(), 0xFFFF, D3DFMT_DXT5, thorough, DxtEffort::THOROUGH);
    quick_total += squared_error(pixels, quick, D3DFMT_DXT5);
    thorough_total += squared_error(pixels, thorough, D3DFMT_DXT5);
  }
  EXPECT_GE(quick_total, thorough_total);
  EXPECT_LE(quick_total, thorough_total * std::pow(10.0, 0.05));
}

}  // namespace
