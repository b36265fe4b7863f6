// Encoding a normal map (with gloss and height) into the engine's pair.
//
// The pair is encoded level by level, and within a level 4x4 block by 4x4
// block: both textures have the same size here, so a block of the _bump and
// the block of the _bump# at the same place cover the same texels, and what
// the engine computes at a texel depends on those two blocks alone
// (encode_pair_block says how they are chosen together).

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "bumpmap/bump_pair.h"
#include "common/rows.h"
#include "common/output_file.h"
#include "imagecodec/dxt.h"
#include "imagecodec/formats.h"
#include "imagecodec/pixel_convert.h"

namespace bumpmap {

namespace {

using imagecodec::Image;
using imagecodec::ImageLevel;

struct Normal {
  float x, y, z;
};

// One level of what is wanted: unit normals in the engine's convention,
// gloss and height bytes.
struct WantedLevel {
  std::uint32_t width = 0, height = 0;
  std::vector<Normal> normals;
  std::vector<std::uint8_t> gloss, height_map;
};

inline Normal normalised_or_up(double x, double y, double z) {
  const double length = std::sqrt(x * x + y * y + z * z);
  if (!(length > 1e-12)) return {0, 0, 1};
  return {static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length)};
}

// The top level of an image as L8; false when it has no colour to take.
bool grey_top_level(const Image& image, ImageLevel& grey) {
  if (image.levels.empty()) return false;
  return imagecodec::convert_level(image.format, image.levels[0], D3DFMT_L8, grey);
}

// The next level of the normals: the mean of each 2x2 box, renormalised;
// on a side of one texel the one row or column stands for both, and on an
// odd side the last row or column is left out, as imagecodec's box filter
// does for gloss and height.
void next_normals(const WantedLevel& above, WantedLevel& below) {
  below.width = imagecodec::mip_side(above.width, 1);
  below.height = imagecodec::mip_side(above.height, 1);
  below.normals.resize(std::size_t{below.width} * below.height);
  for (std::uint32_t y = 0; y < below.height; ++y) {
    const std::uint32_t y0 = std::min(2 * y, above.height - 1), y1 = std::min(2 * y + 1, above.height - 1);
    for (std::uint32_t x = 0; x < below.width; ++x) {
      const std::uint32_t x0 = std::min(2 * x, above.width - 1), x1 = std::min(2 * x + 1, above.width - 1);
      double sx = 0, sy = 0, sz = 0;
      for (std::uint32_t yy : {y0, y1}) {
        for (std::uint32_t xx : {x0, x1}) {
          const Normal& n = above.normals[std::size_t{yy} * above.width + xx];
          sx += n.x;
          sy += n.y;
          sz += n.z;
        }
      }
      below.normals[std::size_t{y} * below.width + x] = normalised_or_up(sx, sy, sz);
    }
  }
}

// A grey level's next level, through imagecodec's box filter.
std::vector<std::uint8_t> next_grey(const std::vector<std::uint8_t>& above, std::uint32_t width, std::uint32_t height) {
  ImageLevel source{width, height, above}, smaller;
  imagecodec::make_next_mip(D3DFMT_L8, source, smaller);
  return std::move(smaller.pixels);
}

// ---------------------------------------------------------------------------
// One block of the pair.
//
// Working in bytes: a channel c of either texture adds 2c/255 - 1 to its
// component, so the engine's sum, in units of 1/255, is
//   e = 2 (Bump + BumpX) - 510 per component,
// and only its direction counts. The wanted normal n gives each texture
// byte the target 127.5 (1 + n).
//
// Why not the plain way (compress the _bump, then compress what it got
// wrong): the correction is itself DXT5, whose colour end points hold 5 or
// 6 bits, and "no correction", 127.5, is none of their values: red and blue
// end points near it decode to 123 or 132, green to 125 or 130, and the
// in-between entries depend on the decoder's rounding. A correction fitted
// to a small error therefore adds errors of one to five levels of its own,
// worst in x, which the _bump holds in its alpha with 8-bit end points and
// had nearly right; on a smooth map the sum ends up twice as far off as the
// _bump alone. So each block:
//   1. takes, for each component, the value near 127.5 that its correction
//      channel holds exactly as an end point (a "neutral" correction), and
//      compresses the _bump against the target less that value's offset,
//      so that _bump plus neutral correction is the _bump alone without
//      its offset;
//   2. fits a correction to what the decoded _bump still gets wrong, then
//      gives each texel the entry of the correction's palette whose sum
//      with its decoded _bump texel points nearest the wanted normal;
//   3. keeps whichever of the neutral and the fitted correction errs less
//      over the block, in angle after normalisation, as the engine sees it.
// Decoding is hardware's (DxtInterpolation::ROUNDED) throughout.

constexpr D3DFORMAT DXT5 = D3DFMT_DXT5;
constexpr imagecodec::DxtEffort BUMP_EFFORT = imagecodec::DxtEffort::QUICK;
constexpr imagecodec::DxtEffort CORRECTION_EFFORT = imagecodec::DxtEffort::QUICK;

// The decoded values of a 5-bit (red, blue) and a 6-bit (green) end point
// next to 127.5: 15 and 16, 31 and 32.
constexpr int FIVE_BIT_BELOW = 15, FIVE_BIT_ABOVE = 16;
constexpr int SIX_BIT_BELOW = 31, SIX_BIT_ABOVE = 32;
inline int expand5(int v) { return v << 3 | v >> 2; }
inline int expand6(int v) { return v << 2 | v >> 4; }

struct BlockWanted {
  Normal normal[16];
  float target[16][3];  // x, y, z as bytes: 127.5 (1 + n)
  std::uint8_t gloss[16];
  std::uint8_t height[16];
  int mask = 0;  // bit i: texel i lies inside the level
};

// 1 - cos of the angle between the sum (ex, ey, ez) and the unit normal n.
inline float one_minus_cos(float ex, float ey, float ez, const Normal& n) {
  const float length_squared = ex * ex + ey * ey + ez * ez;
  if (length_squared <= 0) return 1.0f;
  return 1.0f - (ex * n.x + ey * n.y + ez * n.z) / std::sqrt(length_squared);
}

// The error of a block: the sum over its texels of the chord between the
// sum's direction and the wanted one (about the angle, for small angles).
inline float chord(float one_minus_cosine) { return std::sqrt(std::max(0.0f, 2.0f * one_minus_cosine)); }

// The four colours of a DXT5 colour half as hardware decodes them.
void colour_palette(const std::uint8_t* colour_block, int palette[4][3]) {
  std::uint8_t probe[16];
  std::memset(probe, 0, sizeof probe);
  std::memcpy(probe + 8, colour_block, 4);
  // Texels 0 to 3 take indices 0 to 3.
  probe[12] = 0b11100100;
  std::uint8_t rgba[64];
  imagecodec::decompress_dxt_block(probe, DXT5, rgba, imagecodec::DxtInterpolation::ROUNDED);
  for (int entry = 0; entry < 4; ++entry)
    for (int k = 0; k < 3; ++k) palette[entry][k] = rgba[4 * entry + k];
}

inline std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

void encode_pair_block(const BlockWanted& wanted, std::uint8_t* bump_block, std::uint8_t* correction_block) {
  // 1. The neutral correction and the _bump compressed against it.
  int neutral[3];
  {
    float mean[3] = {0, 0, 0};
    int count = 0;
    for (int i = 0; i < 16; ++i) {
      if ((wanted.mask & (1 << i)) == 0) continue;
      for (int k = 0; k < 3; ++k) mean[k] += wanted.target[i][k];
      ++count;
    }
    for (int k = 0; k < 3; ++k) {
      // Above the middle the target moves down, away from 255, and below
      // it up, away from 0, so that it is not clamped.
      const bool above = mean[k] >= 127.5f * static_cast<float>(count);
      neutral[k] = k == 1 ? expand6(above ? SIX_BIT_ABOVE : SIX_BIT_BELOW)
                          : expand5(above ? FIVE_BIT_ABOVE : FIVE_BIT_BELOW);
    }
  }
  std::uint8_t rgba[64] = {};
  for (int i = 0; i < 16; ++i) {
    if ((wanted.mask & (1 << i)) == 0) continue;
    rgba[4 * i + 0] = wanted.gloss[i];
    rgba[4 * i + 1] = to_byte(wanted.target[i][2] - (static_cast<float>(neutral[2]) - 127.5f));
    rgba[4 * i + 2] = to_byte(wanted.target[i][1] - (static_cast<float>(neutral[1]) - 127.5f));
    rgba[4 * i + 3] = to_byte(wanted.target[i][0] - (static_cast<float>(neutral[0]) - 127.5f));
  }
  imagecodec::compress_dxt_block(rgba, wanted.mask, DXT5, bump_block, BUMP_EFFORT);
  std::uint8_t bump[64];
  imagecodec::decompress_dxt_block(bump_block, DXT5, bump, imagecodec::DxtInterpolation::ROUNDED);
  // The _bump's part of each texel's sum, x, y, z.
  float part[16][3];
  for (int i = 0; i < 16; ++i) {
    part[i][0] = 2.0f * bump[4 * i + 3] - 255.0f;
    part[i][1] = 2.0f * bump[4 * i + 2] - 255.0f;
    part[i][2] = 2.0f * bump[4 * i + 1] - 255.0f;
  }

  float neutral_error = 0;
  for (int i = 0; i < 16; ++i) {
    if ((wanted.mask & (1 << i)) == 0) continue;
    neutral_error += chord(one_minus_cos(part[i][0] + 2.0f * neutral[0] - 255.0f,
                                         part[i][1] + 2.0f * neutral[1] - 255.0f,
                                         part[i][2] + 2.0f * neutral[2] - 255.0f, wanted.normal[i]));
  }

  // 2. A correction fitted to what the _bump gets wrong.
  for (int i = 0; i < 16; ++i) {
    if ((wanted.mask & (1 << i)) == 0) continue;
    for (int k = 0; k < 3; ++k) {
      // The texel's target less what the _bump gives: 127.5 + t - b.
      const float got = (part[i][k] + 255.0f) / 2.0f;
      rgba[4 * i + k] = to_byte(127.5f + wanted.target[i][k] - got);
    }
    rgba[4 * i + 3] = wanted.height[i];
  }
  imagecodec::compress_dxt_block(rgba, wanted.mask, DXT5, correction_block, CORRECTION_EFFORT);
  int palette[4][3];
  colour_palette(correction_block + 8, palette);
  std::uint32_t indices = 0;
  float fitted_error = 0;
  for (int i = 0; i < 16; ++i) {
    if ((wanted.mask & (1 << i)) == 0) continue;
    float best = 3.0f;
    std::uint32_t best_entry = 0;
    for (std::uint32_t entry = 0; entry < 4; ++entry) {
      const float e = one_minus_cos(part[i][0] + 2.0f * palette[entry][0] - 255.0f,
                                    part[i][1] + 2.0f * palette[entry][1] - 255.0f,
                                    part[i][2] + 2.0f * palette[entry][2] - 255.0f, wanted.normal[i]);
      if (e < best) {
        best = e;
        best_entry = entry;
      }
    }
    indices |= best_entry << (2 * i);
    fitted_error += chord(best);
  }

  // 3. The better of the two; the height (the alpha half) is the same in both.
  std::uint8_t* colour = correction_block + 8;
  if (neutral_error <= fitted_error) {
    const int packed = (neutral[0] >> 3) << 11 | (neutral[1] >> 2) << 5 | neutral[2] >> 3;
    colour[0] = colour[2] = static_cast<std::uint8_t>(packed & 0xFF);
    colour[1] = colour[3] = static_cast<std::uint8_t>(packed >> 8);
    std::memset(colour + 4, 0, 4);
  } else {
    for (int k = 0; k < 4; ++k) colour[4 + k] = static_cast<std::uint8_t>(indices >> (8 * k));
  }
}

void encode_level(const WantedLevel& wanted, ImageLevel& bump, ImageLevel& correction) {
  const std::uint32_t width = wanted.width, height = wanted.height;
  for (ImageLevel* level : {&bump, &correction}) {
    level->width = width;
    level->height = height;
    level->pixels.assign(imagecodec::level_size(DXT5, width, height), 0);
  }
  const std::uint32_t blocks_across = (width + 3) / 4, blocks_down = (height + 3) / 4;
  common::for_each_row(blocks_down, imagecodec::dxt_thread_count(width, height), [&](std::uint32_t row) {
    BlockWanted block;
    for (std::uint32_t column = 0; column < blocks_across; ++column) {
      block.mask = 0;
      for (int i = 0; i < 16; ++i) {
        const std::uint32_t x = 4 * column + i % 4, y = 4 * row + i / 4;
        if (x >= width || y >= height) {
          block.normal[i] = {0, 0, 1};
          block.target[i][0] = block.target[i][1] = 127.5f;
          block.target[i][2] = 255.0f;
          block.gloss[i] = 0;
          block.height[i] = 0;
          continue;
        }
        const std::size_t at = std::size_t{y} * width + x;
        const Normal& n = wanted.normals[at];
        block.normal[i] = n;
        block.target[i][0] = 127.5f * (1.0f + n.x);
        block.target[i][1] = 127.5f * (1.0f + n.y);
        block.target[i][2] = 127.5f * (1.0f + n.z);
        block.gloss[i] = wanted.gloss[at];
        block.height[i] = wanted.height_map[at];
        block.mask |= 1 << i;
      }
      const std::size_t offset = (std::size_t{row} * blocks_across + column) * 16;
      encode_pair_block(block, bump.pixels.data() + offset, correction.pixels.data() + offset);
    }
  });
}

// The mean angle, in degrees, between the wanted normals of a level and
// the engine's sum of its decoded pair, and its _bump alone.
void measure_level(const WantedLevel& wanted, const ImageLevel& bump, const ImageLevel& correction,
                   EncodeFigures& figures) {
  const std::size_t count = std::size_t{wanted.width} * wanted.height;
  std::vector<std::uint8_t> b(count * 4), c(count * 4);
  imagecodec::decompress_dxt_level(DXT5, bump.pixels.data(), wanted.width, wanted.height, D3DFMT_A8B8G8R8, b.data(),
                                   0, imagecodec::DxtInterpolation::ROUNDED);
  imagecodec::decompress_dxt_level(DXT5, correction.pixels.data(), wanted.width, wanted.height, D3DFMT_A8B8G8R8,
                                   c.data(), 0, imagecodec::DxtInterpolation::ROUNDED);
  auto angle = [](double x, double y, double z, const Normal& n) {
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length == 0) return 180.0;
    const double cosine = std::clamp((x * n.x + y * n.y + z * n.z) / length, -1.0, 1.0);
    return std::acos(cosine) * 180.0 / 3.14159265358979323846;
  };
  double pair = 0, alone = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = &b[4 * i];
    const std::uint8_t* q = &c[4 * i];
    const double bx = 2.0 * p[3] - 255, by = 2.0 * p[2] - 255, bz = 2.0 * p[1] - 255;
    alone += angle(bx, by, bz, wanted.normals[i]);
    pair += angle(bx + 2.0 * q[0] - 255, by + 2.0 * q[1] - 255, bz + 2.0 * q[2] - 255, wanted.normals[i]);
  }
  figures.pair_mean_degrees = pair / static_cast<double>(count);
  figures.bump_alone_mean_degrees = alone / static_cast<double>(count);
}

EncodeError encode(const Image& normal_map, const Image* gloss, const Image* height, YAxis y_axis,
                   EncodedBump& encoded, EncodeFigures* figures) {
  WantedLevel wanted;
  {
    ImageLevel rgba;
    if (normal_map.levels.empty() ||
        !imagecodec::convert_level(normal_map.format, normal_map.levels[0], D3DFMT_A8B8G8R8, rgba))
      return EncodeError::IMAGE_UNUSABLE;
    wanted.width = rgba.width;
    wanted.height = rgba.height;
    const std::size_t count = std::size_t{rgba.width} * rgba.height;
    wanted.normals.resize(count);
    const double y_sign = y_axis == YAxis::UP ? -1.0 : 1.0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* p = &rgba.pixels[4 * i];
      wanted.normals[i] = normalised_or_up(p[0] / 127.5 - 1.0, y_sign * (p[1] / 127.5 - 1.0), p[2] / 127.5 - 1.0);
    }
  }
  const std::size_t count = wanted.normals.size();
  ImageLevel grey;
  if (gloss != nullptr) {
    if (!grey_top_level(*gloss, grey)) return EncodeError::IMAGE_UNUSABLE;
    if (grey.width != wanted.width || grey.height != wanted.height) return EncodeError::GLOSS_SIZE_DIFFERS;
    wanted.gloss = std::move(grey.pixels);
  } else {
    wanted.gloss.assign(count, 0);
  }
  if (height != nullptr) {
    if (!grey_top_level(*height, grey)) return EncodeError::IMAGE_UNUSABLE;
    if (grey.width != wanted.width || grey.height != wanted.height) return EncodeError::HEIGHT_SIZE_DIFFERS;
    wanted.height_map = std::move(grey.pixels);
  } else {
    // 0.5: 127.5 rounds to 128.
    wanted.height_map.assign(count, 128);
  }

  encoded = EncodedBump{};
  encoded.bump.format = encoded.correction.format = DXT5;
  const std::uint32_t level_count = imagecodec::full_mip_count(wanted.width, wanted.height);
  encoded.bump.levels.resize(level_count);
  encoded.correction.levels.resize(level_count);
  for (std::uint32_t j = 0; j < level_count; ++j) {
    encode_level(wanted, encoded.bump.levels[j], encoded.correction.levels[j]);
    if (j == 0 && figures != nullptr)
      measure_level(wanted, encoded.bump.levels[0], encoded.correction.levels[0], *figures);
    if (j + 1 == level_count) break;
    WantedLevel below;
    next_normals(wanted, below);
    below.gloss = next_grey(wanted.gloss, wanted.width, wanted.height);
    below.height_map = next_grey(wanted.height_map, wanted.width, wanted.height);
    wanted = std::move(below);
  }
  return EncodeError::NONE;
}

}  // namespace

EncodeError encode_bump_pair(const Image& normal_map, const Image* gloss, const Image* height, YAxis y_axis,
                             EncodedBump& encoded, EncodeFigures* figures) {
  try {
    return encode(normal_map, gloss, height, y_axis, encoded, figures);
  } catch (const std::bad_alloc&) {
    encoded = EncodedBump{};
    return EncodeError::OUT_OF_MEMORY;
  }
}

WriteResult write_bump_pair(const EncodedBump& encoded, const std::string& prefix) {
  const std::string paths[2] = {prefix + ".dds", prefix + "#.dds"};
  const Image* images[2] = {&encoded.bump, &encoded.correction};
  // The _bump is the set's main file: it takes its place last.
  common::OutputFileSet files;
  std::FILE* streams[2] = {};
  for (int f = 0; f < 2; ++f) {
    streams[f] = files.open(paths[f].c_str());
    if (streams[f] == nullptr) return {WriteError::CANNOT_CREATE, paths[f], files.failure()};
  }
  // The file that failed and why, as the set found it; the one being
  // written when the writer stopped for a reason of its own.
  const auto failed = [&](const std::string& writing) {
    if (files.failure()) return WriteResult{WriteError::WRITE_FAILED, files.failed_destination(), files.failure()};
    return WriteResult{WriteError::WRITE_FAILED, writing, {}};
  };
  for (int f = 0; f < 2; ++f) {
    if (imagecodec::write_dds(*images[f], streams[f]) != imagecodec::WriteError::NONE) {
      files.discard_all();
      return failed(paths[f]);
    }
  }
  if (!files.keep_all()) return failed(paths[0]);
  return {};
}

}  // namespace bumpmap
