#pragma once
// Normal maps and pairs built in code for the bump map tests, and the
// engine's sum computed here from its formula, apart from the library:
//   N = (2 Bump.a - 1, 2 Bump.b - 1, 2 Bump.g - 1)
//     + (2 BumpX.r - 1, 2 BumpX.g - 1, 2 BumpX.b - 1), normalised.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "imagecodec/dxt.h"
#include "imagecodec/image.h"

namespace bumpmap_test {

using imagecodec::Image;
using imagecodec::ImageLevel;

struct Vec {
  double x, y, z;
};

inline Vec normalised(Vec v) {
  const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / length, v.y / length, v.z / length};
}

inline double angle_degrees(Vec a, Vec b) {
  a = normalised(a);
  b = normalised(b);
  const double cosine = std::clamp(a.x * b.x + a.y * b.y + a.z * b.z, -1.0, 1.0);
  return std::acos(cosine) * 180.0 / 3.14159265358979323846;
}

inline std::uint8_t unit_to_byte(double v) { return static_cast<std::uint8_t>(std::lround(127.5 + 127.5 * v)); }

// A width x height A8R8G8B8 normal map ("+Y up" or as given: the function
// returns the vector to store) from a function of the texel.
inline Image normal_map(std::uint32_t width, std::uint32_t height, const std::function<Vec(std::uint32_t, std::uint32_t)>& at) {
  Image image;
  image.format = D3DFMT_A8R8G8B8;
  ImageLevel level{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const Vec n = normalised(at(x, y));
      std::uint8_t* p = &level.pixels[(std::size_t{y} * width + x) * 4];
      p[0] = unit_to_byte(n.z);
      p[1] = unit_to_byte(n.y);
      p[2] = unit_to_byte(n.x);
      p[3] = 255;
    }
  }
  image.levels.push_back(std::move(level));
  return image;
}

// The normal a texel of an A8R8G8B8 normal map stands for, normalised.
inline Vec stored_normal(const ImageLevel& level, std::size_t i) {
  const std::uint8_t* p = &level.pixels[4 * i];
  return normalised({p[2] / 127.5 - 1, p[1] / 127.5 - 1, p[0] / 127.5 - 1});
}

// The smooth map: a dome, the cap of a sphere of radius 1.5 over [-1, 1]^2.
inline Image dome_map(std::uint32_t side) {
  return normal_map(side, side, [side](std::uint32_t x, std::uint32_t y) {
    const double u = (x + 0.5) / side * 2 - 1, v = (y + 0.5) / side * 2 - 1;
    return Vec{u, v, std::sqrt(2.25 - u * u - v * v)};
  });
}

// The detailed map: ripples in two directions and texel noise, steep
// enough that DXT5 alone errs by several degrees.
inline Image detailed_map(std::uint32_t side) {
  std::mt19937 noise(26);
  std::uniform_real_distribution<double> jitter(-0.35, 0.35);
  std::vector<double> nx(std::size_t{side} * side), ny(nx.size());
  for (std::size_t i = 0; i < nx.size(); ++i) {
    nx[i] = jitter(noise);
    ny[i] = jitter(noise);
  }
  return normal_map(side, side, [&, side](std::uint32_t x, std::uint32_t y) {
    const double ripple_x = 0.6 * std::sin(x * 0.21) + 0.25 * std::sin((x + 2.0 * y) * 0.57);
    const double ripple_y = 0.5 * std::cos(y * 0.17) + 0.2 * std::sin((3.0 * x - y) * 0.41);
    const std::size_t i = std::size_t{y} * side + x;
    return Vec{ripple_x + nx[i], ripple_y + ny[i], 1.0};
  });
}

// A level decoded as hardware decodes it, as bytes R, G, B, A.
inline std::vector<std::uint8_t> decoded_rgba(const ImageLevel& level, D3DFORMAT format = D3DFMT_DXT5) {
  std::vector<std::uint8_t> rgba(std::size_t{level.width} * level.height * 4);
  imagecodec::decompress_dxt_level(format, level.pixels.data(), level.width, level.height, D3DFMT_A8B8G8R8,
                                   rgba.data(), 1, imagecodec::DxtInterpolation::ROUNDED);
  return rgba;
}

// The engine's N at a texel from decoded _bump and _bump# bytes (R, G, B, A);
// without a _bump# (null) the first term alone.
inline Vec engine_normal(const std::uint8_t* bump, const std::uint8_t* correction) {
  Vec n{2 * bump[3] / 255.0 - 1, 2 * bump[2] / 255.0 - 1, 2 * bump[1] / 255.0 - 1};
  if (correction != nullptr) {
    n.x += 2 * correction[0] / 255.0 - 1;
    n.y += 2 * correction[1] / 255.0 - 1;
    n.z += 2 * correction[2] / 255.0 - 1;
  }
  return n;
}

}  // namespace bumpmap_test
