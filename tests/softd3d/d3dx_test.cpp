// The D3DX file operations: format detection by content, texture loads
// with level counts and format conversion, saves per file format, and
// lossless round trips through every lossless file format.

#include <gtest/gtest.h>

#include <filesystem>

#include "imagecodec/formats.h"
#include "imagecodec/pixel_convert.h"
#include "softd3d/d3dx9.h"
#include "softd3d/texture.h"
#include "tests/imagecodec/format_test_support.h"
#include "tests/support/byte_builder.h"
#include "tests/support/files.h"
#include "tests/support/reference_files.h"
#include "tests/support/scratch_directory.h"

namespace {

using imagecodec::Image;
using imagecodec::ImageLevel;
using imagecodec::WriteError;

// Each test runs on a new fixture object, so both COM pointers start null and no device or texture
// carries over from another test. Textures are released by the tests themselves, while the device
// is still alive.
class D3dxTest : public testing::Test {
 protected:
  // A failed assertion here makes googletest skip the test body but still run TearDown, so a test
  // never sees a null device.
  void SetUp() override {
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    D3DPRESENT_PARAMETERS params{};
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device_),
              D3D_OK);
  }
  // The null checks matter because this also runs after SetUp stopped halfway. The device goes
  // first, then the object that created it.
  void TearDown() override {
    if (device_ != nullptr) device_->Release();
    if (d3d_ != nullptr) d3d_->Release();
  }

  // Loads as tinctor does: sizes as the file, the given level count and format.
  HRESULT load(const std::string& path, UINT levels, D3DFORMAT format, IDirect3DTexture9** texture,
               D3DXIMAGE_INFO* info = nullptr) {
    // Takes the description when the caller wants none, so every load made through this helper
    // passes a real record.
    D3DXIMAGE_INFO ignored{};
    // Passing D3DX_FILTER_NONE as the mip filter does not stop missing levels from being made:
    // StoredLevelsComeFirstMissingOnesAreBoxFiltered loads through here and expects them box
    // filtered.
    return D3DXCreateTextureFromFileExA(device_, path.c_str(), D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, levels, 0,
                                        format, D3DPOOL_MANAGED, D3DX_FILTER_POINT, D3DX_FILTER_NONE, 0,
                                        info != nullptr ? info : &ignored, nullptr, texture);
  }

  // Writes `image` as a DDS file at `path`.
  void write_dds_file(const std::string& path, const Image& image) {
    // ASSERT_EQ returns from this helper only. After a failed write the calling test goes on, and
    // usually stops at its load of the same path.
    ASSERT_EQ(imagecodec::write_dds(image, path.c_str()), WriteError::NONE);
  }

  // Reads the texture's levels without locking them. The reference points into the texture, so use
  // it before the Release.
  static const Image& image_of(IDirect3DTexture9* texture) { return softd3d::as_soft_texture(texture)->image(); }

  // file() gives a path without creating anything there; tests also use it to name files that must
  // be missing.
  ScratchDirectory dir_;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
};

// The level is taken by value and moved in, so a caller that passes an lvalue keeps its own pixels
// to compare with later.
Image one_level(D3DFORMAT format, ImageLevel level) {
  Image image;
  image.format = format;
  image.levels.push_back(std::move(level));
  return image;
}

// Saves one texture under four extensions that each contradict the contents, so a reader that
// trusts the name reports the wrong format. TGA is the hard one, as such a file does not start
// with a magic number.
TEST_F(D3dxTest, FormatIsFoundByContentNotByName) {
  ImageLevel level = format_test::make_natural_level(4, 4, true);
  struct Case {
    const char* name;  // deliberately misleading
    D3DXIMAGE_FILEFORMAT written_as;
  };
  const Case cases[] = {{"a.png", D3DXIFF_BMP}, {"b.bmp", D3DXIFF_TGA}, {"c.tga", D3DXIFF_DDS}, {"d.jpg", D3DXIFF_PNG}};
  // Saving needs a texture object, and the fixture gets one by loading a file, so the pixels go
  // through a DDS first.
  write_dds_file(dir_.file("source.dds"), one_level(D3DFMT_A8R8G8B8, level));
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(load(dir_.file("source.dds"), 1, D3DFMT_A8R8G8B8, &texture), D3D_OK);
  for (const Case& c : cases) {
    ASSERT_EQ(D3DXSaveTextureToFileA(dir_.file(c.name).c_str(), c.written_as, texture, nullptr), D3D_OK) << c.name;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileA(dir_.file(c.name).c_str(), &info), D3D_OK) << c.name;
    EXPECT_EQ(info.ImageFileFormat, c.written_as) << c.name;
    EXPECT_EQ(info.Width, 4u);
    EXPECT_EQ(info.Depth, 1u);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
  }
  texture->Release();
}

// The '#' directly after "P6" is the point: a detector that demands white space after the magic
// number would turn this file away.
TEST_F(D3dxTest, PpmWithACommentAfterTheMagicNumberIsFoundAndLoaded) {
  // Valid Netpbm: a comment may follow the magic number at once.
  ASSERT_TRUE(
      write_file(dir_.file("comment.ppm"), ByteBuilder().text("P6#made by hand\n1 1\n255\n").bytes({10, 20, 30}).data()));
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(D3DXGetImageInfoFromFileA(dir_.file("comment.ppm").c_str(), &info), D3D_OK);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PPM);
  // The query reports the file's own three-channel format, whatever format a later load asks for.
  EXPECT_EQ(info.Format, D3DFMT_R8G8B8);
  EXPECT_EQ(info.Width, 1u);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(load(dir_.file("comment.ppm"), 1, D3DFMT_A8R8G8B8, &texture), D3D_OK);
  // PPM stores red, green, blue, while A8R8G8B8 lies in memory as blue, green, red, alpha. So 10,
  // 20, 30 becomes 30, 20, 10, and the alpha that the file lacks is filled with 255.
  EXPECT_EQ(image_of(texture).levels[0].pixels, (std::vector<std::uint8_t>{30, 20, 10, 255}));
  texture->Release();
}

TEST_F(D3dxTest, QueriesOfWhatIsNoImage) {
  ASSERT_TRUE(write_file(dir_.file("text.txt"), "just some text, not an image\n"));
  ASSERT_TRUE(write_file(dir_.file("empty"), ""));
  D3DXIMAGE_INFO info{};
  // A marker value: if one of the three failing queries below wrote to the record, the 77 would be
  // gone.
  info.Width = 77;
  EXPECT_EQ(D3DXGetImageInfoFromFileA(dir_.file("text.txt").c_str(), &info), D3DXERR_INVALIDDATA);
  EXPECT_EQ(D3DXGetImageInfoFromFileA(dir_.file("empty").c_str(), &info), D3DXERR_INVALIDDATA);
  // Only failure is required here, so the exact code for a file that cannot be opened stays free.
  EXPECT_NE(D3DXGetImageInfoFromFileA(dir_.file("missing.dds").c_str(), &info), D3D_OK);
  EXPECT_EQ(info.Width, 77u) << "a failed query leaves the record alone";
  EXPECT_EQ(D3DXGetImageInfoFromFileA(nullptr, &info), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXGetImageInfoFromFileA(dir_.file("text.txt").c_str(), nullptr), D3DERR_INVALIDCALL);
}

TEST_F(D3dxTest, LoadFailuresAreCodesNeverTextures) {
  write_dds_file(dir_.file("a.dds"), one_level(D3DFMT_A8R8G8B8, format_test::make_natural_level(4, 4, true)));
  ASSERT_TRUE(write_file(dir_.file("text.txt"), "not an image"));
  // A non-null start value shows that a failed call clears the output itself. It is never
  // dereferenced, and the later loads start from the null left by the first.
  IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(this);  // must be cleared
  D3DXIMAGE_INFO info{};
  EXPECT_EQ(D3DXCreateTextureFromFileExA(nullptr, dir_.file("a.dds").c_str(), D3DX_DEFAULT_NONPOW2,
                                         D3DX_DEFAULT_NONPOW2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 2, 1, 0, &info,
                                         nullptr, &texture),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(texture, nullptr);
  // The file is good and the requested depth format is not, hence an invalid call. The next load
  // has it the other way round and must report invalid data.
  EXPECT_EQ(load(dir_.file("a.dds"), 1, D3DFMT_D16, &texture), D3DERR_INVALIDCALL);
  EXPECT_EQ(load(dir_.file("text.txt"), 1, D3DFMT_A8R8G8B8, &texture), D3DXERR_INVALIDDATA);
  EXPECT_NE(load(dir_.file("missing.dds"), 1, D3DFMT_A8R8G8B8, &texture), D3D_OK);
  // The file is 4 x 4, so asking for 8 x 8 would need scaling.
  EXPECT_EQ(D3DXCreateTextureFromFileExA(device_, dir_.file("a.dds").c_str(), 8, 8, 1, 0, D3DFMT_A8R8G8B8,
                                         D3DPOOL_MANAGED, 2, 1, 0, &info, nullptr, &texture),
            D3DERR_INVALIDCALL)
      << "no resizing";
  EXPECT_EQ(texture, nullptr);
}

TEST_F(D3dxTest, RequestedSizesTakeTheFilesOrAreRefused) {
  // Textures are never resized: a width or height of 0 or of either
  // default takes the file's, the file's own is accepted, any other is
  // refused.
  write_dds_file(dir_.file("4x2.dds"), one_level(D3DFMT_A8R8G8B8, format_test::make_natural_level(4, 2, true)));
  struct Case {
    UINT width, height;
    HRESULT expected;
  };
  // The refused sizes are wrong in width alone, in height alone, and with both swapped. 2 x 4 has
  // as many pixels as 4 x 2, so comparing areas would not be enough.
  const Case cases[] = {
      {.width = 0, .height = 0, .expected = D3D_OK},
      {.width = 0, .height = D3DX_DEFAULT, .expected = D3D_OK},
      {.width = D3DX_DEFAULT_NONPOW2, .height = 0, .expected = D3D_OK},
      {.width = 4, .height = 2, .expected = D3D_OK},
      {.width = 1, .height = 2, .expected = D3DERR_INVALIDCALL},
      {.width = 4, .height = 1, .expected = D3DERR_INVALIDCALL},
      {.width = 2, .height = 4, .expected = D3DERR_INVALIDCALL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "requested " << c.width << " x " << c.height);
    IDirect3DTexture9* texture = nullptr;
    D3DXIMAGE_INFO info{};
    const HRESULT hr = D3DXCreateTextureFromFileExA(device_, dir_.file("4x2.dds").c_str(), c.width, c.height, 1, 0,
                                                    D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_POINT,
                                                    D3DX_FILTER_NONE, 0, &info, nullptr, &texture);
    EXPECT_EQ(hr, c.expected);
    // A refused load leaves nothing to describe or release, so the loop moves on once the null is
    // checked.
    if (hr != D3D_OK) {
      EXPECT_EQ(texture, nullptr);
      continue;
    }
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Height, 2u);
    texture->Release();
  }
}

// An 8 x 4 image has four levels down to 1 x 1: 8 x 4, 4 x 2, 2 x 1 and 1 x 1. The file holds the
// first two, so a full load must make the last two.
TEST_F(D3dxTest, StoredLevelsComeFirstMissingOnesAreBoxFiltered) {
  // An 8x4 file with two stored levels whose second is not the box of the
  // first, so that the test sees which levels come from the file.
  Image stored;
  stored.format = D3DFMT_A8R8G8B8;
  stored.levels.push_back(format_test::make_natural_level(8, 4, true));
  stored.levels.push_back(format_test::make_bgra_level(4, 2, [](std::uint32_t x, std::uint32_t y) {
    return std::array<std::uint8_t, 4>{std::uint8_t(x * 60), std::uint8_t(y * 200), 7, 255};
  }));
  write_dds_file(dir_.file("two.dds"), stored);

  struct Case {
    UINT requested;
    std::uint32_t expected;
  };
  // One level drops the stored second one, 0 and D3DX_DEFAULT ask for the whole chain, and 9 is
  // cut to the 4 that exist.
  for (Case c : {Case{1, 1}, Case{2, 2}, Case{4, 4}, Case{0, 4}, Case{D3DX_DEFAULT, 4}, Case{9, 4}}) {
    IDirect3DTexture9* texture = nullptr;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(load(dir_.file("two.dds"), c.requested, D3DFMT_A8R8G8B8, &texture, &info), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), c.expected) << "requested " << c.requested;
    EXPECT_EQ(info.MipLevels, 2u) << "the file's own description";
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
    const Image& image = image_of(texture);
    EXPECT_EQ(image.levels[0].pixels, stored.levels[0].pixels);
    if (c.expected >= 2) {
      EXPECT_EQ(image.levels[1].pixels, stored.levels[1].pixels);
    }
    if (c.expected == 4) {
      ImageLevel level2, level3;
      // The third level must come from the stored second one, not from the top. Since the second
      // is not the box of the first, starting from the top would give other pixels.
      ASSERT_TRUE(imagecodec::make_next_mip(D3DFMT_A8R8G8B8, stored.levels[1], level2));
      ASSERT_TRUE(imagecodec::make_next_mip(D3DFMT_A8R8G8B8, level2, level3));
      EXPECT_EQ(image.levels[2].pixels, level2.pixels);
      EXPECT_EQ(image.levels[3].pixels, level3.pixels);
      EXPECT_EQ(image.levels[3].width, 1u);
      EXPECT_EQ(image.levels[3].height, 1u);
    }
    texture->Release();
  }
}

TEST_F(D3dxTest, LoadsConvertIntoTheRequestedFormat) {
  Image source = one_level(D3DFMT_A8R8G8B8, format_test::make_natural_level(16, 8, true));
  write_dds_file(dir_.file("argb.dds"), source);
  const D3DFORMAT formats[] = {D3DFMT_DXT1,     D3DFMT_DXT3, D3DFMT_DXT5, D3DFMT_R5G6B5,
                               D3DFMT_A4R4G4B4, D3DFMT_L8,   D3DFMT_R8G8B8, D3DFMT_A32B32G32R32F};
  for (D3DFORMAT format : formats) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(load(dir_.file("argb.dds"), 0, format, &texture), D3D_OK) << format;
    const Image& image = image_of(texture);
    EXPECT_EQ(image.format, format);
    // Level count 0 gives the full chain: 16 x 8, 8 x 4, 4 x 2, 2 x 1, 1 x 1.
    ASSERT_EQ(image.levels.size(), 5u);
    // Checks sizes, not colours. The last levels are smaller than a 4 x 4 DXT block but still take
    // a whole one, which a plain width times height count would get wrong.
    for (const ImageLevel& level : image.levels)
      EXPECT_EQ(level.pixels.size(), imagecodec::level_size(format, level.width, level.height)) << format;
    texture->Release();
  }
}

TEST_F(D3dxTest, SavesGiveDdsEveryLevelAndOthersTheTop) {
  Image source;
  source.format = D3DFMT_A8R8G8B8;
  source.levels.push_back(format_test::make_natural_level(8, 8, true));
  write_dds_file(dir_.file("src.dds"), source);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(load(dir_.file("src.dds"), 0, D3DFMT_DXT1, &texture), D3D_OK);

  ASSERT_EQ(D3DXSaveTextureToFileA(dir_.file("out.dds").c_str(), D3DXIFF_DDS, texture, nullptr), D3D_OK);
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(D3DXGetImageInfoFromFileA(dir_.file("out.dds").c_str(), &info), D3D_OK);
  EXPECT_EQ(info.Format, D3DFMT_DXT1) << "the texture's own format";
  EXPECT_EQ(info.MipLevels, 4u);
  std::vector<std::uint8_t> bytes = read_file_bytes(dir_.file("out.dds"));
  // A 128-byte DDS header including its magic number, then DXT1 at 8 bytes a block: four blocks
  // for 8 x 8, and one each for 4 x 4, 2 x 2 and 1 x 1.
  EXPECT_EQ(bytes.size(), 128u + 32u + 8u + 8u + 8u);

  // BMP cannot hold DXT1 blocks, so this save also has to decode the top level.
  ASSERT_EQ(D3DXSaveTextureToFileA(dir_.file("out.bmp").c_str(), D3DXIFF_BMP, texture, nullptr), D3D_OK);
  ASSERT_EQ(D3DXGetImageInfoFromFileA(dir_.file("out.bmp").c_str(), &info), D3D_OK);
  EXPECT_EQ(info.Width, 8u);
  EXPECT_EQ(info.MipLevels, 1u);
  texture->Release();
}

TEST_F(D3dxTest, RefusedSavesLeaveNoFile) {
  EXPECT_EQ(D3DXSaveTextureToFileA(dir_.file("none.png").c_str(), D3DXIFF_PNG, nullptr, nullptr), D3DERR_INVALIDCALL);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("none.png")));
  write_dds_file(dir_.file("src.dds"), one_level(D3DFMT_A8R8G8B8, format_test::make_natural_level(2, 2, true)));
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(load(dir_.file("src.dds"), 1, D3DFMT_A8R8G8B8, &texture), D3D_OK);
  // No D3DX file format has the value 9, hence the cast. The texture is valid, so only the format
  // can be the cause of the refusal.
  EXPECT_EQ(D3DXSaveTextureToFileA(dir_.file("odd.xyz").c_str(), static_cast<D3DXIMAGE_FILEFORMAT>(9), texture,
                                   nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("odd.xyz")));
  EXPECT_NE(D3DXSaveTextureToFileA(dir_.file("no/such/dir.bmp").c_str(), D3DXIFF_BMP, texture, nullptr), D3D_OK);
  texture->Release();
}

TEST_F(D3dxTest, LosslessFormatsGiveBackEveryPixel) {
  struct Case {
    D3DXIMAGE_FILEFORMAT format;
    const char* name;
    bool keeps_alpha;
  };
  const Case cases[] = {{D3DXIFF_BMP, "t.bmp", true}, {D3DXIFF_DIB, "t.dib", true}, {D3DXIFF_TGA, "t.tga", true},
                        {D3DXIFF_PNG, "t.png", true}, {D3DXIFF_DDS, "t.dds", true}, {D3DXIFF_PPM, "t.ppm", false},
                        {D3DXIFF_PFM, "t.pfm", false}};
  for (const Case& c : cases) {
    // PPM and PFM have no alpha channel and load as opaque, so their source must be opaque too for
    // the pixels to compare equal. Unequal, odd sides would expose swapped dimensions.
    ImageLevel level = format_test::make_natural_level(7, 5, c.keeps_alpha);
    write_dds_file(dir_.file("src.dds"), one_level(D3DFMT_A8R8G8B8, level));
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(load(dir_.file("src.dds"), 1, D3DFMT_A8R8G8B8, &texture), D3D_OK);
    ASSERT_EQ(D3DXSaveTextureToFileA(dir_.file(c.name).c_str(), c.format, texture, nullptr), D3D_OK) << c.name;
    texture->Release();
    // The released pointer is dead. Clearing it keeps it from being mistaken for a live texture if
    // the next load fails.
    texture = nullptr;
    ASSERT_EQ(load(dir_.file(c.name), 1, D3DFMT_A8R8G8B8, &texture), D3D_OK) << c.name;
    EXPECT_EQ(image_of(texture).levels[0].pixels, level.pixels) << c.name;
    texture->Release();
  }
}

TEST_F(D3dxTest, RecompressPassGivesBackTheSourceFormatAndLevels) {
  // What tinctor does for a DDS destination: load as A8R8G8B8, save, load
  // that in the source's format, save again.
  Image source;
  source.format = D3DFMT_A8R8G8B8;
  source.levels.push_back(format_test::make_natural_level(32, 16, true));
  write_dds_file(dir_.file("argb.dds"), source);
  IDirect3DTexture9* texture = nullptr;
  // Makes the DXT5 source file, which already costs one lossy compression before the pass under
  // test begins.
  ASSERT_EQ(load(dir_.file("argb.dds"), 0, D3DFMT_DXT5, &texture), D3D_OK);
  ASSERT_EQ(D3DXSaveTextureToFileA(dir_.file("src.dds").c_str(), D3DXIFF_DDS, texture, nullptr), D3D_OK);
  texture->Release();

  D3DXIMAGE_INFO info{};
  ASSERT_EQ(D3DXGetImageInfoFromFileA(dir_.file("src.dds").c_str(), &info), D3D_OK);
  // The level count is read from info before the call fills the same record again. Afterwards info
  // describes src.dds, so its format is still DXT5.
  ASSERT_EQ(load(dir_.file("src.dds"), info.MipLevels, D3DFMT_A8R8G8B8, &texture, &info), D3D_OK);
  ASSERT_EQ(D3DXSaveTextureToFileA(dir_.file("dst.dds").c_str(), D3DXIFF_DDS, texture, nullptr), D3D_OK);
  texture->Release();
  // info.Format is passed as DXT5, and only then does the call overwrite the record with the
  // description of dst.dds. Reading the format after this line would give A8R8G8B8.
  ASSERT_EQ(load(dir_.file("dst.dds"), info.MipLevels, info.Format, &texture, &info), D3D_OK);
  EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8) << "describes the intermediate file";
  // Overwrites the file that the texture was just loaded from, so the load must not keep it open
  // or read from it later.
  ASSERT_EQ(D3DXSaveTextureToFileA(dir_.file("dst.dds").c_str(), D3DXIFF_DDS, texture, nullptr), D3D_OK);
  texture->Release();

  ASSERT_EQ(D3DXGetImageInfoFromFileA(dir_.file("dst.dds").c_str(), &info), D3D_OK);
  EXPECT_EQ(info.Format, D3DFMT_DXT5);
  // 32 x 16 halves down to 1 x 1 in six levels, and both saves must carry all of them.
  EXPECT_EQ(info.MipLevels, 6u);
  // Against the original pixels, the twice-compressed top level stays close.
  ASSERT_EQ(load(dir_.file("dst.dds"), 1, D3DFMT_A8R8G8B8, &texture), D3D_OK);
  EXPECT_GT(format_test::psnr(source.levels[0].pixels, image_of(texture).levels[0].pixels), 32.0);
  texture->Release();
}

TEST_F(D3dxTest, RealTexturesLoadWithAllTheirLevels) {
  const std::filesystem::path dir = reference_file("real-textures");
  // One file stands for the whole set: without it the test is skipped, but if only another one is
  // missing the test fails.
  if (!std::filesystem::exists(dir / "water_foam.dds")) GTEST_SKIP() << "real textures not present";
  for (const char* name : {"blue_noise.dds", "rain_drop.dds", "rain_splash.dds", "water_foam.dds"}) {
    D3DXIMAGE_INFO info{};
    // string() gives narrow characters on every platform, as the A function needs; path::c_str()
    // is wide on Windows. The temporary lives until the call returns.
    ASSERT_EQ(D3DXGetImageInfoFromFileA((dir / name).string().c_str(), &info), D3D_OK) << name;
    IDirect3DTexture9* texture = nullptr;
    // Asking for exactly the file's level count means that no level is dropped or generated.
    ASSERT_EQ(load((dir / name).string(), info.MipLevels, D3DFMT_A8R8G8B8, &texture), D3D_OK) << name;
    EXPECT_EQ(texture->GetLevelCount(), info.MipLevels) << name;
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, info.Width) << name;
    EXPECT_EQ(desc.Height, info.Height) << name;
    texture->Release();
  }
}

}  // namespace
