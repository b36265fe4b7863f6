// The Direct3D 9 object, the device and the windowing and module-loading
// stand-ins. The CPU is the device: HAL and REF devices always exist; a
// software (SW) device exists only once a rasterizer entry point was
// registered, and none can be, since no library is ever loaded.

#include <array>
#include <atomic>
#include <mutex>
#include <set>

#include "softd3d/d3d9.h"
#include "softd3d/ref_counted.h"
#include "softd3d/test_hooks.h"

namespace {

// Test hooks: a forced result per device type (index = D3DDEVTYPE value)
// and a forced failure of Direct3DCreate9.
struct TestHooks {
  std::array<HRESULT, 4> device_result{};
  bool fail_direct3d_create = false;
};

TestHooks& test_hooks() {
  static TestHooks hooks;
  return hooks;
}

// The Direct3D objects and devices that exist, for the tests.
std::atomic<int> live_direct3d_objects{0};

// Counts itself among the live objects while it exists.
struct LiveObject {
  LiveObject() { ++live_direct3d_objects; }
  ~LiveObject() { --live_direct3d_objects; }
  LiveObject(const LiveObject&) = delete;
  LiveObject& operator=(const LiveObject&) = delete;
};

// Desktop reported by GetAdapterDisplayMode: there is no screen, so a
// common mode stands in.
constexpr D3DDISPLAYMODE DESKTOP_MODE = {1024, 768, 60, D3DFMT_X8R8G8B8};

class SoftDevice final : public softd3d::RefCounted<IDirect3DDevice9> {
 private:
  ~SoftDevice() override = default;
  LiveObject live_;
};

class SoftDirect3D final : public softd3d::RefCounted<IDirect3D9> {
 public:
  HRESULT RegisterSoftwareDevice(void* pInitializeFunction) override {
    if (pInitializeFunction == nullptr) return D3DERR_INVALIDCALL;
    software_device_registered_ = true;
    return D3D_OK;
  }

  HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override {
    if (pMode == nullptr || Adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
    *pMode = DESKTOP_MODE;
    return D3D_OK;
  }

  HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND, DWORD, D3DPRESENT_PARAMETERS* pPresentationParameters,
                       IDirect3DDevice9** ppReturnedDeviceInterface) override {
    if (ppReturnedDeviceInterface == nullptr) return D3DERR_INVALIDCALL;
    *ppReturnedDeviceInterface = nullptr;
    if (Adapter != D3DADAPTER_DEFAULT || pPresentationParameters == nullptr) return D3DERR_INVALIDCALL;
    if (DeviceType != D3DDEVTYPE_HAL && DeviceType != D3DDEVTYPE_REF && DeviceType != D3DDEVTYPE_SW)
      return D3DERR_INVALIDCALL;
    HRESULT forced = test_hooks().device_result[DeviceType];
    if (forced != D3D_OK) return forced;
    if (DeviceType == D3DDEVTYPE_SW && !software_device_registered_) return D3DERR_NOTAVAILABLE;
    *ppReturnedDeviceInterface = new SoftDevice;
    return D3D_OK;
  }

 private:
  ~SoftDirect3D() override = default;
  bool software_device_registered_ = false;
  LiveObject live_;
};

}  // namespace

IDirect3D9* Direct3DCreate9(UINT SDKVersion) {
  if (SDKVersion != D3D_SDK_VERSION || test_hooks().fail_direct3d_create) return nullptr;
  return new SoftDirect3D;
}

void softd3d_fail_device_type(D3DDEVTYPE device_type, HRESULT code) {
  if (device_type < test_hooks().device_result.size()) test_hooks().device_result[device_type] = code;
}

void softd3d_fail_direct3d_create(bool fail) { test_hooks().fail_direct3d_create = fail; }

void softd3d_reset_test_hooks() { test_hooks() = TestHooks{}; }

int softd3d_live_direct3d_objects() { return live_direct3d_objects; }

// Windows are records that live until DestroyWindow; the set of live ones
// lets a second destroy or a stray handle fail instead of freeing twice.
struct WindowRecord {
  int width = 0;
  int height = 0;
  bool shown = false;
};

namespace {

std::mutex& window_lock() {
  static std::mutex lock;
  return lock;
}

std::set<WindowRecord*>& live_windows() {
  static std::set<WindowRecord*> windows;
  return windows;
}

}  // namespace

HWND CreateWindowExA(DWORD, const char*, const char*, DWORD, int, int, int nWidth, int nHeight, HWND, HMENU, HINSTANCE,
                     void*) {
  auto* window = new WindowRecord{nWidth, nHeight, false};
  std::lock_guard<std::mutex> guard(window_lock());
  live_windows().insert(window);
  return window;
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  std::lock_guard<std::mutex> guard(window_lock());
  if (live_windows().count(hWnd) == 0) return 0;
  BOOL was_visible = hWnd->shown ? 1 : 0;
  hWnd->shown = nCmdShow != 0;
  return was_visible;
}

BOOL DestroyWindow(HWND hWnd) {
  std::lock_guard<std::mutex> guard(window_lock());
  if (live_windows().erase(hWnd) == 0) return 0;
  delete hWnd;
  return 1;
}

int softd3d_live_windows() {
  std::lock_guard<std::mutex> guard(window_lock());
  return static_cast<int>(live_windows().size());
}

HMODULE LoadLibraryA(const char*) { return nullptr; }

FARPROC GetProcAddress(HMODULE, const char*) { return nullptr; }
