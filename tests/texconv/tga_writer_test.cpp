// The TGA writer on textures loaded by the platform: exact bytes, and no
// file left behind when there is nothing to write.

#include "texconv/tga_writer.h"
#include "tests/support/failing_streams.h"
#include "tinctor_session.h"

namespace texconv {
namespace tinctor_test {
namespace {

class TgaWriterTest : public TinctorTest {};

Bytes expected_tga(std::uint32_t width, std::uint32_t height) {
  ByteBuilder out;
  out.bytes({0, 0, 2}).fill(9).u16(width).u16(height).u8(24).u8(0x20);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint32_t p = distinct_pixel(0, x, y);
      out.u8(p).u8(p >> 8).u8(p >> 16);
    }
  }
  return out.data();
}

// Top row first with the top-left flag, blue-green-red, alpha dropped; the
// 300x300 case spans several output blocks.
TEST_F(TgaWriterTest, WritesHeaderAndPixelsTopRowFirst) {
  PlatformDevice device;
  for (auto [width, height] : {std::pair{3u, 2u}, std::pair{1u, 5u}, std::pair{300u, 300u}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    write_file("src.dds", make_dds_argb(width, height, 2, distinct_pixel));
    IDirect3DTexture9* texture = device.load("src.dds", 2, D3DFMT_A8R8G8B8);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(save_tga("out.tga", texture), D3D_OK);
    texture->Release();
    Bytes written = read_file_bytes("out.tga");
    EXPECT_EQ(written.size(), 18u + 3u * width * height);
    EXPECT_TRUE(written == expected_tga(width, height));
  }
}

// A refused save creates nothing and leaves a file already there alone; a
// failed one leaves no file.
TEST_F(TgaWriterTest, NothingToWriteOrNowhereToWriteIsAnError) {
  EXPECT_EQ(save_tga("none.tga", nullptr), D3DERR_INVALIDCALL);
  EXPECT_FALSE(std::filesystem::exists("none.tga"));
  write_file("kept.tga", "an older file");
  EXPECT_EQ(save_tga("kept.tga", nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(read_file("kept.tga"), "an older file");

  write_file("src.dds", make_dds_argb(2, 2, 1, distinct_pixel));
  PlatformDevice device;
  IDirect3DTexture9* texture = device.load("src.dds", 1, D3DFMT_A8R8G8B8);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(static_cast<unsigned>(save_tga("no_such_dir/out.tga", texture)), 0xDEADC0DEu);
  EXPECT_FALSE(std::filesystem::exists("no_such_dir"));
  // A full disk is not reported as success.
  if (full_device_present()) {
    EXPECT_EQ(save_tga(FULL_DEVICE, texture), TGA_WRITE_FAILED);
  }
  texture->Release();
}

}  // namespace
}  // namespace tinctor_test
}  // namespace texconv
