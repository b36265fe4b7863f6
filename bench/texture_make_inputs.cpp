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
// The second form loads any picture the same way, with a full mip chain in
// DXT1, DXT5 or A8R8G8B8 (the uncompressed chain, for comparisons), and
// saves it as DDS: the fresh compression that the benchmarks time.
//   texture_make_inputs --dds PICTURE DXT1|DXT5|A8R8G8B8 OUT.dds

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench_noise.h"
#include "imagecodec/formats.h"
#include "softd3d/d3dx9.h"
#include "texture_device.h"

namespace {

using imagecodec::ImageLevel;

constexpr std::uint32_t SIDE = 2048;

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
                                            D3DX_DEFAULT, 0, format, D3DPOOL_MANAGED,
                                            D3DX_FILTER_POINT, D3DX_FILTER_NONE, 0, &info, nullptr, &texture);
  if (hr == D3D_OK) hr = D3DXSaveTextureToFileA(to.c_str(), D3DXIFF_DDS, texture, nullptr);
  if (texture != nullptr) texture->Release();
  return hr;
}

bool format_named(const std::string& name, D3DFORMAT& format) {
  const std::pair<const char*, D3DFORMAT> names[] = {
      {"DXT1", D3DFMT_DXT1}, {"DXT5", D3DFMT_DXT5}, {"A8R8G8B8", D3DFMT_A8R8G8B8}};
  for (const auto& [text, value] : names)
    if (name == text) format = value;
  return format != D3DFMT_UNKNOWN;
}

}  // namespace

int main(int argc, char** argv) {
  D3DFORMAT dds_format = D3DFMT_UNKNOWN;
  const bool one_dds = argc == 5 && std::string(argv[1]) == "--dds" && format_named(argv[3], dds_format);
  if (argc != 2 && !one_dds) {
    std::printf("usage: texture_make_inputs FOLDER\n"
                "       texture_make_inputs --dds PICTURE DXT1|DXT5|A8R8G8B8 OUT.dds\n");
    return 1;
  }
  std::string folder = argv[1];
  const std::string rgba = folder + "/rgba.png", opaque = folder + "/opaque.png";
  for (const auto& [path, with_alpha] : {std::pair{rgba, true}, std::pair{opaque, false}}) {
    if (one_dds) break;
    if (!write_picture(path, with_alpha)) {
      std::printf("cannot write %s\n", path.c_str());
      return 1;
    }
  }

  const TextureDevice device;
  if (device.get() == nullptr) {
    std::printf("no device\n");
    return 1;
  }
  const std::string dxt5 = folder + "/dxt5.dds", dxt1 = folder + "/dxt1.dds";
  std::vector<std::tuple<std::string, D3DFORMAT, std::string>> jobs;
  if (one_dds) jobs.emplace_back(argv[2], dds_format, argv[4]);
  else jobs = {{rgba, D3DFMT_DXT5, dxt5}, {opaque, D3DFMT_DXT1, dxt1}};
  HRESULT hr = D3D_OK;
  for (const auto& [from, format, to] : jobs) {
    hr = write_dds(device.get(), from, format, to);
    if (hr != D3D_OK) {
      std::printf("cannot write %s: 0x%08X\n", to.c_str(), static_cast<unsigned>(hr));
      break;
    }
  }
  if (hr != D3D_OK) return 1;
  if (!one_dds) std::printf("%s\n%s\n%s\n%s\n", rgba.c_str(), opaque.c_str(), dxt5.c_str(), dxt1.c_str());
  return 0;
}
