#pragma once
// PNG files of one colour, the inputs of fictor's tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "imagecodec/codecs.h"
#include "imagecodec/formats.h"

// A PNG of width x height of one colour (A8R8G8B8 word).
inline void write_png_file(const std::string& path, std::uint32_t width, std::uint32_t height, std::uint32_t argb) {
  imagecodec::ImageLevel level{width, height, {}};
  for (std::uint32_t i = 0; i < width * height; ++i)
    level.pixels.insert(level.pixels.end(), {static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 8),
                                             static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 24)});
  ASSERT_EQ(imagecodec::write_png(level, path.c_str()), imagecodec::WriteError::NONE);
}
