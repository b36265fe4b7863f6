#pragma once
// The texture of the software device: an Image behind the IDirect3DTexture9
// interface. D3DX code reaches the image through image(); everything else
// sees only the interface.

#include "imagecodec/image.h"
#include "softd3d/d3d9.h"
#include "softd3d/ref_counted.h"

namespace softd3d {

class SoftTexture final : public RefCounted<IDirect3DTexture9> {
 public:
  // Starts with one reference. `image` must hold at least one level.
  explicit SoftTexture(imagecodec::Image image);

  DWORD GetLevelCount() override;
  HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
  HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
  HRESULT UnlockRect(UINT Level) override;

  const imagecodec::Image& image() const { return image_; }

 private:
  ~SoftTexture() override = default;

  imagecodec::Image image_;
};

// The software texture behind an interface pointer, or null when the
// texture was not made here.
SoftTexture* as_soft_texture(IDirect3DTexture9* texture);

}  // namespace softd3d
