// Textures: levels held in their own format, handed out by LockRect with
// tight rows (rows of blocks for DXTn), and released by reference count.

#include <gtest/gtest.h>

#include "imagecodec/image.h"
#include "softd3d/texture.h"

namespace {

using imagecodec::Image;
using imagecodec::ImageLevel;
using imagecodec::level_size;
using imagecodec::mip_side;
using softd3d::SoftTexture;

// Checks that a SoftTexture hands out its mip levels with the right pitch, size and contents,
// keeps what is written through a lock, and refuses bad arguments. make_image supplies the input:
// every byte of level j holds j, so a single byte read through a lock tells which level was
// returned. Each test creates its texture with new and gives it up through Release, never delete.
Image make_image(D3DFORMAT format, std::uint32_t width, std::uint32_t height, std::uint32_t level_count) {
  Image image;
  image.format = format;
  for (std::uint32_t j = 0; j < level_count; ++j) {
    std::uint32_t w = mip_side(width, j), h = mip_side(height, j);
    image.levels.push_back(ImageLevel{w, h, std::vector<std::uint8_t>(level_size(format, w, h), std::uint8_t(j))});
  }
  return image;
}

TEST(TextureTest, LockGivesEachLevelWithTightRows) {
  struct Case {
    D3DFORMAT format;
    std::uint32_t width, height;
    // The number of pitches also sets how many levels the texture is made with.
    std::vector<INT> pitches;  // per level
  };
  const Case cases[] = {
      {D3DFMT_A8R8G8B8, 8, 2, {32, 16, 8, 4}},
      {D3DFMT_R8G8B8, 5, 3, {15, 6, 3}},
      {D3DFMT_DXT1, 8, 8, {16, 8, 8, 8}},  // one block row of 2, then 1 block
      {D3DFMT_DXT5, 6, 1, {32, 16, 16}},
  };
  for (const Case& c : cases) {
    auto levels = static_cast<std::uint32_t>(c.pitches.size());
    auto* texture = new SoftTexture(make_image(c.format, c.width, c.height, levels));
    ASSERT_EQ(texture->GetLevelCount(), levels);
    for (std::uint32_t j = 0; j < levels; ++j) {
      D3DLOCKED_RECT locked{};
      ASSERT_EQ(texture->LockRect(j, &locked, nullptr, 0), D3D_OK);
      EXPECT_EQ(locked.Pitch, c.pitches[j]) << "format " << c.format << " level " << j;
      ASSERT_NE(locked.pBits, nullptr);
      EXPECT_EQ(static_cast<std::uint8_t*>(locked.pBits)[0], j);
      EXPECT_EQ(texture->UnlockRect(j), D3D_OK);
      D3DSURFACE_DESC desc{};
      ASSERT_EQ(texture->GetLevelDesc(j, &desc), D3D_OK);
      EXPECT_EQ(desc.Width, mip_side(c.width, j));
      EXPECT_EQ(desc.Height, mip_side(c.height, j));
      EXPECT_EQ(desc.Format, c.format);
    }
    EXPECT_EQ(texture->Release(), 0u);
  }
}

TEST(TextureTest, WritesThroughALockAreKept) {
  auto* texture = new SoftTexture(make_image(D3DFMT_A8R8G8B8, 2, 2, 2));
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(1, &locked, nullptr, 0), D3D_OK);
  // Level 1 of a 2x2 texture is a single 4-byte pixel, so index 3 is its last byte; it held 1
  // before.
  static_cast<std::uint8_t*>(locked.pBits)[3] = 0xAB;
  texture->UnlockRect(1);
  // Read before Release, which drops the only reference and the image with it.
  EXPECT_EQ(texture->image().levels[1].pixels[3], 0xAB);
  texture->Release();
}

TEST(TextureTest, BadLevelsAndRectanglesAreRefused) {
  auto* texture = new SoftTexture(make_image(D3DFMT_L8, 4, 4, 3));
  D3DLOCKED_RECT locked{};
  // Lies within the 4x4 level, so the refusal below is for passing a rectangle at all, not for its
  // bounds.
  RECT part{0, 0, 1, 1};
  // With three levels the valid indices are 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(texture->LockRect(3, &locked, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(texture->LockRect(0, nullptr, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(texture->LockRect(0, &locked, &part, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(texture->UnlockRect(3), D3DERR_INVALIDCALL);
  EXPECT_EQ(texture->GetLevelDesc(3, nullptr), D3DERR_INVALIDCALL);
  D3DSURFACE_DESC desc{};
  // A marker that no level width matches (4, 2, 1), so any write to the field would show.
  desc.Width = 77;
  EXPECT_EQ(texture->GetLevelDesc(3, &desc), D3DERR_INVALIDCALL);
  EXPECT_EQ(desc.Width, 77u) << "a refused call leaves the description alone";
  EXPECT_EQ(texture->AddRef(), 2u);
  EXPECT_EQ(texture->Release(), 1u);
  EXPECT_EQ(texture->Release(), 0u);
}

}  // namespace
