// Device bring-up on the platform's own Direct3D 9, without any test control:
// the window, the Direct3D object and a hardware device, and their teardown.
// On the system's Direct3D 9 (Windows, under Wine in CI) the window and the
// device's creation parameters are read back from the system.

#include <string>

#include "texconv/device.h"
#include "tinctor_session.h"

namespace texconv {
namespace tinctor_test {
namespace {

class DeviceBringUpTest : public TinctorTest {};

// Reads what bring-up made while it stands, then tears it down.
TEST_F(DeviceBringUpTest, HardwareDeviceOnAShownWindowAndTearDownReleasesAll) {
  for (bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "verbose" : "quiet");
    CapturedFile capture;
    bool brought_up;
    {
      common::BufferedWriter console(capture.file());
      brought_up = bring_up_device(verbose, console);
    }
    ASSERT_TRUE(brought_up);
    // The first try, the hardware device, succeeds: no failure text.
    EXPECT_EQ(capture.text(), verbose ? "p_d3d->CreateDevice() OK\n" : "");
    ASSERT_NE(p_d3d, nullptr);
    ASSERT_NE(p_device, nullptr);
    ASSERT_NE(device_window, nullptr);
#if PLATFORM_SYSTEM_D3D
    char title[32] = {};
    GetWindowTextA(device_window, title, sizeof title);
    EXPECT_STREQ(title, "default");
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(device_window, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right - rect.left, 320);
    EXPECT_EQ(rect.bottom - rect.top, 200);
    EXPECT_TRUE(IsWindowVisible(device_window));
    D3DDEVICE_CREATION_PARAMETERS created{};
    ASSERT_EQ(p_device->GetCreationParameters(&created), D3D_OK);
    EXPECT_EQ(created.AdapterOrdinal, D3DADAPTER_DEFAULT);
    EXPECT_EQ(created.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(created.hFocusWindow, device_window);
    EXPECT_EQ(created.BehaviorFlags, static_cast<DWORD>(D3DCREATE_SOFTWARE_VERTEXPROCESSING));
    HWND window = device_window;
#endif
    tear_down_device();
    EXPECT_EQ(p_device, nullptr);
    EXPECT_EQ(p_d3d, nullptr);
    EXPECT_EQ(device_window, nullptr);
#if PLATFORM_SYSTEM_D3D
    EXPECT_FALSE(IsWindow(window));
#endif
  }
}

}  // namespace
}  // namespace tinctor_test
}  // namespace texconv
