// compare_textures: decodes two texture files through the texture platform
// and compares their top levels pixel by pixel, for the differential test of
// tinctor against tinctor.exe under Wine (tests/windows/tinctor_differential.sh).
//
//   compare_textures FIRST SECOND
//
// Prints one line:
//   size WxH colour_max C alpha_max A differing_pixels N
// C and A are the largest difference of one 8-bit channel (red, green or
// blue; alpha) between the two images, N the number of pixels whose colour
// differs at all. Exit status 0 when both files were read at the same size,
// 2 otherwise (with a line that says why).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/d3d.h"

namespace {

struct TopLevel {
  UINT width = 0;
  UINT height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, rows packed
};

HRESULT read_top_level(IDirect3DDevice9* device, const char* path, TopLevel& top) {
  IDirect3DTexture9* texture = nullptr;
  D3DXIMAGE_INFO info{};
  HRESULT hr = D3DXCreateTextureFromFileExA(device, path, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, 0,
                                            D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_POINT, D3DX_FILTER_NONE,
                                            0, &info, nullptr, &texture);
  if (hr != D3D_OK) return hr;
  D3DSURFACE_DESC desc{};
  D3DLOCKED_RECT locked{};
  hr = texture->GetLevelDesc(0, &desc);
  if (hr == D3D_OK) hr = texture->LockRect(0, &locked, nullptr, 0);
  if (hr == D3D_OK) {
    top.width = desc.Width;
    top.height = desc.Height;
    top.pixels.resize(std::size_t{desc.Width} * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y) {
      const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + std::size_t{y} * locked.Pitch;
      for (UINT x = 0; x < desc.Width; ++x) {
        const std::uint8_t* p = row + 4 * std::size_t{x};
        top.pixels[std::size_t{y} * desc.Width + x] = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                                      std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
      }
    }
    texture->UnlockRect(0);
  }
  texture->Release();
  return hr;
}

int channel_difference(std::uint32_t a, std::uint32_t b, int shift) {
  return std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::printf("usage: compare_textures FIRST SECOND\n");
    return 2;
  }
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  IDirect3DDevice9* device = nullptr;
  D3DPRESENT_PARAMETERS present{};
  present.Windowed = 1;
  present.SwapEffect = D3DSWAPEFFECT_DISCARD;
  if (d3d == nullptr || d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                          D3DCREATE_SOFTWARE_VERTEXPROCESSING, &present, &device) != D3D_OK) {
    std::printf("no device\n");
    return 2;
  }
  TopLevel images[2];
  int status = 0;
  for (int i = 0; i < 2; ++i) {
    HRESULT hr = read_top_level(device, argv[1 + i], images[i]);
    if (hr != D3D_OK) {
      std::printf("cannot read %s: 0x%08X\n", argv[1 + i], static_cast<unsigned>(hr));
      status = 2;
    }
  }
  if (status == 0 && (images[0].width != images[1].width || images[0].height != images[1].height)) {
    std::printf("sizes differ: %ux%u and %ux%u\n", images[0].width, images[0].height, images[1].width,
                images[1].height);
    status = 2;
  }
  if (status == 0) {
    int colour_max = 0, alpha_max = 0;
    std::size_t colour_pixels = 0;
    for (std::size_t i = 0; i < images[0].pixels.size(); ++i) {
      std::uint32_t a = images[0].pixels[i], b = images[1].pixels[i];
      int colour = std::max({channel_difference(a, b, 0), channel_difference(a, b, 8), channel_difference(a, b, 16)});
      colour_max = std::max(colour_max, colour);
      alpha_max = std::max(alpha_max, channel_difference(a, b, 24));
      if (colour != 0) ++colour_pixels;
    }
    std::printf("size %ux%u colour_max %d alpha_max %d differing_pixels %zu\n", images[0].width,
                images[0].height, colour_max, alpha_max, colour_pixels);
  }
  device->Release();
  d3d->Release();
  return status;
}
