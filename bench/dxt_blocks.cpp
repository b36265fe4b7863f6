// The DXT block encoders side by side on the 4x4 blocks of a texture (every
// level whose sides are multiples of 4): CPU time per block, the PSNR of
// colour and alpha over all blocks, how far that is from libsquish's plain
// cluster fit, and how many blocks decode with more than twice cluster
// fit's squared error plus one per pixel (alpha included).
//   dxt_blocks TEXTURE DXT1|DXT5 [-invnrm] [STRIDE]
// -invnrm reorders the channels as tinctor does first (the bump-map case);
// STRIDE takes every STRIDE-th block only.
//
// The encoders: ours (compress_dxt_block); libsquish 1.15 cluster fit,
// iterative cluster fit and range fit; stb_dxt and its high-quality mode;
// and a mix of the libraries, stb_dxt's high-quality mode first and
// libsquish's cluster fit for the 40 % of blocks with stb_dxt's largest
// errors (the better of the two kept), which is where the mix first comes
// within 0.05 dB of cluster fit on the bump-map texture.

#include <squish.h>
#include <stb_dxt.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "softd3d/d3dx9.h"
#include "imagecodec/dxt.h"
#include "texture_device.h"

using namespace imagecodec;

namespace {

using Pixels = std::array<std::uint8_t, 64>;  // 16 RGBA pixels
using Block = std::array<std::uint8_t, 16>;

bool load_blocks(const char* path, bool invnrm, std::size_t stride, std::vector<Pixels>& blocks) {
  const TextureDevice device;
  D3DXIMAGE_INFO info{};
  IDirect3DTexture9* texture = nullptr;
  bool loaded = device.get() != nullptr && D3DXGetImageInfoFromFileA(path, &info) == D3D_OK &&
                D3DXCreateTextureFromFileExA(device.get(), path, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, info.MipLevels,
                                             0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_POINT, D3DX_FILTER_NONE,
                                             0, &info, nullptr, &texture) == D3D_OK;
  std::size_t n = 0;
  for (UINT j = 0; loaded && j < texture->GetLevelCount(); ++j) {
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    texture->GetLevelDesc(j, &desc);
    texture->LockRect(j, &locked, nullptr, 0);
    const auto* bgra = static_cast<const std::uint8_t*>(locked.pBits);
    for (UINT by = 0; by + 4 <= desc.Height; by += 4)
      for (UINT bx = 0; bx + 4 <= desc.Width; bx += 4, ++n) {
        if (n % stride != 0) continue;
        Pixels block;
        for (int i = 0; i < 16; ++i) {
          const std::uint8_t* p = bgra + std::size_t{by + i / 4u} * locked.Pitch + (bx + i % 4u) * 4;
          // RGBA; -invnrm exchanges red with alpha and green with blue.
          const std::uint8_t rgba[4] = {p[2], p[1], p[0], p[3]};
          for (int c = 0; c < 4; ++c) block[4 * i + c] = rgba[invnrm ? 3 - c : c];
        }
        blocks.push_back(block);
      }
    texture->UnlockRect(j);
  }
  if (texture != nullptr) texture->Release();
  return loaded;
}

struct Errors {
  std::uint32_t colour = 0, alpha = 0;
};

Errors errors_of(const Pixels& pixels, const Block& block, int squish_format) {
  std::uint8_t decoded[64];
  squish::Decompress(decoded, block.data(), squish_format);
  Errors e;
  for (int i = 0; i < 64; ++i) {
    const int d = int(pixels[i]) - int(decoded[i]);
    (i % 4 == 3 ? e.alpha : e.colour) += static_cast<std::uint32_t>(d * d);
  }
  return e;
}

double psnr(double squared_error, double samples) {
  return squared_error == 0 ? INFINITY : 10.0 * std::log10(255.0 * 255.0 * samples / squared_error);
}

double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

using Encoder = std::function<void(const Pixels&, Block&)>;

}  // namespace

int main(int argc, char** argv) {
  const bool dxt1 = argc >= 3 && std::strcmp(argv[2], "DXT1") == 0;
  if (argc < 3 || (!dxt1 && std::strcmp(argv[2], "DXT5") != 0)) {
    std::printf("usage: dxt_blocks TEXTURE DXT1|DXT5 [-invnrm] [STRIDE]\n");
    return 1;
  }
  const bool invnrm = argc >= 4 && std::strcmp(argv[3], "-invnrm") == 0;
  const int stride_arg = invnrm ? 4 : 3;
  const std::size_t stride = argc > stride_arg ? std::max(1, std::atoi(argv[stride_arg])) : 1;
  std::vector<Pixels> blocks;
  if (!load_blocks(argv[1], invnrm, stride, blocks) || blocks.empty()) {
    std::printf("cannot load %s\n", argv[1]);
    return 1;
  }
  const D3DFORMAT format = dxt1 ? D3DFMT_DXT1 : D3DFMT_DXT5;
  const int squish_format = dxt1 ? squish::kDxt1 : squish::kDxt5;
  const int stb_alpha = dxt1 ? 0 : 1;
  // stb_dxt has no one-bit alpha: its DXT1 blocks are opaque.
  auto squish_fit = [&](int fit) { return [=](const Pixels& p, Block& b) { squish::CompressMasked(p.data(), 0xFFFF, b.data(), squish_format | fit); }; };
  auto stb_fit = [&](int mode) { return [=](const Pixels& p, Block& b) { stb_compress_dxt_block(b.data(), p.data(), stb_alpha, mode); }; };

  // Cluster fit first: the yardstick of every other row.
  std::vector<Block> reference(blocks.size());
  std::vector<Errors> reference_errors(blocks.size());
  const Encoder cluster_fit = squish_fit(squish::kColourClusterFit);
  double start = cpu_seconds();
  for (std::size_t i = 0; i < blocks.size(); ++i) cluster_fit(blocks[i], reference[i]);
  const double cluster_fit_seconds = cpu_seconds() - start;
  double reference_colour = 0, reference_alpha = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    reference_errors[i] = errors_of(blocks[i], reference[i], squish_format);
    reference_colour += reference_errors[i].colour;
    reference_alpha += reference_errors[i].alpha;
  }
  const double samples = 16.0 * static_cast<double>(blocks.size());

  std::printf("%s, %s%s: %zu blocks\n", argv[1], argv[2], invnrm ? " -invnrm" : "", blocks.size());
  std::printf("| encoder | CPU us a block | colour PSNR | against cluster fit | alpha PSNR | blocks above the bound |\n");
  std::printf("|---|---|---|---|---|---|\n");
  auto report = [&](const char* name, double seconds, const std::vector<Block>& out) {
    double colour = 0, alpha = 0;
    std::size_t above = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const Errors e = errors_of(blocks[i], out[i], squish_format);
      colour += e.colour;
      alpha += e.alpha;
      const Errors& r = reference_errors[i];
      if (e.colour + e.alpha > 2 * (r.colour + r.alpha) + 16) ++above;
    }
    std::printf("| %s | %.2f | %.3f dB | %+.3f dB | %.3f dB | %zu |\n", name, seconds * 1e6 / double(blocks.size()),
                psnr(colour, 3 * samples), psnr(colour, 3 * samples) - psnr(reference_colour, 3 * samples),
                psnr(alpha, samples), above);
  };
  report("libsquish cluster fit", cluster_fit_seconds, reference);

  const std::pair<const char*, Encoder> encoders[] = {
      {"ours", [&](const Pixels& p, Block& b) { compress_dxt_block(p.data(), 0xFFFF, format, b.data()); }},
      {"libsquish iterative cluster fit", squish_fit(squish::kColourIterativeClusterFit)},
      {"libsquish range fit", squish_fit(squish::kColourRangeFit)},
      {"stb_dxt", stb_fit(STB_DXT_NORMAL)},
      {"stb_dxt high quality", stb_fit(STB_DXT_HIGHQUAL)},
  };
  std::vector<Block> out(blocks.size());
  for (const auto& [name, encode] : encoders) {
    start = cpu_seconds();
    for (std::size_t i = 0; i < blocks.size(); ++i) encode(blocks[i], out[i]);
    report(name, cpu_seconds() - start, out);
  }

  // The mix: stb_dxt everywhere, its errors, then cluster fit where they
  // are largest. The choice of blocks is timed with the rest.
  start = cpu_seconds();
  std::vector<std::uint32_t> stb_errors(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    stb_fit(STB_DXT_HIGHQUAL)(blocks[i], out[i]);
    const Errors e = errors_of(blocks[i], out[i], squish_format);
    stb_errors[i] = e.colour + e.alpha;
  }
  std::vector<std::size_t> order(blocks.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  const std::size_t mixed = blocks.size() * 2 / 5;
  std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(mixed), order.end(),
                   [&](std::size_t a, std::size_t b) { return stb_errors[a] > stb_errors[b]; });
  for (std::size_t k = 0; k < mixed; ++k) {
    const std::size_t i = order[k];
    Block second;
    cluster_fit(blocks[i], second);
    const Errors e = errors_of(blocks[i], second, squish_format);
    if (e.colour + e.alpha < stb_errors[i]) out[i] = second;
  }
  report("stb_dxt high quality, cluster fit on its worst 40 %", cpu_seconds() - start, out);
  return 0;
}
