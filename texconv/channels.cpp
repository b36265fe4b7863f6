/*
 * Permutes channels directly in each texture level's locked memory. reorder_channels locks one
 * level at a time and turns the runtime mode into a template argument, so the choice is made once
 * per level and not per pixel. reorder_level then steps from row to row by the pitch, which may
 * exceed the pixel bytes.
 */
#include "texconv/channels.h"

#include <cstring>

namespace texconv {

namespace {

template <ChannelMode MODE>
void reorder_row(std::uint8_t* row, std::uint32_t pixel_count) {
  // memcpy keeps the word access free of alignment and aliasing assumptions;
  // compilers turn the loop into vector shuffles.
  for (std::uint32_t i = 0; i < pixel_count; ++i) {
    std::uint32_t p;
    std::memcpy(&p, row + 4 * std::size_t{i}, 4);
    // With INVNRM, 0x11223344 becomes 0x22114433.
    p = reorder_pixel(MODE, p);
    std::memcpy(row + 4 * std::size_t{i}, &p, 4);
  }
}

template <ChannelMode MODE>
void reorder_level(const D3DLOCKED_RECT& locked, const D3DSURFACE_DESC& desc) {
  auto* row = static_cast<std::uint8_t*>(locked.pBits);
  for (UINT y = 0; y < desc.Height; ++y, row += locked.Pitch) reorder_row<MODE>(row, desc.Width);
}

}  // namespace

void reorder_channels(IDirect3DTexture9* texture, ChannelMode mode, UINT level_count) {
  if (texture == nullptr || mode == ChannelMode::NONE) return;
  UINT levels = texture->GetLevelCount();
  if (level_count < levels) levels = level_count;
  for (UINT level = 0; level < levels; ++level) {
    D3DSURFACE_DESC desc{};
    if (texture->GetLevelDesc(level, &desc) != D3D_OK || desc.Format != D3DFMT_A8R8G8B8) continue;
    D3DLOCKED_RECT locked{};
    if (texture->LockRect(level, &locked, nullptr, 0) != D3D_OK) continue;
    // The sign is tested before the cast, which would turn a negative pitch into a huge one. A
    // width of 5 needs a pitch of at least 20 bytes; the 64-bit product cannot wrap.
    if (locked.pBits != nullptr && locked.Pitch >= 0 &&
        static_cast<std::uint64_t>(locked.Pitch) >= 4 * std::uint64_t{desc.Width}) {
      if (mode == ChannelMode::INVRGB)
        reorder_level<ChannelMode::INVRGB>(locked, desc);
      else
        reorder_level<ChannelMode::INVNRM>(locked, desc);
    }
    // Also reached when the layout was rejected, since the lock is held by then.
    texture->UnlockRect(level);
  }
}

}  // namespace texconv
