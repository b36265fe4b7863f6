#pragma once
// Test-only controls of the software device. The shipped tools never call
// these; every control starts switched off.

#include "softd3d/d3d9.h"

// From now on IDirect3D9::CreateDevice fails for device_type with code
// (D3D_OK clears the failure). Software devices (D3DDEVTYPE_SW) already
// fail unless a rasterizer was registered, as there is none to load here.
void softd3d_fail_device_type(D3DDEVTYPE device_type, HRESULT code);
// From now on Direct3DCreate9 returns null (false restores it).
void softd3d_fail_direct3d_create(bool fail);
// Clears every control.
void softd3d_reset_test_hooks();

// What exists now, for tests that check a run leaves nothing behind: the
// windows not yet destroyed, and the Direct3D objects and devices not yet
// released.
int softd3d_live_windows();
int softd3d_live_direct3d_objects();
