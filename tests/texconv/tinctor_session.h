#pragma once
// Shared fixtures of the tinctor tests: tinctor run in-process with its
// console captured (tests/support/console_capture.h) in a scratch directory
// that is the working directory, small DDS files built byte by byte, and a
// device of the platform to read results back.
//
// They build on both platforms: on Linux over the software stand-in, on
// Windows over the system's Direct3D 9 and D3DX9 (under Wine in CI) and
// over the stand-in again (tinctor-standalone's). Where
// the platform's D3DX9 does not implement an operation that a test needs,
// the test skips with a note that names it (SKIP_UNLESS_PLATFORM_SAVES).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/buffered_writer.h"
#include "platform/d3d.h"
#include "tests/support/byte_builder.h"
#include "tests/support/console_capture.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"
#include "texconv/device.h"
#include "texconv/pipeline.h"
#if !PLATFORM_SYSTEM_D3D
#include "softd3d/test_hooks.h"
#endif

namespace texconv {
namespace tinctor_test {

using Bytes = std::vector<std::uint8_t>;

// Runs tinctor in-process with the given arguments (after its name).
inline ToolRun run_tool(std::vector<std::string> arguments) {
  CommandLine command_line("tinctor", std::move(arguments));
  return run_with_console([&](common::BufferedWriter& console) {
    return run_tinctor(command_line.argc(), command_line.argv(), console);
  });
}

// Pixel word 0xAARRGGBB of level, column x, row y.
using PixelFunction = std::function<std::uint32_t(std::uint32_t level, std::uint32_t x, std::uint32_t y)>;

inline std::uint32_t side_of_level(std::uint32_t side, std::uint32_t level) {
  std::uint32_t s = side >> level;
  return s == 0 ? 1 : s;
}

// An uncompressed A8R8G8B8 DDS file with level_count levels, built from the
// published layout: "DDS ", a 124-byte header with a 32-byte pixel format,
// then the levels, largest first, rows packed.
inline Bytes make_dds_argb(std::uint32_t width, std::uint32_t height, std::uint32_t level_count,
                           const PixelFunction& pixel) {
  const std::uint32_t CAPS = 0x1, HEIGHT = 0x2, WIDTH = 0x4, PITCH = 0x8, PIXELFORMAT = 0x1000,
                      MIPMAPCOUNT = 0x20000;
  ByteBuilder out;
  out.text("DDS ")
      .u32(124)
      .u32(CAPS | HEIGHT | WIDTH | PITCH | PIXELFORMAT | (level_count > 1 ? MIPMAPCOUNT : 0))
      .u32(height)
      .u32(width)
      .u32(width * 4)  // pitch
      .u32(0)          // depth
      .u32(level_count > 1 ? level_count : 0)
      .fill(11 * 4)
      .u32(32)          // pixel format size
      .u32(0x41)        // DDPF_RGB | DDPF_ALPHAPIXELS
      .u32(0)           // no FourCC
      .u32(32)          // bits per pixel
      .u32(0x00FF0000)  // red mask
      .u32(0x0000FF00)  // green mask
      .u32(0x000000FF)  // blue mask
      .u32(0xFF000000)  // alpha mask
      .u32(0x1000 | (level_count > 1 ? 0x400008 : 0))  // TEXTURE (| MIPMAP | COMPLEX)
      .fill(4 * 4);                                    // caps2..4, reserved
  for (std::uint32_t level = 0; level < level_count; ++level) {
    std::uint32_t w = side_of_level(width, level), h = side_of_level(height, level);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) out.u32(pixel(level, x, y));
  }
  return out.data();
}

// A pixel that differs in every channel from level to level and place to place.
inline std::uint32_t distinct_pixel(std::uint32_t level, std::uint32_t x, std::uint32_t y) {
  return 0x80000000u ^ (level << 28) ^ ((x * 37 + y * 11 + level) & 0xFF) << 16 ^
         ((x * 5 + y * 73 + 3 * level) & 0xFF) << 8 ^ ((x * 101 + y * 13 + 7 * level) & 0xFF) ^
         ((x + y) & 0x0F) << 24;
}

// A device of the platform, for building fixtures and reading results back:
// tinctor's own, brought up quietly.
class PlatformDevice {
 public:
  PlatformDevice() {
    common::BufferedWriter no_texts(nullptr);
    device_ = RenderingDevice::bring_up(false, no_texts);
  }

  IDirect3DTexture9* load(const std::string& path, UINT mip_levels, D3DFORMAT format) {
    IDirect3DTexture9* texture = nullptr;
    D3DXIMAGE_INFO info{};
    IDirect3DDevice9* p_device = device_ != nullptr ? device_->p_device() : nullptr;
    HRESULT hr = D3DXCreateTextureFromFileExA(p_device, path.c_str(), D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2,
                                              mip_levels, 0, format, D3DPOOL_MANAGED, D3DX_FILTER_POINT,
                                              D3DX_FILTER_NONE, 0, &info, nullptr, &texture);
    return hr == D3D_OK ? texture : nullptr;
  }

  // Every level of a file as 0xAARRGGBB words, rows packed.
  std::vector<std::vector<std::uint32_t>> read_levels(const std::string& path) {
    std::vector<std::vector<std::uint32_t>> levels;
    D3DXIMAGE_INFO info{};
    if (D3DXGetImageInfoFromFileA(path.c_str(), &info) != D3D_OK) return levels;
    IDirect3DTexture9* texture = load(path, info.MipLevels, D3DFMT_A8R8G8B8);
    if (texture == nullptr) return levels;
    for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
      D3DSURFACE_DESC desc{};
      texture->GetLevelDesc(level, &desc);
      D3DLOCKED_RECT locked{};
      texture->LockRect(level, &locked, nullptr, 0);
      std::vector<std::uint32_t> words;
      for (UINT y = 0; y < desc.Height; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + std::size_t(y) * locked.Pitch;
        for (UINT x = 0; x < desc.Width; ++x)
          words.push_back(std::uint32_t(row[4 * x]) | std::uint32_t(row[4 * x + 1]) << 8 |
                          std::uint32_t(row[4 * x + 2]) << 16 | std::uint32_t(row[4 * x + 3]) << 24);
      }
      texture->UnlockRect(level);
      levels.push_back(std::move(words));
    }
    texture->Release();
    return levels;
  }

  // Loads path in format with every level the file has and saves it as dest_format.
  HRESULT convert(const std::string& path, D3DFORMAT format, const std::string& dest, D3DXIMAGE_FILEFORMAT dest_format) {
    D3DXIMAGE_INFO info{};
    HRESULT hr = D3DXGetImageInfoFromFileA(path.c_str(), &info);
    if (hr != D3D_OK) return hr;
    IDirect3DTexture9* texture = load(path, info.MipLevels, format);
    if (texture == nullptr) return E_FAIL;
    hr = D3DXSaveTextureToFileA(dest.c_str(), dest_format, texture, nullptr);
    texture->Release();
    return hr;
  }

 private:
  std::unique_ptr<RenderingDevice> device_;
};

// The result code of an operation that the platform's D3DX9 does not
// implement (E_NOTIMPL): Wine's answers it for saving DDS, TGA, PPM, HDR
// and PFM files. The stand-in implements every operation.
inline constexpr HRESULT NOT_IMPLEMENTED = make_hresult(0x80004001);

inline const char* file_format_name(D3DXIMAGE_FILEFORMAT format) {
  static const char* const NAMES[] = {"BMP", "JPEG", "TGA", "PNG", "DDS", "PPM", "DIB", "HDR", "PFM"};
  return static_cast<unsigned>(format) < std::size(NAMES) ? NAMES[format] : "unknown";
}

// Why the platform cannot write files of `format`, or "" when it can: a
// 1x1 texture is saved once per process and format, in the current
// (scratch) directory, and only E_NOTIMPL counts as "cannot"; any other
// failure is left to the test to report.
inline std::string platform_cannot_save(D3DXIMAGE_FILEFORMAT format) {
  static std::map<D3DXIMAGE_FILEFORMAT, std::string> answers;
  auto known = answers.find(format);
  if (known != answers.end()) return known->second;
  const std::string source = "save_probe_source.dds", destination = "save_probe_destination";
  write_file(source, make_dds_argb(1, 1, 1, [](auto, auto, auto) { return 0xFF808080u; }));
  PlatformDevice device;
  IDirect3DTexture9* texture = device.load(source, 1, D3DFMT_A8R8G8B8);
  HRESULT hr = texture == nullptr ? E_FAIL : D3DXSaveTextureToFileA(destination.c_str(), format, texture, nullptr);
  if (texture != nullptr) texture->Release();
  std::remove(source.c_str());
  std::remove(destination.c_str());
  std::string why;
  if (hr == NOT_IMPLEMENTED)
    why = std::string("this platform's D3DXSaveTextureToFile does not write ") + file_format_name(format) +
          " files (E_NOTIMPL 0x80004001)";
  return answers[format] = why;
}

// Skips the test, with the reason, when the platform cannot write `format`.
#define SKIP_UNLESS_PLATFORM_SAVES(format)                                  \
  do {                                                                      \
    const std::string cannot_save_ = ::texconv::tinctor_test::platform_cannot_save(format); \
    if (!cannot_save_.empty()) GTEST_SKIP() << cannot_save_;               \
  } while (0)

// Each test runs in a fresh scratch directory of its own, its working
// directory, so relative paths (and the default "outfile.ext") land there,
// and starts and ends with every test control of the stand-in switched off.
// On the stand-in it also checks that the test, its runs of tinctor and its
// fixtures left no window, Direct3D object or device behind.
class TinctorTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if !PLATFORM_SYSTEM_D3D
    softd3d_reset_test_hooks();
#endif
  }
  void TearDown() override {
#if !PLATFORM_SYSTEM_D3D
    softd3d_reset_test_hooks();
    EXPECT_EQ(softd3d_live_direct3d_objects(), 0) << "a Direct3D object or device was not released";
    EXPECT_EQ(softd3d_live_windows(), 0) << "a window was not destroyed";
#endif
  }

  ScratchDirectory scratch_{ScratchDirectory::AS_WORKING_DIRECTORY};
};

}  // namespace tinctor_test
}  // namespace texconv
