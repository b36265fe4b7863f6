#pragma once
// tinctor's own rendering device (texconv/device.h), brought up quietly,
// through which the texture benchmark programs load and save; the window,
// the Direct3D object and the device are released with it.

#include <memory>

#include "common/buffered_writer.h"
#include "texconv/device.h"

class TextureDevice {
 public:
  TextureDevice() {
    common::BufferedWriter no_texts(nullptr);
    device_ = texconv::RenderingDevice::bring_up(false, no_texts);
  }

  // Null when no device could be made.
  IDirect3DDevice9* get() const { return device_ != nullptr ? device_->p_device() : nullptr; }

 private:
  std::unique_ptr<texconv::RenderingDevice> device_;
};
