// Device bring-up on the stand-in's test controls (the stand-in only): the device
// types tried in the order HAL, SW, REF with a failure text for each failed
// try, and a run without Direct3D. device_bring_up_test.cpp covers the
// platform's own device.

#include <string>
#include <vector>

#include "tinctor_session.h"

namespace texconv {
namespace tinctor_test {
namespace {

// Runs tinctor in-process on a small DDS file while chosen device types, or Direct3D itself, are
// made to fail, and compares the console text and exit status with what each failure should give.
// Each test sets its failures first and calls run_tool afterwards, because the run creates its
// device inside that call. The failures stay set from one run to the next until they are cleared,
// so a test can repeat a run under the same conditions.
const std::string BANNER = "Ovar surface texture converter [201203xx]\n";
// The three codes differ so that each failure text can be matched to the try that caused it.
constexpr HRESULT HAL_CODE = D3DERR_NOTAVAILABLE;         // 0x8876086A
constexpr HRESULT SW_CODE = D3DERR_INVALIDCALL;           // 0x8876086C
constexpr HRESULT REF_CODE = D3DERR_OUTOFVIDEOMEMORY;     // 0x8876017C

class DeviceTest : public TinctorTest {
 protected:
  void SetUp() override {
    // This override replaces the base set-up, so it has to be called explicitly.
    TinctorTest::SetUp();
    write_file("src.dds", make_dds_argb(2, 2, 1, distinct_pixel));
  }
};

TEST_F(DeviceTest, FallbackTextsNameEachFailedTry) {
  struct FallbackCase {
    const char* name;
    std::vector<std::pair<D3DDEVTYPE, HRESULT>> failing;
    std::string device_texts;
  };
  // The number after devtype is the position of the try, not the D3DDEVTYPE value: HAL prints 0
  // although D3DDEVTYPE_HAL is 1.
  const std::string try0 = "! p_d3d->CreateDevice(... devtype = 0, ...) error code:0x8876086A\n";
  const std::string try1 = "! p_d3d->CreateDevice(... devtype = 1, ...) error code:0x8876086C\n";
  const std::vector<FallbackCase> cases = {
      {"hardware works", {}, ""},
      {"reference after hardware and software", {{D3DDEVTYPE_HAL, HAL_CODE}, {D3DDEVTYPE_SW, SW_CODE}},
       try0 + try1},
  };
  for (const FallbackCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the failures of the previous case, which would otherwise add to this one's.
    softd3d_reset_test_hooks();
    for (auto [type, code] : c.failing) softd3d_fail_device_type(type, code);
    ToolRun quiet = run_tool({"src.dds", "out.png"});
    EXPECT_EQ(quiet.status, 0);
    // Failure texts appear even without -v; only the success line needs it.
    EXPECT_EQ(quiet.console, BANNER + c.device_texts + " converting 'src.dds' -> 'out.png' OK\n");
    ToolRun verbose = run_tool({"src.dds", "out.png", "-v"});
    const std::string head = BANNER + "* verbose ON\n" + c.device_texts + "p_d3d->CreateDevice() OK\n converting";
    EXPECT_EQ(verbose.console.substr(0, head.size()), head);
  }
}

// Without a rasterizer library the software try fails by itself, so a
// failing hardware device falls through to the reference device.
TEST_F(DeviceTest, SoftwareTryFailsWithoutARasterizer) {
  softd3d_fail_device_type(D3DDEVTYPE_HAL, HAL_CODE);
  ToolRun run = run_tool({"src.dds", "out.png"});
  EXPECT_EQ(run.status, 0);
  // The text stops at "0x" because this test does not set the software try's code.
  const std::string head = BANNER + "! p_d3d->CreateDevice(... devtype = 0, ...) error code:0x8876086A\n"
                                    "! p_d3d->CreateDevice(... devtype = 1, ...) error code:0x";
  EXPECT_EQ(run.console.substr(0, head.size()), head);
  // No text for the third try, together with status 0, means the reference device was created.
  EXPECT_EQ(run.console.find("devtype = 2"), std::string::npos);
  EXPECT_NE(run.console.find("\n converting 'src.dds' -> 'out.png' OK\n"), std::string::npos);
}

TEST_F(DeviceTest, AllDeviceTypesFailingStillAttemptsTheConversion) {
  softd3d_fail_device_type(D3DDEVTYPE_HAL, HAL_CODE);
  softd3d_fail_device_type(D3DDEVTYPE_SW, SW_CODE);
  softd3d_fail_device_type(D3DDEVTYPE_REF, REF_CODE);
  ToolRun run = run_tool({"src.dds", "out.png"});
  EXPECT_EQ(run.status, 1);
  // The digits of the load's error code fall between head and tail and are not compared.
  const std::string head = BANNER +
                           "! p_d3d->CreateDevice(... devtype = 0, ...) error code:0x8876086A\n"
                           "! p_d3d->CreateDevice(... devtype = 1, ...) error code:0x8876086C\n"
                           "! p_d3d->CreateDevice(... devtype = 2, ...) error code:0x8876017C\n"
                           " converting 'src.dds' -> ! D3DXCreateTextureFromFileEx() error code:0x";
  EXPECT_EQ(run.console.substr(0, head.size()), head);
  const std::string tail = "\n'out.png'\n! D3DXSaveTextureToFile() error code:0x8876086C\n";
  // Without this check a shorter console would make the unsigned subtraction wrap, and substr
  // would throw.
  ASSERT_GE(run.console.size(), tail.size());
  EXPECT_EQ(run.console.substr(run.console.size() - tail.size()), tail);
  EXPECT_FALSE(std::filesystem::exists("out.png"));
  // The fixture checks that the run released all it made.
}

TEST_F(DeviceTest, NoDirect3DEndsTheRunAndLeavesNothingBehind) {
  softd3d_fail_direct3d_create(true);
  ToolRun run = run_tool({"src.dds", "out.png", "-v"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console, BANNER + "* verbose ON\n! Direct3DCreate9() == NULL\n");
  EXPECT_FALSE(std::filesystem::exists("out.png"));
  EXPECT_EQ(softd3d_live_windows(), 0) << "the window made before Direct3D failed is left behind";

  // A second run in the same process must succeed once Direct3D is available again.
  softd3d_fail_direct3d_create(false);
  ToolRun again = run_tool({"src.dds", "out.png"});
  EXPECT_EQ(again.status, 0);
  EXPECT_TRUE(std::filesystem::exists("out.png"));
}

}  // namespace
}  // namespace tinctor_test
}  // namespace texconv
