#pragma once
// The rendering device that D3DX needs before it creates any texture: a
// window, the Direct3D object and a device, with the device types tried in
// the order HAL, SW, REF. The three live for one run and are process-wide.

#include "common/buffered_writer.h"
#include "platform/d3d.h"

namespace texconv {

extern IDirect3D9* p_d3d;
extern IDirect3DDevice9* p_device;
extern HWND device_window;

// The order matters: the software rasterizer is preferred to the reference one.
inline constexpr D3DDEVTYPE DEVICE_TYPE_ORDER[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_SW, D3DDEVTYPE_REF};
inline constexpr const char* RASTERIZER_LIBRARIES[] = {"rgb9rast.dll", "rgb9rast_2.dll", "rgb9rast_1.dll"};
inline constexpr char RASTERIZER_ENTRY[] = "D3D9GetSWInfo";

// Returns false only when the Direct3D object cannot be created.
// Kept as designed: a run in which every device type failed goes on with
// p_device null, and its load reports the failure.
bool bring_up_device(bool verbose, common::BufferedWriter& console);
// Releases the device, then the Direct3D object, then destroys the window.
void tear_down_device();

}  // namespace texconv
