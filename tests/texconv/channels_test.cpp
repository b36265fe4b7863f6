// Channel reordering: the two permutations on one pixel, and how many levels
// of a texture are touched.

#include <cstring>
#include <vector>

#include "texconv/channels.h"
#include "tinctor_session.h"

namespace texconv {
namespace tinctor_test {
namespace {

TEST(ReorderPixel, PermutesTheBytesOfOnePixel) {
  // Bytes 0x44 0x33 0x22 0x11 in memory (blue, green, red, alpha).
  struct Case {
    ChannelMode mode;
    std::uint32_t after;
  };
  const Case cases[] = {
      {ChannelMode::NONE, 0x11223344},
      {ChannelMode::INVRGB, 0x11443322},  // bytes 0x22 0x33 0x44 0x11
      {ChannelMode::INVNRM, 0x22114433},  // bytes 0x33 0x44 0x11 0x22, not a full reversal
  };
  for (const Case& c : cases) EXPECT_EQ(reorder_pixel(c.mode, 0x11223344), c.after);
  for (std::uint32_t p : {0x00000000u, 0xFFFFFFFFu, 0x80FF0001u, 0xDEADBEEFu}) {
    EXPECT_EQ(reorder_pixel(ChannelMode::INVRGB, reorder_pixel(ChannelMode::INVRGB, p)), p);
    EXPECT_EQ(reorder_pixel(ChannelMode::INVNRM, reorder_pixel(ChannelMode::INVNRM, p)), p);
  }
}

class ReorderChannelsTest : public TinctorTest {};

// Only the levels asked for are permuted, and asking for more levels than
// the texture has stays inside it.
TEST_F(ReorderChannelsTest, PermutesTheLevelsAskedForAndNoMore) {
  write_file("mips.dds", make_dds_argb(4, 4, 3, distinct_pixel));
  PlatformDevice device;
  for (UINT asked : {0u, 1u, 2u, 3u, 9u}) {
    SCOPED_TRACE(asked);
    IDirect3DTexture9* texture = device.load("mips.dds", 3, D3DFMT_A8R8G8B8);
    ASSERT_NE(texture, nullptr);
    reorder_channels(texture, ChannelMode::INVRGB, asked);
    for (UINT level = 0; level < 3; ++level) {
      D3DLOCKED_RECT locked{};
      ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
      std::uint32_t side = side_of_level(4, level);
      for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
          std::uint32_t word;
          std::memcpy(&word, static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch + 4 * x, 4);
          std::uint32_t source = distinct_pixel(level, x, y);
          EXPECT_EQ(word, level < asked ? reorder_pixel(ChannelMode::INVRGB, source) : source);
        }
      }
      texture->UnlockRect(level);
    }
    texture->Release();
  }
}

}  // namespace
}  // namespace tinctor_test
}  // namespace texconv
