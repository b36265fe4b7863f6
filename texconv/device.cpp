#include "texconv/device.h"

#include "texconv/console.h"
#include "texconv/texts.h"

namespace texconv {

IDirect3D9* p_d3d = nullptr;
IDirect3DDevice9* p_device = nullptr;
HWND device_window = nullptr;

namespace {

// The first rasterizer library that loads gives the software device its
// entry point; without one, registration gets null and the SW try fails.
void* find_rasterizer_entry() {
  for (const char* name : RASTERIZER_LIBRARIES) {
    HMODULE module = LoadLibraryA(name);
    if (module == nullptr) continue;
    // The module stays loaded for the life of the process.
    return reinterpret_cast<void*>(GetProcAddress(module, RASTERIZER_ENTRY));
  }
  return nullptr;
}

}  // namespace

bool bring_up_device(bool verbose, common::BufferedWriter& console) {
  device_window = CreateWindowExA(0, "STATIC", "default", WS_OVERLAPPED, 0, 0, 320, 200, nullptr, nullptr,
                                  nullptr, nullptr);
  ShowWindow(device_window, SW_SHOWNORMAL);

  p_d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (p_d3d == nullptr) {
    print_text(console, "%s", texts::DIRECT3D_CREATE_NULL);
    // A process would leave the window to its exit; the pipeline may run
    // again in the same process, so nothing is left behind.
    DestroyWindow(device_window);
    device_window = nullptr;
    return false;
  }

  p_d3d->RegisterSoftwareDevice(find_rasterizer_entry());

  D3DDISPLAYMODE mode{};
  p_d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);

  D3DPRESENT_PARAMETERS present{};
  present.BackBufferWidth = mode.Width;
  present.BackBufferHeight = mode.Height;
  present.BackBufferFormat = mode.Format;
  present.BackBufferCount = 1;
  present.MultiSampleType = D3DMULTISAMPLE_NONE;
  present.MultiSampleQuality = 0;
  present.SwapEffect = D3DSWAPEFFECT_DISCARD;
  present.hDeviceWindow = device_window;
  present.Windowed = 1;
  present.EnableAutoDepthStencil = 1;
  present.AutoDepthStencilFormat = D3DFMT_D16;
  present.Flags = 0;
  present.FullScreen_RefreshRateInHz = 0;
  present.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;

  for (unsigned attempt = 0; attempt < std::size(DEVICE_TYPE_ORDER); ++attempt) {
    HRESULT hr = p_d3d->CreateDevice(D3DADAPTER_DEFAULT, DEVICE_TYPE_ORDER[attempt], device_window,
                                     D3DCREATE_SOFTWARE_VERTEXPROCESSING, &present, &p_device);
    if (hr == D3D_OK && p_device != nullptr) {
      if (verbose) print_text(console, "%s", texts::CREATE_DEVICE_OK);
      break;
    }
    p_device = nullptr;
    print_text(console, texts::CREATE_DEVICE_FAILED, attempt, static_cast<unsigned>(hr));
  }
  return true;
}

void tear_down_device() {
  if (p_device != nullptr) {
    p_device->Release();
    p_device = nullptr;
  }
  if (p_d3d != nullptr) {
    p_d3d->Release();
    p_d3d = nullptr;
  }
  if (device_window != nullptr) {
    DestroyWindow(device_window);
    device_window = nullptr;
  }
}

}  // namespace texconv
