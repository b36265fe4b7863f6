// The device stand-in: which device types exist, the test hooks that make
// chosen ones fail, reference counts, and the window records.

#include <gtest/gtest.h>

#include "softd3d/d3d9.h"
#include "softd3d/test_hooks.h"

namespace {

class DeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    // Must come before Direct3DCreate9, which returns null while the create hook is set.
    softd3d_reset_test_hooks();
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
  }
  void TearDown() override {
    // Null when creation failed or when the test has already dropped the last reference itself.
    if (d3d_ != nullptr) d3d_->Release();
    softd3d_reset_test_hooks();
  }

  // Creates a device of `type`; releases it at once on success.
  HRESULT try_device(D3DDEVTYPE type) {
    D3DPRESENT_PARAMETERS params{};
    IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(this);  // must be overwritten
    HRESULT hr = d3d_->CreateDevice(D3DADAPTER_DEFAULT, type, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params,
                                    &device);
    if (hr == D3D_OK) {
      EXPECT_NE(device, nullptr);
      if (device != nullptr) {
        // The caller holds the sole reference to a new device, so one Release must bring the count
        // to 0.
        EXPECT_EQ(device->Release(), 0u);
      }
    } else {
      EXPECT_EQ(device, nullptr) << "a failed creation hands out no device";
    }
    return hr;
  }

  IDirect3D9* d3d_ = nullptr;
};

TEST_F(DeviceTest, HardwareAndReferenceDevicesExistSoftwareNeedsARasterizer) {
  EXPECT_EQ(try_device(D3DDEVTYPE_HAL), D3D_OK);
  EXPECT_EQ(try_device(D3DDEVTYPE_REF), D3D_OK);
  EXPECT_EQ(try_device(D3DDEVTYPE_SW), D3DERR_NOTAVAILABLE);

  EXPECT_EQ(d3d_->RegisterSoftwareDevice(nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(try_device(D3DDEVTYPE_SW), D3DERR_NOTAVAILABLE);
  // Only the address is used: a non-null pointer is enough to register, and the SW type then works
  // on this same d3d_.
  int entry_point = 0;
  EXPECT_EQ(d3d_->RegisterSoftwareDevice(&entry_point), D3D_OK);
  EXPECT_EQ(try_device(D3DDEVTYPE_SW), D3D_OK);
}

TEST_F(DeviceTest, HooksFailChosenTypesUntilCleared) {
  softd3d_fail_device_type(D3DDEVTYPE_HAL, D3DERR_NOTAVAILABLE);
  softd3d_fail_device_type(D3DDEVTYPE_REF, E_FAIL);
  EXPECT_EQ(try_device(D3DDEVTYPE_HAL), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(try_device(D3DDEVTYPE_REF), E_FAIL);

  // D3D_OK as the forced result lifts the failure for this type alone; REF keeps failing until the
  // full reset.
  softd3d_fail_device_type(D3DDEVTYPE_HAL, D3D_OK);
  EXPECT_EQ(try_device(D3DDEVTYPE_HAL), D3D_OK);
  EXPECT_EQ(try_device(D3DDEVTYPE_REF), E_FAIL);
  softd3d_reset_test_hooks();
  EXPECT_EQ(try_device(D3DDEVTYPE_REF), D3D_OK);
}

TEST_F(DeviceTest, HookMakesDirect3DCreate9ReturnNull) {
  softd3d_fail_direct3d_create(true);
  EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
  softd3d_fail_direct3d_create(false);
  IDirect3D9* again = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(again, nullptr);
  again->Release();
  EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION + 1), nullptr) << "another SDK version is not ours";
}

TEST_F(DeviceTest, InvalidCallsAreRefused) {
  D3DPRESENT_PARAMETERS params{};
  IDirect3DDevice9* device = nullptr;
  // Each call has one bad argument: adapter 1, device type 7, null parameters, then a null output
  // pointer.
  EXPECT_EQ(d3d_->CreateDevice(1, D3DDEVTYPE_HAL, nullptr, 0, &params, &device), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d_->CreateDevice(0, static_cast<D3DDEVTYPE>(7), nullptr, 0, &params, &device), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, nullptr, &device), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device, nullptr);
}

TEST_F(DeviceTest, ReferenceCountsKeepObjectsUntilTheLastRelease) {
  // The count starts at 1 from creation, so it runs 2, 1, 0.
  EXPECT_EQ(d3d_->AddRef(), 2u);
  EXPECT_EQ(d3d_->Release(), 1u);
  EXPECT_EQ(d3d_->Release(), 0u);
  // The object is gone; null keeps TearDown from releasing it again.
  d3d_ = nullptr;
}

TEST(WindowTest, WindowLivesUntilDestroyedOnce) {
  HWND window = CreateWindowExA(0, "STATIC", "default", WS_OVERLAPPED, 0, 0, 320, 200, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(window, nullptr);
  // ShowWindow returns the earlier visibility, not success, so the first call gives 0 and the
  // second 1.
  EXPECT_EQ(ShowWindow(window, SW_SHOWNORMAL), 0) << "was hidden before";
  EXPECT_EQ(ShowWindow(window, SW_SHOWNORMAL), 1);
  EXPECT_EQ(DestroyWindow(window), 1);
  EXPECT_EQ(DestroyWindow(window), 0) << "a second destroy must not free twice";
  EXPECT_EQ(ShowWindow(window, SW_SHOWNORMAL), 0);
  EXPECT_EQ(DestroyWindow(nullptr), 0);
}

}  // namespace
