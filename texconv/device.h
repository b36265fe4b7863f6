#pragma once
// The rendering device that D3DX needs before it creates any texture: a
// window, the Direct3D object and a device, with the device types tried in
// the order HAL, SW, REF. One RenderingDevice holds the three for a run and
// releases them, device, Direct3D object, window, when it goes, so a second
// run in the same process starts from nothing.

#include <memory>

#include "common/buffered_writer.h"
#include "platform/d3d.h"

namespace texconv {

// The order matters: the software rasterizer is preferred to the reference one.
inline constexpr D3DDEVTYPE DEVICE_TYPE_ORDER[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_SW, D3DDEVTYPE_REF};
inline constexpr const char* RASTERIZER_LIBRARIES[] = {"rgb9rast.dll", "rgb9rast_2.dll", "rgb9rast_1.dll"};
inline constexpr char RASTERIZER_ENTRY[] = "D3D9GetSWInfo";

class RenderingDevice {
 public:
  // Creates and shows the window, creates the Direct3D object and a device
  // of the first type that can be made, printing the bring-up texts to
  // console. Null only when the Direct3D object cannot be created; nothing
  // is left behind then.
  // Kept as designed: a device whose every type failed is still handed out,
  // with p_device() null, and the run's load reports the failure.
  static std::unique_ptr<RenderingDevice> bring_up(bool verbose, common::BufferedWriter& console);

  // Releases the device, then the Direct3D object, then destroys the window.
  ~RenderingDevice();
  RenderingDevice(const RenderingDevice&) = delete;
  RenderingDevice& operator=(const RenderingDevice&) = delete;

  IDirect3D9* p_d3d() const { return p_d3d_; }
  // Null when no device type could be created.
  IDirect3DDevice9* p_device() const { return p_device_; }
  HWND window() const { return window_; }

 private:
  RenderingDevice() = default;

  HWND window_ = nullptr;
  IDirect3D9* p_d3d_ = nullptr;
  IDirect3DDevice9* p_device_ = nullptr;
};

}  // namespace texconv
