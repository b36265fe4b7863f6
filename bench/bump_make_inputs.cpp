// Writes the inputs of the bump pair benchmark into a folder:
//   normal.png  2048x2048 tangent-space normal map, "+Y up" (RGB PNG):
//               ripples in two directions over a wide dome, with texel noise
//   gloss.png   2048x2048 grey: bands and noise
//   height.png  2048x2048 grey: the ripples' height
// and, with --pair, encodes them into FOLDER/bench_bump.dds and
// FOLDER/bench_bump#.dds (every level) through the library, printing the
// mean angular errors of the top level.
//   bump_make_inputs FOLDER [--pair]
// With --picture it writes instead a small smooth pair, 256x256 rivets on
// a rippled plate, as FOLDER/plate_bump.dds and FOLDER/plate_bump#.dds:
// decoded by fictor, the picture of README.md (docs/plate_normal.png).
//   bump_make_inputs FOLDER --picture

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "bumpmap/bump_pair.h"
#include "imagecodec/codecs.h"
#include "bench_noise.h"
#include "imagecodec/formats.h"

namespace {

using imagecodec::ImageLevel;

constexpr std::uint32_t SIDE = 2048;

// Noise in [-1, 1].
double jitter(std::uint32_t x, std::uint32_t y, std::uint32_t salt) {
  return (noise_at(x + salt * 7919u, y) & 0xFFFF) / 32767.5 - 1.0;
}

std::uint8_t to_byte(double v) {
  const double c = 127.5 + 127.5 * v;
  return static_cast<std::uint8_t>(c < 0 ? 0 : c > 255 ? 255 : std::lround(c));
}

bool write(const ImageLevel& level, const std::string& path) {
  if (imagecodec::write_png(level, path.c_str()) == imagecodec::WriteError::NONE) return true;
  std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

// The picture's pair: a plate with soft ripples and a grid of rivets.
int write_picture(const std::string& folder) {
  constexpr std::uint32_t side = 256;
  ImageLevel normal{side, side, std::vector<std::uint8_t>(std::size_t{side} * side * 4)};
  ImageLevel gloss{side, side, std::vector<std::uint8_t>(std::size_t{side} * side * 4)};
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      double dx = 0.15 * std::cos(x * 0.09 + y * 0.02), dy = 0.1 * std::sin(y * 0.07);
      // Rivets: domes of radius 12 every 64 texels.
      const double rx = static_cast<double>(x % 64) - 31.5, ry = static_cast<double>(y % 64) - 31.5;
      const double r2 = rx * rx + ry * ry;
      bool rivet = r2 < 144.0;
      if (rivet) {
        const double h = std::sqrt(169.0 - r2);
        dx += rx / h;
        dy += ry / h;
      }
      const double length = std::sqrt(dx * dx + dy * dy + 1);
      std::uint8_t* n = &normal.pixels[(std::size_t{y} * side + x) * 4];
      n[0] = to_byte(1 / length);
      n[1] = to_byte(-dy / length);  // "+Y up": the picture's top is +y
      n[2] = to_byte(dx / length);
      n[3] = 255;
      std::uint8_t* g = &gloss.pixels[(std::size_t{y} * side + x) * 4];
      g[0] = g[1] = g[2] = rivet ? 230 : 90;
      g[3] = 255;
    }
  }
  imagecodec::Image normal_image{D3DFMT_A8R8G8B8, {normal}}, gloss_image{D3DFMT_A8R8G8B8, {gloss}};
  bumpmap::EncodedBump encoded;
  if (bumpmap::encode_bump_pair(normal_image, &gloss_image, nullptr, bumpmap::YAxis::UP, encoded) !=
          bumpmap::EncodeError::NONE ||
      bumpmap::write_bump_pair(encoded, folder + "/plate_bump").error != bumpmap::WriteError::NONE) {
    std::fprintf(stderr, "cannot encode or write the pair\n");
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[2], "--picture") == 0) return write_picture(argv[1]);
  if (argc < 2 || (argc == 3 && std::strcmp(argv[2], "--pair") != 0) || argc > 3) {
    std::fprintf(stderr, "usage: bump_make_inputs FOLDER [--pair | --picture]\n");
    return 2;
  }
  const std::string folder = argv[1];
  ImageLevel normal{SIDE, SIDE, std::vector<std::uint8_t>(std::size_t{SIDE} * SIDE * 4)};
  ImageLevel gloss = normal, height = normal;
  for (std::uint32_t y = 0; y < SIDE; ++y) {
    for (std::uint32_t x = 0; x < SIDE; ++x) {
      const double u = (x + 0.5) / SIDE * 2 - 1, v = (y + 0.5) / SIDE * 2 - 1;
      const double dx = 0.4 * u + 0.5 * std::cos(x * 0.05) + 0.15 * std::cos((x + 2.0 * y) * 0.23) + 0.12 * jitter(x, y, 1);
      const double dy = 0.4 * v + 0.4 * std::sin(y * 0.04) + 0.15 * std::sin((3.0 * x - y) * 0.19) + 0.12 * jitter(x, y, 2);
      const double length = std::sqrt(dx * dx + dy * dy + 1);
      std::uint8_t* n = &normal.pixels[(std::size_t{y} * SIDE + x) * 4];  // B, G, R, A
      n[0] = to_byte(1 / length);
      n[1] = to_byte(dy / length);
      n[2] = to_byte(dx / length);
      n[3] = 255;
      const std::uint8_t g = to_byte(0.5 * std::sin(y * 0.01) + 0.1 * jitter(x, y, 3));
      const std::uint8_t h = to_byte(0.6 * std::sin(x * 0.05) * std::cos(y * 0.04));
      std::uint8_t* gp = &gloss.pixels[(std::size_t{y} * SIDE + x) * 4];
      std::uint8_t* hp = &height.pixels[(std::size_t{y} * SIDE + x) * 4];
      gp[0] = gp[1] = gp[2] = g;
      hp[0] = hp[1] = hp[2] = h;
      gp[3] = hp[3] = 255;
    }
  }
  if (!write(normal, folder + "/normal.png") || !write(gloss, folder + "/gloss.png") ||
      !write(height, folder + "/height.png"))
    return 1;
  if (argc == 3) {
    imagecodec::Image normal_image{D3DFMT_A8R8G8B8, {normal}}, gloss_image{D3DFMT_A8R8G8B8, {gloss}},
        height_image{D3DFMT_A8R8G8B8, {height}};
    bumpmap::EncodedBump encoded;
    bumpmap::EncodeFigures figures;
    if (bumpmap::encode_bump_pair(normal_image, &gloss_image, &height_image, bumpmap::YAxis::UP, encoded, &figures) !=
            bumpmap::EncodeError::NONE ||
        bumpmap::write_bump_pair(encoded, folder + "/bench_bump").error != bumpmap::WriteError::NONE) {
      std::fprintf(stderr, "cannot encode or write the pair\n");
      return 1;
    }
    std::printf("top level, mean angular error: pair %.3f degrees, its _bump alone %.3f degrees\n",
                figures.pair_mean_degrees, figures.bump_alone_mean_degrees);
  }
  return 0;
}
