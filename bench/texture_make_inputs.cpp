// Writes the inputs of the texture benchmarks into a folder:
//   rgba.png    2048x2048 RGBA PNG
//   opaque.png  the same picture with every alpha at 255 (an RGB PNG)
//   dxt5.dds    rgba.png as DXT5 with a full mip chain (12 levels)
//   dxt1.dds    opaque.png as DXT1 with a full mip chain: DXT1's one alpha
//               bit would turn the alpha ramp into holes
// The DDS files are made by the platform's own load (box filter, then the
// DXT encoder) and DDS save. The picture is smooth gradients with a little
// noise and an alpha ramp: what game textures look like, not flat colour
// that any coder handles.
//   texture_make_inputs FOLDER

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "imagecodec/formats.h"
#include "softd3d/d3dx9.h"

namespace {

using imagecodec::ImageLevel;

constexpr std::uint32_t SIDE = 2048;

std::uint32_t noise_at(std::uint32_t x, std::uint32_t y) {
  std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x1234u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h ^ (h >> 13);
}

ImageLevel make_picture(bool with_alpha) {
  ImageLevel level{SIDE, SIDE, std::vector<std::uint8_t>(std::size_t{SIDE} * SIDE * 4)};
  for (std::uint32_t y = 0; y < SIDE; ++y)
    for (std::uint32_t x = 0; x < SIDE; ++x) {
      double fx = x / double(SIDE), fy = y / double(SIDE);
      double r = 140 + 90 * std::sin(fx * 11.0 + fy * 3.0);
      double g = 40 + 180 * fx * fy;
      double b = 220 - 160 * std::hypot(fx - 0.4, fy - 0.6);
      double a = 255 * (0.35 + 0.65 * std::fabs(std::cos(fy * 4.0 + fx * 7.0)));
      std::uint32_t n = noise_at(x, y);
      auto byte = [](double v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v + 0.5); };
      std::uint8_t* p = &level.pixels[(std::size_t{y} * SIDE + x) * 4];
      p[0] = byte(b + int(n & 7) - 4);
      p[1] = byte(g + int((n >> 3) & 7) - 4);
      p[2] = byte(r + int((n >> 6) & 7) - 4);
      p[3] = with_alpha ? byte(a + int((n >> 9) & 15) - 8) : 255;
    }
  return level;
}

bool write_picture(const std::string& path, bool with_alpha) {
  return imagecodec::write_png(make_picture(with_alpha), path.c_str()) == imagecodec::WriteError::NONE;
}

// Loads `from` with a full mip chain in `format` and saves it as DDS.
HRESULT write_dds(IDirect3DDevice9* device, const std::string& from, D3DFORMAT format, const std::string& to) {
  D3DXIMAGE_INFO info{};
  IDirect3DTexture9* texture = nullptr;
  HRESULT hr = D3DXCreateTextureFromFileExA(device, from.c_str(), D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2,
                                            full_mip_count(SIDE, SIDE), 0, format, D3DPOOL_MANAGED,
                                            D3DX_FILTER_POINT, D3DX_FILTER_NONE, 0, &info, nullptr, &texture);
  if (hr == D3D_OK) hr = D3DXSaveTextureToFileA(to.c_str(), D3DXIFF_DDS, texture, nullptr);
  if (texture != nullptr) texture->Release();
  return hr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: texture_make_inputs FOLDER\n");
    return 1;
  }
  std::string folder = argv[1];
  const std::string rgba = folder + "/rgba.png", opaque = folder + "/opaque.png";
  for (const auto& [path, with_alpha] : {std::pair{rgba, true}, std::pair{opaque, false}}) {
    if (!write_picture(path, with_alpha)) {
      std::printf("cannot write %s\n", path.c_str());
      return 1;
    }
  }

  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS parameters{};
  parameters.Windowed = 1;
  parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  IDirect3DDevice9* device = nullptr;
  if (d3d == nullptr || d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                          D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device) != D3D_OK) {
    std::printf("no device\n");
    return 1;
  }
  const std::string dxt5 = folder + "/dxt5.dds", dxt1 = folder + "/dxt1.dds";
  HRESULT hr = D3D_OK;
  for (const auto& [from, format, to] : {std::tuple{rgba, D3DFMT_DXT5, dxt5}, std::tuple{opaque, D3DFMT_DXT1, dxt1}}) {
    hr = write_dds(device, from, format, to);
    if (hr != D3D_OK) {
      std::printf("cannot write %s: 0x%08X\n", to.c_str(), static_cast<unsigned>(hr));
      break;
    }
  }
  device->Release();
  d3d->Release();
  if (hr != D3D_OK) return 1;
  std::printf("%s\n%s\n%s\n%s\n", rgba.c_str(), opaque.c_str(), dxt5.c_str(), dxt1.c_str());
  return 0;
}
