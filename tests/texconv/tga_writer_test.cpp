// The TGA writer on textures loaded by the platform: exact bytes, and no
// file left behind when there is nothing to write.

#include "texconv/tga_writer.h"
#include "tinctor_session.h"

namespace texconv {
namespace tinctor_test {
namespace {

class TgaWriterTest : public TinctorTest {};

Bytes expected_tga(std::uint32_t width, std::uint32_t height) {
  Bytes out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
               static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
               static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8), 24, 0x20};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint32_t p = distinct_pixel(0, x, y);
      out.insert(out.end(), {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8),
                             static_cast<std::uint8_t>(p >> 16)});
    }
  }
  return out;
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
    Bytes written = read_file("out.tga");
    EXPECT_EQ(written.size(), 18u + 3u * width * height);
    EXPECT_TRUE(written == expected_tga(width, height));
  }
}

TEST_F(TgaWriterTest, NothingToWriteOrNowhereToWriteIsAnError) {
  EXPECT_EQ(save_tga("none.tga", nullptr), D3DERR_INVALIDCALL);
  EXPECT_FALSE(file_exists("none.tga"));

  write_file("src.dds", make_dds_argb(2, 2, 1, distinct_pixel));
  PlatformDevice device;
  IDirect3DTexture9* texture = device.load("src.dds", 1, D3DFMT_A8R8G8B8);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(static_cast<unsigned>(save_tga("no_such_dir/out.tga", texture)), 0xDEADC0DEu);
  EXPECT_FALSE(file_exists("no_such_dir"));
  // A full disk is not reported as success.
  if (file_exists("/dev/full")) {
    EXPECT_EQ(save_tga("/dev/full", texture), TGA_WRITE_FAILED);
  }
  texture->Release();
}

}  // namespace
}  // namespace tinctor_test
}  // namespace texconv
