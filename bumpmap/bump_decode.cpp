// Decoding a pair into a normal map, a gloss and a height image. Only the
// top levels are read: the smaller ones are the renderer's business.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

#include "bumpmap/bump_pair.h"
#include "common/ascii_case.h"
#include "imagecodec/codecs.h"
#include "imagecodec/dxt.h"
#include "imagecodec/pixel_convert.h"

namespace bumpmap {

namespace {

using imagecodec::Image;
using imagecodec::ImageLevel;

// The top level as bytes R, G, B, A; DXTn decoded as hardware does.
bool top_level_rgba(const Image& image, ImageLevel& rgba) {
  if (image.levels.empty() || !imagecodec::is_whole_level(image.levels[0], image.format)) return false;
  const ImageLevel& top = image.levels[0];
  if (imagecodec::is_block_compressed(image.format)) {
    rgba.width = top.width;
    rgba.height = top.height;
    rgba.pixels.resize(std::size_t{top.width} * top.height * 4);
    imagecodec::decompress_dxt_level(image.format, top.pixels.data(), top.width, top.height, D3DFMT_A8B8G8R8,
                                     rgba.pixels.data(), 0, imagecodec::DxtInterpolation::ROUNDED);
    return true;
  }
  return imagecodec::convert_level(image.format, top, D3DFMT_A8B8G8R8, rgba);
}

// The correction's channels at the _bump's texel centres: the texels
// themselves when the sizes agree, else bilinear samples of the _bump#,
// clamped at its edges, as the engine's sampler gives them at the same
// texture coordinates. Four floats (0..255) a texel.
std::vector<float> correction_at_bump_texels(const ImageLevel& correction, std::uint32_t width, std::uint32_t height,
                                             bool* resampled) {
  std::vector<float> sampled(std::size_t{width} * height * 4);
  *resampled = correction.width != width || correction.height != height;
  if (!*resampled) {
    std::transform(correction.pixels.begin(), correction.pixels.end(), sampled.begin(),
                   [](std::uint8_t v) { return static_cast<float>(v); });
    return sampled;
  }
  // The source position of each destination column (row): its centre in
  // texture coordinates, times the source side, less half a texel.
  struct Tap {
    std::uint32_t i0, i1;
    float w1;
  };
  auto taps_of = [](std::uint32_t dst_side, std::uint32_t src_side) {
    std::vector<Tap> taps(dst_side);
    for (std::uint32_t i = 0; i < dst_side; ++i) {
      double s = (i + 0.5) * src_side / dst_side - 0.5;
      s = std::clamp(s, 0.0, static_cast<double>(src_side - 1));
      const auto i0 = static_cast<std::uint32_t>(s);
      taps[i] = {i0, std::min(i0 + 1, src_side - 1), static_cast<float>(s - i0)};
    }
    return taps;
  };
  const std::vector<Tap> columns = taps_of(width, correction.width);
  const std::vector<Tap> rows = taps_of(height, correction.height);
  const std::uint8_t* src = correction.pixels.data();
  const std::size_t pitch = std::size_t{correction.width} * 4;
  for (std::uint32_t y = 0; y < height; ++y) {
    const Tap& row = rows[y];
    for (std::uint32_t x = 0; x < width; ++x) {
      const Tap& column = columns[x];
      const std::uint8_t* p00 = src + row.i0 * pitch + column.i0 * 4;
      const std::uint8_t* p01 = src + row.i0 * pitch + column.i1 * 4;
      const std::uint8_t* p10 = src + row.i1 * pitch + column.i0 * 4;
      const std::uint8_t* p11 = src + row.i1 * pitch + column.i1 * 4;
      float* out = &sampled[(std::size_t{y} * width + x) * 4];
      for (int k = 0; k < 4; ++k) {
        const float top = p00[k] + (p01[k] - p00[k]) * column.w1;
        const float bottom = p10[k] + (p11[k] - p10[k]) * column.w1;
        out[k] = top + (bottom - top) * row.w1;
      }
    }
  }
  return sampled;
}

inline std::uint8_t unit_to_byte(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(127.5 + 127.5 * v), 0L, 255L));
}

}  // namespace

DecodeResult decode_bump_pair(const Image& bump, const Image* correction, YAxis y_axis, DecodedBump& decoded) {
  decoded = DecodedBump{};
  ImageLevel bump_rgba, correction_rgba;
  try {
    if (!top_level_rgba(bump, bump_rgba)) return {DecodeError::UNSUPPORTED_FORMAT, imagecodec::ReadError::NONE};
    if (correction != nullptr && !top_level_rgba(*correction, correction_rgba))
      return {DecodeError::UNSUPPORTED_FORMAT, imagecodec::ReadError::NONE};

    const std::uint32_t width = bump_rgba.width, height = bump_rgba.height;
    const std::size_t count = std::size_t{width} * height;
    std::vector<float> fix;
    if (correction != nullptr) fix = correction_at_bump_texels(correction_rgba, width, height, &decoded.correction_resampled);
    decoded.corrected = correction != nullptr;
    decoded.correction_width = correction_rgba.width;
    decoded.correction_height = correction_rgba.height;
    for (ImageLevel* level : {&decoded.normal, &decoded.gloss, &decoded.height}) {
      level->width = width;
      level->height = height;
    }
    decoded.normal.pixels.resize(count * 4);
    decoded.gloss.pixels.resize(count);
    decoded.height.pixels.resize(count);
    const double y_sign = y_axis == YAxis::UP ? -1.0 : 1.0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* b = &bump_rgba.pixels[4 * i];
      // Each term is 2 c / 255 - 1; the sum's direction is all that
      // matters, so both are kept in units of 1/255 until the end.
      double x = 2.0 * b[3] - 255.0, y = 2.0 * b[2] - 255.0, z = 2.0 * b[1] - 255.0;
      if (decoded.corrected) {
        const float* c = &fix[4 * i];
        x += 2.0 * c[0] - 255.0;
        y += 2.0 * c[1] - 255.0;
        z += 2.0 * c[2] - 255.0;
        decoded.height.pixels[i] = static_cast<std::uint8_t>(std::lround(c[3]));
      } else {
        decoded.height.pixels[i] = 128;
      }
      const double length = std::sqrt(x * x + y * y + z * z);
      if (length == 0) {
        ++decoded.zero_normals;
        x = y = 0;
        z = 1;
      } else {
        x /= length;
        y /= length;
        z /= length;
      }
      // A8R8G8B8 bytes: blue, green, red, alpha.
      std::uint8_t* out = &decoded.normal.pixels[4 * i];
      out[0] = unit_to_byte(z);
      out[1] = unit_to_byte(y_sign * y);
      out[2] = unit_to_byte(x);
      out[3] = 255;
      decoded.gloss.pixels[i] = b[0];
    }
  } catch (const std::bad_alloc&) {
    decoded = DecodedBump{};
    return {DecodeError::BUMP_UNREADABLE, imagecodec::ReadError::OUT_OF_MEMORY};
  }
  return {};
}

std::string correction_path_of(const std::string& bump_path) {
  constexpr std::string_view DDS = ".dds";
  if (common::ends_with_ignoring_case(bump_path, DDS))
    return bump_path.substr(0, bump_path.size() - DDS.size()) + "#" + bump_path.substr(bump_path.size() - DDS.size());
  return bump_path + "#.dds";
}

namespace {

DecodeResult read_and_decode(const std::string& bump_path, const std::string& correction_path,
                             bool correction_may_be_absent, YAxis y_axis, DecodedBump& decoded) {
  decoded = DecodedBump{};
  imagecodec::ImageInfo info;
  Image bump;
  if (imagecodec::ReadError error = imagecodec::read_image_file(bump_path.c_str(), info, &bump);
      error != imagecodec::ReadError::NONE)
    return {DecodeError::BUMP_UNREADABLE, error};
  if (correction_path.empty()) return decode_bump_pair(bump, nullptr, y_axis, decoded);
  Image correction;
  imagecodec::ReadError error = imagecodec::read_image_file(correction_path.c_str(), info, &correction);
  std::error_code ignored;
  if (error == imagecodec::ReadError::CANNOT_OPEN_FILE && correction_may_be_absent &&
      !std::filesystem::exists(correction_path, ignored))
    return decode_bump_pair(bump, nullptr, y_axis, decoded);
  if (error != imagecodec::ReadError::NONE) return {DecodeError::CORRECTION_UNREADABLE, error};
  return decode_bump_pair(bump, &correction, y_axis, decoded);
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
