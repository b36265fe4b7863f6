#pragma once
// The pixel formats of images and files, named and numbered as Direct3D 9
// names them: DDS files store these very numbers (D3DFMT_R32F is FourCC
// 114), and the Direct3D stand-in's d3d9.h builds its D3DFORMAT on this
// header. The enumeration stays in the global namespace, where d3d9.h
// declares it; it lists the formats that images here can hold.

#include <cstdint>

namespace imagecodec {

// A FourCC code: four characters, the first in the lowest byte.
constexpr std::uint32_t make_fourcc(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 8) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 16) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24);
}

}  // namespace imagecodec

enum D3DFORMAT : std::uint32_t {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_R8G8B8 = 20,
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_R5G6B5 = 23,
  D3DFMT_X1R5G5B5 = 24,
  D3DFMT_A1R5G5B5 = 25,
  D3DFMT_A4R4G4B4 = 26,
  D3DFMT_A8 = 28,
  D3DFMT_A8B8G8R8 = 32,
  D3DFMT_X8B8G8R8 = 33,
  D3DFMT_L8 = 50,
  D3DFMT_A8L8 = 51,
  D3DFMT_R32F = 114,
  D3DFMT_A32B32G32R32F = 116,
  D3DFMT_DXT1 = imagecodec::make_fourcc('D', 'X', 'T', '1'),
  D3DFMT_DXT2 = imagecodec::make_fourcc('D', 'X', 'T', '2'),
  D3DFMT_DXT3 = imagecodec::make_fourcc('D', 'X', 'T', '3'),
  D3DFMT_DXT4 = imagecodec::make_fourcc('D', 'X', 'T', '4'),
  D3DFMT_DXT5 = imagecodec::make_fourcc('D', 'X', 'T', '5'),
};
