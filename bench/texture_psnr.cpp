// PSNR of a texture file against a reference, read through the platform's
// D3DX load as A8R8G8B8: colour (red, green, blue) and alpha apart, for the
// top level and pooled over every level that both files hold, from the top
// down while their sizes agree.
//   texture_psnr REFERENCE RESULT [-invrgb | -invnrm]
// With -invrgb or -invnrm the reference's channels are first reordered as
// tinctor reorders them with that flag (red and blue exchanged; red and
// alpha, green and blue exchanged), for results that tinctor wrote with it.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "softd3d/d3dx9.h"
#include "texture_device.h"

namespace {

struct Level {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bgra;
};

bool load_levels(IDirect3DDevice9* device, const char* path, std::vector<Level>& levels) {
  D3DXIMAGE_INFO info{};
  if (D3DXGetImageInfoFromFileA(path, &info) != D3D_OK) return false;
  IDirect3DTexture9* texture = nullptr;
  if (D3DXCreateTextureFromFileExA(device, path, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, info.MipLevels, 0,
                                   D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_POINT, D3DX_FILTER_NONE, 0, &info,
                                   nullptr, &texture) != D3D_OK)
    return false;
  for (UINT j = 0; j < texture->GetLevelCount(); ++j) {
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    texture->GetLevelDesc(j, &desc);
    texture->LockRect(j, &locked, nullptr, 0);
    Level level{desc.Width, desc.Height, std::vector<std::uint8_t>(std::size_t{desc.Width} * desc.Height * 4)};
    for (UINT y = 0; y < desc.Height; ++y)
      std::memcpy(&level.bgra[std::size_t{y} * desc.Width * 4],
                  static_cast<const std::uint8_t*>(locked.pBits) + std::size_t{y} * locked.Pitch, desc.Width * 4u);
    texture->UnlockRect(j);
    levels.push_back(std::move(level));
  }
  texture->Release();
  return true;
}

void reorder_as_tinctor(std::vector<Level>& levels, bool invnrm) {
  for (Level& level : levels)
    for (std::size_t i = 0; i < level.bgra.size(); i += 4) {
      if (invnrm) {
        std::swap(level.bgra[i], level.bgra[i + 1]);
        std::swap(level.bgra[i + 2], level.bgra[i + 3]);
      } else {
        std::swap(level.bgra[i], level.bgra[i + 2]);
      }
    }
}

struct ErrorSum {
  double colour = 0, alpha = 0;
  std::size_t pixels = 0;
  void add(const Level& a, const Level& b) {
    for (std::size_t i = 0; i < a.bgra.size(); i += 4) {
      for (int c = 0; c < 3; ++c) {
        double d = double(a.bgra[i + c]) - b.bgra[i + c];
        colour += d * d;
      }
      double d = double(a.bgra[i + 3]) - b.bgra[i + 3];
      alpha += d * d;
    }
    pixels += a.bgra.size() / 4;
  }
};

double psnr(double squared_error, double samples) {
  if (squared_error == 0) return INFINITY;
  return 10.0 * std::log10(255.0 * 255.0 * samples / squared_error);
}

}  // namespace

int main(int argc, char** argv) {
  const bool invrgb = argc == 4 && std::strcmp(argv[3], "-invrgb") == 0;
  const bool invnrm = argc == 4 && std::strcmp(argv[3], "-invnrm") == 0;
  if (argc != 3 && !invrgb && !invnrm) {
    std::printf("usage: texture_psnr REFERENCE RESULT [-invrgb | -invnrm]\n");
    return 1;
  }
  std::vector<Level> reference, result;
  {
    const TextureDevice device;
    if (device.get() == nullptr) return 1;
    if (!load_levels(device.get(), argv[1], reference) || !load_levels(device.get(), argv[2], result)) {
      std::printf("cannot load %s or %s\n", argv[1], argv[2]);
      return 1;
    }
  }
  if (invrgb || invnrm) reorder_as_tinctor(reference, invnrm);
  std::size_t shared = 0;
  ErrorSum top, all;
  for (; shared < reference.size() && shared < result.size(); ++shared) {
    if (reference[shared].width != result[shared].width || reference[shared].height != result[shared].height) break;
    if (shared == 0) top.add(reference[0], result[0]);
    all.add(reference[shared], result[shared]);
  }
  if (shared == 0) {
    std::printf("sizes differ\n");
    return 1;
  }
  std::printf("top level: colour %.2f dB, alpha %.2f dB; %zu level%s: colour %.2f dB, alpha %.2f dB",
              psnr(top.colour, 3.0 * top.pixels), psnr(top.alpha, double(top.pixels)), shared,
              shared == 1 ? "" : "s", psnr(all.colour, 3.0 * all.pixels), psnr(all.alpha, double(all.pixels)));
  if (reference.size() != result.size())
    std::printf(" (levels: reference %zu, result %zu)", reference.size(), result.size());
  std::printf("\n");
  return 0;
}
