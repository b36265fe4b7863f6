#include "texconv/tga_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/output_file.h"
#include "common/tga_header.h"

namespace texconv {

namespace {

// Large enough that a big texture is written in a few dozen fwrite calls.
constexpr std::size_t OUTPUT_BLOCK_BYTES = std::size_t{1} << 18;

// Drops the alpha byte of each pixel: B,G,R,A in memory becomes B,G,R.
void pack_row_bgr(const std::uint8_t* bgra, std::uint32_t pixel_count, std::uint8_t* bgr) {
  for (std::uint32_t i = 0; i < pixel_count; ++i) {
    bgr[0] = bgra[0];
    bgr[1] = bgra[1];
    bgr[2] = bgra[2];
    bgra += 4;
    bgr += 3;
  }
}

bool write_pixels(std::FILE* file, const D3DLOCKED_RECT& locked, std::uint32_t width, std::uint32_t height) {
  const std::size_t row_bytes = 3 * std::size_t{width};
  std::vector<std::uint8_t> block(std::max(OUTPUT_BLOCK_BYTES, row_bytes));
  std::size_t used = 0;
  const auto* row = static_cast<const std::uint8_t*>(locked.pBits);
  for (std::uint32_t y = 0; y < height; ++y, row += locked.Pitch) {
    if (block.size() - used < row_bytes) {
      if (std::fwrite(block.data(), 1, used, file) != used) return false;
      used = 0;
    }
    pack_row_bgr(row, width, block.data() + used);
    used += row_bytes;
  }
  return std::fwrite(block.data(), 1, used, file) == used;
}

}  // namespace

HRESULT save_tga(const std::string& path, IDirect3DTexture9* texture) {
  // Everything that can fail before the file exists is checked first, so a
  // failed load never leaves a header-only file behind.
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC desc{};
  HRESULT hr = texture->GetLevelDesc(0, &desc);
  if (hr != D3D_OK) return hr;
  if (desc.Format != D3DFMT_A8R8G8B8) return D3DERR_INVALIDCALL;
  D3DLOCKED_RECT locked{};
  hr = texture->LockRect(0, &locked, nullptr, 0);
  if (hr != D3D_OK) return hr;
  if (locked.pBits == nullptr || locked.Pitch < 0 ||
      static_cast<std::uint64_t>(locked.Pitch) < 4 * std::uint64_t{desc.Width}) {
    texture->UnlockRect(0);
    return D3DERR_INVALIDCALL;
  }

  common::OutputFile file;
  if (!file.open(path.c_str())) {
    texture->UnlockRect(0);
    return TGA_WRITE_FAILED;
  }
  // Only the sides' low 16 bits fit; the platform refuses sides above 16384.
  // Rows are written top row first, which the descriptor says.
  std::uint8_t header[common::TGA_HEADER_SIZE];
  common::store_tga_true_colour_header(header, desc.Width, desc.Height, 24, common::TGA_DESCRIPTOR_TOP_DOWN);
  bool written = std::fwrite(header, 1, sizeof header, file.stream()) == sizeof header &&
                 write_pixels(file.stream(), locked, desc.Width, desc.Height);
  texture->UnlockRect(0);
  // A failed write, or a full disk that shows only as the file is closed,
  // takes the partial file away.
  return written && file.keep() ? D3D_OK : TGA_WRITE_FAILED;
}

}  // namespace texconv
