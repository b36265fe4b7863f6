// Device bring-up on the platform's own Direct3D 9, without any test control:
// the window, the Direct3D object and a hardware device, all released when
// the device object goes. On the system's Direct3D 9 (Windows, under Wine
// in CI) the window and the device's creation parameters are read back from
// the system.

#include <memory>
#include <string>

#include "texconv/device.h"
#include "tinctor_session.h"

namespace texconv {
namespace tinctor_test {
namespace {

class DeviceBringUpTest : public TinctorTest {};

// Reads what bring-up made while it stands, then lets it go.
TEST_F(DeviceBringUpTest, HardwareDeviceOnAShownWindowAllReleasedWithTheDevice) {
  for (bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "verbose" : "quiet");
    CapturedFile capture;
    std::unique_ptr<RenderingDevice> device;
    {
      common::BufferedWriter console(capture.file());
      device = RenderingDevice::bring_up(verbose, console);
    }
    ASSERT_NE(device, nullptr);
    // The first try, the hardware device, succeeds: no failure text.
    EXPECT_EQ(capture.text(), verbose ? "p_d3d->CreateDevice() OK\n" : "");
    IDirect3D9* p_d3d = device->p_d3d();
    IDirect3DDevice9* p_device = device->p_device();
    HWND window = device->window();
    ASSERT_NE(p_d3d, nullptr);
    ASSERT_NE(p_device, nullptr);
    ASSERT_NE(window, nullptr);
#if PLATFORM_SYSTEM_D3D
    char title[32] = {};
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "default");
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right - rect.left, 320);
    EXPECT_EQ(rect.bottom - rect.top, 200);
    EXPECT_TRUE(IsWindowVisible(window));
    D3DDEVICE_CREATION_PARAMETERS created{};
    ASSERT_EQ(p_device->GetCreationParameters(&created), D3D_OK);
    EXPECT_EQ(created.AdapterOrdinal, D3DADAPTER_DEFAULT);
    EXPECT_EQ(created.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(created.hFocusWindow, window);
    EXPECT_EQ(created.BehaviorFlags, static_cast<DWORD>(D3DCREATE_SOFTWARE_VERTEXPROCESSING));
#endif
    // A reference of the test's own to each, so that it can see the device
    // object give up exactly the one it held: the test's is then the last.
    p_device->AddRef();
    p_d3d->AddRef();
    device.reset();
    EXPECT_EQ(p_device->Release(), 0u);
    EXPECT_EQ(p_d3d->Release(), 0u);
#if PLATFORM_SYSTEM_D3D
    EXPECT_FALSE(IsWindow(window));
#else
    EXPECT_EQ(softd3d_live_windows(), 0);
#endif
  }
}

}  // namespace
}  // namespace tinctor_test
}  // namespace texconv
