#pragma once
// A software stand-in for the small part of Direct3D 9 and the windowing
// calls that the texture converter uses. On this platform the CPU is the
// device: a "device" is a token on which textures can be created, and a
// texture is a set of levels held in memory in their own pixel format.

#include <cstdint>

#include "imagecodec/pixel_format.h"

using HRESULT = std::int32_t;
using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using INT = std::int32_t;
using BOOL = std::int32_t;
using D3DCOLOR = std::uint32_t;

inline constexpr HRESULT make_hresult(std::uint32_t code) { return static_cast<HRESULT>(code); }

inline constexpr HRESULT D3D_OK = 0;
inline constexpr HRESULT D3DERR_INVALIDCALL = make_hresult(0x8876086C);
inline constexpr HRESULT D3DERR_NOTAVAILABLE = make_hresult(0x8876086A);
inline constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = make_hresult(0x8876017C);
inline constexpr HRESULT E_OUTOFMEMORY = make_hresult(0x8007000E);
inline constexpr HRESULT E_FAIL = make_hresult(0x80004005);

inline constexpr UINT D3D_SDK_VERSION = 31;
inline constexpr UINT D3DADAPTER_DEFAULT = 0;

// D3DFORMAT and the formats of images (imagecodec/pixel_format.h); a
// depth format that only a device knows.
inline constexpr D3DFORMAT D3DFMT_D16 = static_cast<D3DFORMAT>(80);

enum D3DDEVTYPE : std::uint32_t {
  D3DDEVTYPE_HAL = 1,
  D3DDEVTYPE_REF = 2,
  D3DDEVTYPE_SW = 3,
};

enum D3DPOOL : std::uint32_t {
  D3DPOOL_DEFAULT = 0,
  D3DPOOL_MANAGED = 1,
  D3DPOOL_SYSTEMMEM = 2,
  D3DPOOL_SCRATCH = 3,
};

enum D3DRESOURCETYPE : std::uint32_t {
  D3DRTYPE_SURFACE = 1,
  D3DRTYPE_VOLUME = 2,
  D3DRTYPE_TEXTURE = 3,
  D3DRTYPE_VOLUMETEXTURE = 4,
  D3DRTYPE_CUBETEXTURE = 5,
};

enum D3DMULTISAMPLE_TYPE : std::uint32_t { D3DMULTISAMPLE_NONE = 0 };
enum D3DSWAPEFFECT : std::uint32_t { D3DSWAPEFFECT_DISCARD = 1 };

inline constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
inline constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0;

struct D3DDISPLAYMODE {
  UINT Width;
  UINT Height;
  UINT RefreshRate;
  D3DFORMAT Format;
};

// Opaque handles of the windowing and module-loading stand-ins.
struct WindowRecord;
using HWND = WindowRecord*;
struct ModuleRecord;
using HMODULE = ModuleRecord*;
using HINSTANCE = HMODULE;
using HMENU = void*;
using FARPROC = void (*)();

struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth;
  UINT BackBufferHeight;
  D3DFORMAT BackBufferFormat;
  UINT BackBufferCount;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  DWORD MultiSampleQuality;
  D3DSWAPEFFECT SwapEffect;
  HWND hDeviceWindow;
  BOOL Windowed;
  BOOL EnableAutoDepthStencil;
  D3DFORMAT AutoDepthStencilFormat;
  DWORD Flags;
  UINT FullScreen_RefreshRateInHz;
  UINT PresentationInterval;
};

struct RECT {
  std::int32_t left, top, right, bottom;
};

struct D3DLOCKED_RECT {
  INT Pitch;
  void* pBits;
};

struct D3DSURFACE_DESC {
  D3DFORMAT Format;
  D3DRESOURCETYPE Type;
  DWORD Usage;
  D3DPOOL Pool;
  UINT Width;
  UINT Height;
};

class IDirect3DDevice9;

// A texture: one or more levels, each Width >> j by Height >> j (at least 1)
// pixels in the texture's own format. Block-compressed levels are stored as
// rows of 4x4 blocks.
class IDirect3DTexture9 {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual DWORD GetLevelCount() = 0;
  virtual HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) = 0;
  // pRect must be null (whole level); Flags are ignored. Pitch is the byte
  // distance between rows (between rows of blocks for DXTn levels).
  virtual HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) = 0;
  virtual HRESULT UnlockRect(UINT Level) = 0;

 protected:
  virtual ~IDirect3DTexture9() = default;
};

class IDirect3DDevice9 {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IDirect3DDevice9() = default;
};

class IDirect3D9 {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT RegisterSoftwareDevice(void* pInitializeFunction) = 0;
  virtual HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) = 0;
  virtual HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                               DWORD BehaviorFlags, D3DPRESENT_PARAMETERS* pPresentationParameters,
                               IDirect3DDevice9** ppReturnedDeviceInterface) = 0;

 protected:
  virtual ~IDirect3D9() = default;
};

// Returns null when SDKVersion is not D3D_SDK_VERSION.
IDirect3D9* Direct3DCreate9(UINT SDKVersion);

// Windowing and module loading. There is no desktop here: a window is a
// record that exists until DestroyWindow, and no software rasterizer
// library can be loaded, so LoadLibraryA always returns null (nothing is
// ever loaded from a path).
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr DWORD WS_OVERLAPPED = 0;
HWND CreateWindowExA(DWORD dwExStyle, const char* lpClassName, const char* lpWindowName, DWORD dwStyle,
                     int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                     HINSTANCE hInstance, void* lpParam);
BOOL ShowWindow(HWND hWnd, int nCmdShow);
BOOL DestroyWindow(HWND hWnd);
HMODULE LoadLibraryA(const char* lpLibFileName);
FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName);
