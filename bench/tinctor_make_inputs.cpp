// Writes the inputs of the tinctor benchmark into a folder:
//   tinctor_rgba.png  2048x2048 RGBA PNG
//   tinctor_dxt1.dds  2048x2048 DXT1 DDS with a full mip chain (12 levels)
// The picture mixes smooth gradients, hard edges and fine noise, so that
// block compression has something to get wrong. It is built as an
// uncompressed DDS by hand and converted through the platform's D3DX.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "softd3d/d3dx9.h"

namespace {

// A power of two, because halve drops an odd last row and column. From 2048 down to 1 there are
// exactly 12 levels, the count written out in write_argb_dds and main, so a new size needs a new
// count there.
constexpr std::uint32_t SIDE = 2048;

// Shifts the lowest byte out first, so the file is little-endian on any host: 124 becomes 7C 00 00
// 00.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Depends on the coordinates alone, so every run gives the same noise. The unsigned products wrap
// by design.
std::uint32_t hash(std::uint32_t x, std::uint32_t y) {
  std::uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h ^ (h >> 12);
}

// Top level, bytes B,G,R,A per pixel.
std::vector<std::uint8_t> make_picture(bool varying_alpha) {
  // The size_t operand comes first so that the whole product is computed in that type.
  std::vector<std::uint8_t> pixels(std::size_t{SIDE} * SIDE * 4);
  for (std::uint32_t y = 0; y < SIDE; ++y) {
    for (std::uint32_t x = 0; x < SIDE; ++x) {
      double fx = x / double(SIDE), fy = y / double(SIDE);
      double r = 128 + 100 * std::sin(fx * 19.0) * std::cos(fy * 13.0);
      // Squares of 128 pixels add or subtract 40, which puts steps of 80 at their edges. At x =
      // 130, y = 0 the sum 1 + 0 is odd, so 40 is added.
      double g = 255 * fx * (1 - fy) + ((((x / 128) + (y / 128)) & 1) ? 40 : -40);
      double b = 255 * std::sqrt((fx - 0.5) * (fx - 0.5) + (fy - 0.5) * (fy - 0.5)) * 1.4;
      std::uint32_t n = hash(x, y);
      // The limits come before the cast because converting a double outside the range of a byte is
      // undefined.
      auto clamp = [](double v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
      std::uint8_t* p = &pixels[(std::size_t{y} * SIDE + x) * 4];
      // Each colour takes its own four bits of the hash, for an offset from -8 to 7 that differs
      // between channels.
      p[0] = clamp(b + int(n & 15) - 8);
      p[1] = clamp(g + int((n >> 4) & 15) - 8);
      p[2] = clamp(r + int((n >> 8) & 15) - 8);
      // The ramp starts at 275, so rows 0 to 160 are cut to 255; the bottom row ends at 20.
      p[3] = varying_alpha ? clamp(255 * (1 - fy) + 20) : 255;
    }
  }
  return pixels;
}

// 2x2 box filter of one level into the next.
std::vector<std::uint8_t> halve(const std::vector<std::uint8_t>& pixels, std::uint32_t side) {
  // Needs an even side of at least 2. A side of 1 would give an empty level.
  std::uint32_t half = side / 2;
  std::vector<std::uint8_t> out(std::size_t{half} * half * 4);
  for (std::uint32_t y = 0; y < half; ++y)
    for (std::uint32_t x = 0; x < half; ++x)
      for (int c = 0; c < 4; ++c) {
        auto at = [&](std::uint32_t sx, std::uint32_t sy) { return pixels[(std::size_t{sy} * side + sx) * 4 + c]; };
        // The bytes are summed as int, so four of them cannot overflow, and the added 2 rounds to
        // nearest: 10, 11, 11, 11 give 45 / 4 = 11.
        out[(std::size_t{y} * half + x) * 4 + c] = static_cast<std::uint8_t>(
            (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1) + 2) / 4);
      }
  return out;
}

bool write_argb_dds(const std::string& path, bool varying_alpha, bool with_mips) {
  std::uint32_t levels = with_mips ? 12 : 1;
  std::vector<std::uint8_t> out = {'D', 'D', 'S', ' '};
  put_u32(out, 124);
  put_u32(out, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000 | (with_mips ? 0x20000 : 0));
  put_u32(out, SIDE);
  put_u32(out, SIDE);
  put_u32(out, SIDE * 4);
  put_u32(out, 0);
  put_u32(out, with_mips ? levels : 0);
  for (int i = 0; i < 11; ++i) put_u32(out, 0);
  // Read as little-endian words, these masks put blue in byte 0 and alpha in byte 3, the order in
  // which make_picture stores them.
  for (std::uint32_t v : {32u, 0x41u, 0u, 32u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) put_u32(out, v);
  put_u32(out, 0x1000 | (with_mips ? 0x400008 : 0));
  for (int i = 0; i < 4; ++i) put_u32(out, 0);
  std::vector<std::uint8_t> level = make_picture(varying_alpha);
  std::uint32_t side = SIDE;
  for (std::uint32_t j = 0; j < levels; ++j) {
    // DDS stores the levels largest first with nothing between them, so appending in loop order is
    // enough.
    out.insert(out.end(), level.begin(), level.end());
    if (side > 1) level = halve(level, side);
    side /= 2;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  // Closing comes first so that the file is closed even after a short write, and a failure while
  // flushing counts as well.
  return std::fclose(file) == 0 && ok;
}

bool convert(IDirect3DDevice9* device, const std::string& from, UINT levels, D3DFORMAT format, const std::string& to,
             D3DXIMAGE_FILEFORMAT file_format) {
  IDirect3DTexture9* texture = nullptr;
  D3DXIMAGE_INFO info{};
  if (D3DXCreateTextureFromFileExA(device, from.c_str(), D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, levels, 0,
                                   format, D3DPOOL_MANAGED, D3DX_FILTER_POINT, D3DX_FILTER_NONE, 0, &info, nullptr,
                                   &texture) != D3D_OK)
    return false;
  bool ok = D3DXSaveTextureToFileA(to.c_str(), file_format, texture, nullptr) == D3D_OK;
  texture->Release();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : ".";
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (d3d == nullptr) return 1;
  D3DPRESENT_PARAMETERS present{};
  present.Windowed = 1;
  IDirect3DDevice9* device = nullptr;
  if (d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &present,
                        &device) != D3D_OK)
    return 1;
  std::string rgba = folder + "/tinctor_rgba_top.dds", mips = folder + "/tinctor_argb_mips.dds";
  // Each convert reads the file written just before it, and the first failure skips the rest. The
  // DXT1 source is opaque because that format has at most one bit of alpha.
  bool ok = write_argb_dds(rgba, true, false) &&
            convert(device, rgba, 1, D3DFMT_A8R8G8B8, folder + "/tinctor_rgba.png", D3DXIFF_PNG) &&
            write_argb_dds(mips, false, true) &&
            convert(device, mips, 12, D3DFMT_DXT1, folder + "/tinctor_dxt1.dds", D3DXIFF_DDS);
  // Reached after success and failure alike, so the intermediate files do not stay behind.
  std::remove(rgba.c_str());
  std::remove(mips.c_str());
  device->Release();
  d3d->Release();
  std::printf(ok ? "inputs written to %s\n" : "could not write the inputs to %s\n", folder.c_str());
  return ok ? 0 : 1;
}
