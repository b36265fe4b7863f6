/*
 * Builds the window, the Direct3D object and the device in that order, each needing the ones
 * before it. bring_up stores each in the RenderingDevice as soon as it exists, so an early return
 * releases exactly what was made. The software rasterizer is registered before the device types
 * are tried, because the SW try depends on it.
 */
#include "texconv/device.h"

#include <iterator>

#include "texconv/console.h"
#include "texconv/texts.h"

namespace texconv {

namespace {

// The first rasterizer library that loads gives the software device its
// entry point; without one, registration gets null and the SW try fails.
void* find_rasterizer_entry() {
  // The search ends at the first library that loads, even if it lacks the entry point; the result
  // is null then.
  for (const char* name : RASTERIZER_LIBRARIES) {
    HMODULE module = LoadLibraryA(name);
    if (module == nullptr) continue;
    // The module stays loaded for the life of the process.
    return reinterpret_cast<void*>(GetProcAddress(module, RASTERIZER_ENTRY));
  }
  return nullptr;
}

// Describes a windowed device whose back buffer takes the desktop's size and format, not the
// window's 320 by 200. A windowed device requires a refresh rate of 0.
D3DPRESENT_PARAMETERS presentation_for(const D3DDISPLAYMODE& mode, HWND window) {
  D3DPRESENT_PARAMETERS present{};
  present.BackBufferWidth = mode.Width;
  present.BackBufferHeight = mode.Height;
  present.BackBufferFormat = mode.Format;
  present.BackBufferCount = 1;
  present.MultiSampleType = D3DMULTISAMPLE_NONE;
  present.MultiSampleQuality = 0;
  present.SwapEffect = D3DSWAPEFFECT_DISCARD;
  present.hDeviceWindow = window;
  present.Windowed = 1;
  present.EnableAutoDepthStencil = 1;
  present.AutoDepthStencilFormat = D3DFMT_D16;
  present.Flags = 0;
  present.FullScreen_RefreshRateInHz = 0;
  present.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
  return present;
}

}  // namespace

std::unique_ptr<RenderingDevice> RenderingDevice::bring_up(bool verbose, common::BufferedWriter& console) {
  // Whatever is made from here on is released by the object when it goes.
  std::unique_ptr<RenderingDevice> device(new RenderingDevice);
  device->window_ = CreateWindowExA(0, "STATIC", "default", WS_OVERLAPPED, 0, 0, 320, 200, nullptr, nullptr,
                                    nullptr, nullptr);
  ShowWindow(device->window_, SW_SHOWNORMAL);

  device->p_d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
  if (device->p_d3d_ == nullptr) {
    print_text(console, "%s", texts::DIRECT3D_CREATE_NULL);
    return nullptr;
  }
  IDirect3D9* p_d3d = device->p_d3d_;
  p_d3d->RegisterSoftwareDevice(find_rasterizer_entry());

  D3DDISPLAYMODE mode{};
  p_d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
  D3DPRESENT_PARAMETERS present = presentation_for(mode, device->window_);

  // Stops at the first success: if HAL fails and SW works, the failure text shows 0 and REF is
  // never tried. If all three fail, the loop just ends and p_device_ stays null.
  for (unsigned attempt = 0; attempt < std::size(DEVICE_TYPE_ORDER); ++attempt) {
    IDirect3DDevice9* p_device = nullptr;
    HRESULT hr = p_d3d->CreateDevice(D3DADAPTER_DEFAULT, DEVICE_TYPE_ORDER[attempt], device->window_,
                                     D3DCREATE_SOFTWARE_VERTEXPROCESSING, &present, &p_device);
    if (hr == D3D_OK && p_device != nullptr) {
      device->p_device_ = p_device;
      if (verbose) print_text(console, "%s", texts::CREATE_DEVICE_OK);
      break;
    }
    print_text(console, texts::CREATE_DEVICE_FAILED, attempt, static_cast<unsigned>(hr));
  }
  return device;
}

// The null checks cover a bring-up that stopped partway. The window goes last because the device
// was created on it.
RenderingDevice::~RenderingDevice() {
  if (p_device_ != nullptr) p_device_->Release();
  if (p_d3d_ != nullptr) p_d3d_->Release();
  if (window_ != nullptr) DestroyWindow(window_);
}

}  // namespace texconv
