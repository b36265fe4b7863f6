#include "softd3d/texture.h"

#include <utility>

namespace softd3d {

SoftTexture::SoftTexture(imagecodec::Image image) : image_(std::move(image)) {}

DWORD SoftTexture::GetLevelCount() { return static_cast<DWORD>(image_.levels.size()); }

HRESULT SoftTexture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) {
  if (pDesc == nullptr || Level >= image_.levels.size()) return D3DERR_INVALIDCALL;
  const imagecodec::ImageLevel& level = image_.levels[Level];
  *pDesc = D3DSURFACE_DESC{image_.format, D3DRTYPE_SURFACE, 0, D3DPOOL_MANAGED, level.width, level.height};
  return D3D_OK;
}

// Levels stay in memory for the texture's life, so a lock only hands out
// the address; a lock without its unlock does no harm.
HRESULT SoftTexture::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD) {
  if (pLockedRect == nullptr || pRect != nullptr || Level >= image_.levels.size()) return D3DERR_INVALIDCALL;
  imagecodec::ImageLevel& level = image_.levels[Level];
  pLockedRect->Pitch = static_cast<INT>(imagecodec::row_pitch(image_.format, level.width));
  pLockedRect->pBits = level.pixels.data();
  return D3D_OK;
}

HRESULT SoftTexture::UnlockRect(UINT Level) {
  return Level < image_.levels.size() ? D3D_OK : D3DERR_INVALIDCALL;
}

SoftTexture* as_soft_texture(IDirect3DTexture9* texture) { return dynamic_cast<SoftTexture*>(texture); }

}  // namespace softd3d
