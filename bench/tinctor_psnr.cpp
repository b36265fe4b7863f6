// PSNR of a texture file against a reference, over the red, green and blue
// channels, for the top level and for all levels the two files share.
//   tinctor_psnr reference result [-invrgb]
// With -invrgb the reference's red and blue are exchanged first, for
// results that tinctor wrote with that flag.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "softd3d/d3dx9.h"

namespace {

using Levels = std::vector<std::vector<std::uint8_t>>;  // B,G,R,A per pixel, rows packed

// Appends the levels top first. Asking for the file's own level count and for A8R8G8B8 makes files
// of different formats comparable byte by byte. If loading fails, levels is left as it was.
bool read_levels(IDirect3DDevice9* device, const char* path, Levels& levels) {
  D3DXIMAGE_INFO info{};
  if (D3DXGetImageInfoFromFileA(path, &info) != D3D_OK) return false;
  IDirect3DTexture9* texture = nullptr;
  if (D3DXCreateTextureFromFileExA(device, path, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, info.MipLevels, 0,
                                   D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_POINT, D3DX_FILTER_NONE, 0, &info,
                                   nullptr, &texture) != D3D_OK)
    return false;
  for (UINT j = 0; j < texture->GetLevelCount(); ++j) {
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(j, &desc);
    D3DLOCKED_RECT locked{};
    texture->LockRect(j, &locked, nullptr, 0);
    std::vector<std::uint8_t> level(std::size_t{desc.Width} * desc.Height * 4);
    // Rows are copied one at a time because Pitch, the distance between locked rows, may be larger
    // than width times 4.
    for (UINT y = 0; y < desc.Height; ++y)
      std::memcpy(&level[std::size_t{y} * desc.Width * 4], static_cast<const std::uint8_t*>(locked.pBits) + std::size_t{y} * locked.Pitch,
                  std::size_t{desc.Width} * 4);
    texture->UnlockRect(j);
    levels.push_back(std::move(level));
  }
  texture->Release();
  return true;
}

// Expects the sum of squared errors, not their mean. If every sample is off by 1, the sum equals
// samples and the result is 48.13 dB. Identical data would divide by zero, so it returns infinity.
double psnr(double squared_error, double samples) {
  if (squared_error == 0) return INFINITY;
  return 10 * std::log10(255.0 * 255.0 * samples / squared_error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::printf("usage: tinctor_psnr reference result [-invrgb]\n");
    return 1;
  }
  bool swap = argc > 3 && std::strcmp(argv[3], "-invrgb") == 0;
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS present{};
  present.Windowed = 1;
  IDirect3DDevice9* device = nullptr;
  if (d3d == nullptr || d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                          D3DCREATE_SOFTWARE_VERTEXPROCESSING, &present, &device) != D3D_OK)
    return 1;
  Levels reference, result;
  if (!read_levels(device, argv[1], reference) || !read_levels(device, argv[2], result)) {
    std::printf("cannot read %s or %s\n", argv[1], argv[2]);
    return 1;
  }
  std::size_t shared = std::min(reference.size(), result.size());
  double all_error = 0, all_samples = 0;
  for (std::size_t j = 0; j < shared; ++j) {
    // Both levels are read with the same index below, so the comparison ends at the first pair of
    // unequal size.
    if (reference[j].size() != result[j].size()) break;
    double error = 0;
    for (std::size_t i = 0; i < reference[j].size(); i += 4) {
      for (int c = 0; c < 3; ++c) {
        // Only the reference is remapped: blue 0 reads index 2, red 2 reads index 0 and green
        // stays. Alpha, index 3, is not compared.
        int ref_c = swap && c != 1 ? 2 - c : c;
        double d = double(reference[j][i + ref_c]) - double(result[j][i + c]);
        error += d * d;
      }
    }
    double samples = double(reference[j].size() / 4 * 3);
    if (j == 0) std::printf("levels %zu/%zu  top PSNR %.2f dB", reference.size(), result.size(), psnr(error, samples));
    // Pools squared errors and sample counts instead of averaging decibels, so each level weighs
    // by its number of pixels.
    all_error += error;
    all_samples += samples;
  }
  std::printf("  all levels PSNR %.2f dB\n", psnr(all_error, all_samples));
  device->Release();
  d3d->Release();
  return 0;
}
