// Writes the sample texture: a 64x64 DXT5 DDS file with a full mip chain
// (7 levels), drawn procedurally so that it can be rebuilt at any time.
// Red rises from left to right, green from top to bottom, a blue disc sits
// in the middle and alpha falls off towards the corners, so a swapped
// channel or a flipped image is plain to see.
//
//   make_sample_texture samples/textures/sample.dds

#include <cmath>
#include <cstdio>

#include "imagecodec/formats.h"
#include "imagecodec/pixel_convert.h"

namespace {

using imagecodec::Image;
using imagecodec::ImageLevel;

constexpr std::uint32_t SAMPLE_SIDE = 64;

ImageLevel draw_top_level() {
  ImageLevel level{SAMPLE_SIDE, SAMPLE_SIDE, std::vector<std::uint8_t>(SAMPLE_SIDE * SAMPLE_SIDE * 4)};
  const double centre = (SAMPLE_SIDE - 1) / 2.0;
  for (std::uint32_t y = 0; y < SAMPLE_SIDE; ++y) {
    for (std::uint32_t x = 0; x < SAMPLE_SIDE; ++x) {
      double distance = std::hypot(x - centre, y - centre) / centre;  // 0 at the centre, about 1.41 at a corner
      std::uint8_t* pixel = &level.pixels[(y * SAMPLE_SIDE + x) * 4];
      pixel[0] = distance < 0.5 ? 255 : 32;                                                     // blue
      pixel[1] = static_cast<std::uint8_t>(y * 255 / (SAMPLE_SIDE - 1));                        // green
      pixel[2] = static_cast<std::uint8_t>(x * 255 / (SAMPLE_SIDE - 1));                        // red
      pixel[3] = static_cast<std::uint8_t>(std::lround(255 * std::fmax(0.0, 1.0 - distance / 1.5)));  // alpha
    }
  }
  return level;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: make_sample_texture <output.dds>\n");
    return 1;
  }
  Image image;
  image.format = D3DFMT_DXT5;
  ImageLevel argb = draw_top_level();
  for (std::uint32_t j = 0; j < imagecodec::full_mip_count(SAMPLE_SIDE, SAMPLE_SIDE); ++j) {
    if (j > 0) {
      ImageLevel next;
      make_next_mip(D3DFMT_A8R8G8B8, argb, next);
      argb = std::move(next);
    }
    ImageLevel compressed;
    convert_level(D3DFMT_A8R8G8B8, argb, D3DFMT_DXT5, compressed);
    image.levels.push_back(std::move(compressed));
  }
  imagecodec::WriteError error = imagecodec::write_dds(image, argv[1]);
  if (error == imagecodec::WriteError::CANNOT_CREATE_FILE) {
    std::printf("cannot create '%s'\n", argv[1]);
    return 1;
  }
  if (error != imagecodec::WriteError::NONE) {
    std::printf("writing '%s' failed\n", argv[1]);
    return 1;
  }
  return 0;
}
