#pragma once
// The platform's Direct3D object and device through which the texture
// benchmark programs load and save; both are released with it.

#include "softd3d/d3dx9.h"

class TextureDevice {
 public:
  TextureDevice() : d3d_(Direct3DCreate9(D3D_SDK_VERSION)) {
    D3DPRESENT_PARAMETERS parameters{};
    parameters.Windowed = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    if (d3d_ != nullptr)
      d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                         &parameters, &device_);
  }
  ~TextureDevice() {
    if (device_ != nullptr) device_->Release();
    if (d3d_ != nullptr) d3d_->Release();
  }
  TextureDevice(const TextureDevice&) = delete;
  TextureDevice& operator=(const TextureDevice&) = delete;

  // Null when no device could be made.
  IDirect3DDevice9* get() const { return device_; }

 private:
  IDirect3D9* d3d_;
  IDirect3DDevice9* device_ = nullptr;
};
