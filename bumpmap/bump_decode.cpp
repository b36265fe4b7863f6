// Decoding a pair into a normal map, a gloss and a height image. Only the
// top levels are read: the smaller ones are the renderer's business.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "bumpmap/bump_pair.h"
#include "common/rows.h"
#include "common/ascii_case.h"
#include "imagecodec/codecs.h"
#include "imagecodec/dxt.h"
#include "imagecodec/pixel_convert.h"

namespace bumpmap {

namespace {

using imagecodec::Image;
using imagecodec::ImageLevel;

// A top level as bytes R, G, B, A; DXTn decoded as hardware does, into a
// buffer that is not cleared first (every byte is written).
struct RgbaLevel {
  std::uint32_t width = 0, height = 0;
  std::unique_ptr<std::uint8_t[]> decoded;
  ImageLevel converted;
  const std::uint8_t* pixels = nullptr;
};

bool top_level_rgba(const Image& image, RgbaLevel& rgba) {
  if (image.levels.empty() || !imagecodec::is_whole_level(image.levels[0], image.format)) return false;
  const ImageLevel& top = image.levels[0];
  rgba.width = top.width;
  rgba.height = top.height;
  if (imagecodec::is_block_compressed(image.format)) {
    rgba.decoded.reset(new std::uint8_t[std::size_t{top.width} * top.height * 4]);
    imagecodec::decompress_dxt_level(image.format, top.pixels.data(), top.width, top.height, D3DFMT_A8B8G8R8,
                                     rgba.decoded.get(), 0, imagecodec::DxtInterpolation::ROUNDED);
    rgba.pixels = rgba.decoded.get();
    return true;
  }
  if (!imagecodec::convert_level(image.format, top, D3DFMT_A8B8G8R8, rgba.converted)) return false;
  rgba.pixels = rgba.converted.pixels.data();
  return true;
}

// Where a texel centre of a side of dst_side texels falls on a side of
// src_side texels, at the same texture coordinate, clamped at the edges:
// the two texels around it and the weight of the second.
struct Tap {
  std::uint32_t i0, i1;
  float w1;
};
std::vector<Tap> taps_of(std::uint32_t dst_side, std::uint32_t src_side) {
  std::vector<Tap> taps(dst_side);
  for (std::uint32_t i = 0; i < dst_side; ++i) {
    double s = (i + 0.5) * src_side / dst_side - 0.5;
    s = std::clamp(s, 0.0, static_cast<double>(src_side - 1));
    const auto i0 = static_cast<std::uint32_t>(s);
    taps[i] = {i0, std::min(i0 + 1, src_side - 1), static_cast<float>(s - i0)};
  }
  return taps;
}

// round(127.5 + 127.5 v) for v in [-1, 1]: always positive, so adding 0.5
// and truncating rounds half up as std::lround would.
inline std::uint8_t unit_to_byte(double v) {
  const double c = std::clamp(127.5 + 127.5 * v, 0.0, 255.0);
  return static_cast<std::uint8_t>(c + 0.5);
}

// Texels decoded by several threads at once: rows of at least this many
// texels in all are worth a thread.
constexpr std::size_t MIN_TEXELS_PER_THREAD = 1 << 16;

}  // namespace

DecodeResult decode_bump_pair(const Image& bump, const Image* correction, YAxis y_axis, DecodedBump& decoded) {
  decoded = DecodedBump{};
  try {
    RgbaLevel b, c;
    if (!top_level_rgba(bump, b)) return {DecodeError::UNSUPPORTED_FORMAT, imagecodec::ReadError::NONE, {}};
    if (correction != nullptr && !top_level_rgba(*correction, c))
      return {DecodeError::UNSUPPORTED_FORMAT, imagecodec::ReadError::NONE, {}};

    const std::uint32_t width = b.width, height = b.height;
    const std::size_t count = std::size_t{width} * height;
    decoded.corrected = correction != nullptr;
    decoded.correction_width = c.width;
    decoded.correction_height = c.height;
    decoded.correction_resampled = decoded.corrected && (c.width != width || c.height != height);
    for (ImageLevel* level : {&decoded.normal, &decoded.gloss, &decoded.height}) {
      level->width = width;
      level->height = height;
    }
    decoded.normal.pixels.resize(count * 4);
    decoded.gloss.pixels.resize(count);
    decoded.height.pixels.resize(count);
    std::vector<Tap> columns, rows;
    if (decoded.correction_resampled) {
      columns = taps_of(width, c.width);
      rows = taps_of(height, c.height);
    }
    const double y_sign = y_axis == YAxis::UP ? -1.0 : 1.0;
    std::vector<std::uint64_t> zero_normals_of_row(height, 0);
    const unsigned threads = count >= 2 * MIN_TEXELS_PER_THREAD ? std::max(1u, std::thread::hardware_concurrency()) : 1;

    common::for_each_row(height, std::min(threads, 8u), [&](std::uint32_t y) {
      const std::size_t c_pitch = std::size_t{c.width} * 4;
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::size_t i = std::size_t{y} * width + x;
        const std::uint8_t* t = b.pixels + 4 * i;
        // Each term is 2c/255 - 1; the sum's direction is all that matters,
        // so both are kept in units of 1/255 until it is normalised.
        double nx = 2.0 * t[3] - 255.0, ny = 2.0 * t[2] - 255.0, nz = 2.0 * t[1] - 255.0;
        if (!decoded.corrected) {
          decoded.height.pixels[i] = 128;
        } else if (!decoded.correction_resampled) {
          const std::uint8_t* f = c.pixels + 4 * i;
          nx += 2.0 * f[0] - 255.0;
          ny += 2.0 * f[1] - 255.0;
          nz += 2.0 * f[2] - 255.0;
          decoded.height.pixels[i] = f[3];
        } else {
          // Bilinear, as the engine's sampler reads the _bump# at the
          // _bump's texture coordinates.
          const Tap& column = columns[x];
          const Tap& row = rows[y];
          const std::uint8_t* p00 = c.pixels + row.i0 * c_pitch + column.i0 * 4;
          const std::uint8_t* p01 = c.pixels + row.i0 * c_pitch + column.i1 * 4;
          const std::uint8_t* p10 = c.pixels + row.i1 * c_pitch + column.i0 * 4;
          const std::uint8_t* p11 = c.pixels + row.i1 * c_pitch + column.i1 * 4;
          float f[4];
          for (int k = 0; k < 4; ++k) {
            const float upper = p00[k] + (p01[k] - p00[k]) * column.w1;
            const float lower = p10[k] + (p11[k] - p10[k]) * column.w1;
            f[k] = upper + (lower - upper) * row.w1;
          }
          nx += 2.0 * f[0] - 255.0;
          ny += 2.0 * f[1] - 255.0;
          nz += 2.0 * f[2] - 255.0;
          decoded.height.pixels[i] = static_cast<std::uint8_t>(f[3] + 0.5f);
        }
        const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (length == 0) {
          ++zero_normals_of_row[y];
          nx = ny = 0;
          nz = 1;
        } else {
          nx /= length;
          ny /= length;
          nz /= length;
        }
        // A8R8G8B8 bytes: blue, green, red, alpha.
        std::uint8_t* out = &decoded.normal.pixels[4 * i];
        out[0] = unit_to_byte(nz);
        out[1] = unit_to_byte(y_sign * ny);
        out[2] = unit_to_byte(nx);
        out[3] = 255;
        decoded.gloss.pixels[i] = t[0];
      }
    });
    for (std::uint64_t n : zero_normals_of_row) decoded.zero_normals += n;
  } catch (const std::bad_alloc&) {
    decoded = DecodedBump{};
    return {DecodeError::BUMP_UNREADABLE, imagecodec::ReadError::OUT_OF_MEMORY, {}};
  }
  return {};
}

std::string correction_path_of(const std::string& bump_path) {
  constexpr std::string_view DDS = ".dds";
  if (common::ends_with_ignoring_case(bump_path, DDS))
    return bump_path.substr(0, bump_path.size() - DDS.size()) + "#" + bump_path.substr(bump_path.size() - DDS.size());
  return bump_path + "#.dds";
}

DecodeResult decode_bump_contents(common::FileContents bump, common::FileContents* correction, YAxis y_axis,
                                  DecodedBump& decoded) {
  decoded = DecodedBump{};
  imagecodec::ImageInfo info;
  Image bump_image;
  common::FileFailure file;
  if (imagecodec::ReadError error = imagecodec::read_image_contents(bump, info, &bump_image, &file);
      error != imagecodec::ReadError::NONE)
    return {DecodeError::BUMP_UNREADABLE, error, file};
  bump.bytes = {};
  if (correction == nullptr) return decode_bump_pair(bump_image, nullptr, y_axis, decoded);
  Image correction_image;
  const imagecodec::ReadError error = imagecodec::read_image_contents(*correction, info, &correction_image, &file);
  correction->bytes = {};
  if (error != imagecodec::ReadError::NONE) return {DecodeError::CORRECTION_UNREADABLE, error, file};
  return decode_bump_pair(bump_image, &correction_image, y_axis, decoded);
}

namespace {

DecodeResult read_and_decode(const std::string& bump_path, const std::string& correction_path,
                             bool correction_may_be_absent, YAxis y_axis, DecodedBump& decoded) {
  common::FileContents bump = common::read_file_contents(bump_path.c_str());
  if (correction_path.empty()) return decode_bump_contents(std::move(bump), nullptr, y_axis, decoded);
  common::FileContents correction = common::read_file_contents(correction_path.c_str());
  if (correction.failure.missing() && correction_may_be_absent)
    return decode_bump_contents(std::move(bump), nullptr, y_axis, decoded);
  return decode_bump_contents(std::move(bump), &correction, y_axis, decoded);
}

}  // namespace

DecodeResult decode_bump_files(const std::string& bump_path, YAxis y_axis, DecodedBump& decoded) {
  return read_and_decode(bump_path, correction_path_of(bump_path), true, y_axis, decoded);
}

DecodeResult decode_bump_files(const std::string& bump_path, const std::string& correction_path, YAxis y_axis,
                               DecodedBump& decoded) {
  return read_and_decode(bump_path, correction_path, false, y_axis, decoded);
}

}  // namespace bumpmap
